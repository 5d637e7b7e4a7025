/*
 * Tests ReminderSchedule on single yearly days, Gregorian or lunar, at chosen moments. setDays
 * loads the days. dueAt says which reminders are due at a time, asking a callback whether each
 * occurrence was shown already. nextAfter gives the next reminder time after a moment. A
 * parameterized table covers timing, missed and shown reminders, the turn of the year and days
 * with no reminder, and a last test puts three days together to check the order. Times are parsed
 * as ISO strings without an offset, so they are local.
 */
#include "notes/ReminderSchedule.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace tevuna {
namespace {

using yearly::YearlyDay;

// Builds a Gregorian day with id 1. remindDaysBefore is how many days ahead the reminder comes.
// remindMinutes is its time of day in minutes, so 20 * 60 is 20:00. In the table the default gives
// 09:00.
YearlyDay gregorian(int month, int day, int daysBefore, int minutes = yearly::kDefaultRemindMinutes)
{
    YearlyDay d;
    d.id = 1;
    d.name = QStringLiteral("结婚纪念日");
    d.lunar = false;
    d.month = month;
    d.day = day;
    d.remindDaysBefore = daysBefore;
    d.remindMinutes = minutes;
    return d;
}

// The same as gregorian, but flagged lunar and renamed, so month and day are read on the lunar
// calendar.
YearlyDay lunar(int month, int day, int daysBefore)
{
    YearlyDay d = gregorian(month, day, daysBefore);
    d.name = QStringLiteral("妈妈生日");
    d.lunar = true;
    return d;
}

QDateTime at(const char *iso)
{
    // Parsed without an offset, so the result is a local time, the same kind the schedule works
    // in.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

struct ScheduleCase {
    const char *name;
    YearlyDay day;
    // now is an ISO local date and time.
    const char *now;
    // The reminders shown already (occurrence dates).
    std::set<QDate> shownBefore;
    // What is due: the occurrence and its text; empty when nothing.
    const char *dueOccurrence;
    // dueText is UTF-8 and is checked only when dueOccurrence is non-empty.
    const char *dueText;
    // The next reminder time after now.
    const char *next;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ScheduleCase &c, std::ostream *os)
{
    *os << c.name;
}

// Cases across the year. TheRemindersReachIntoTheNextYear: 2025-01-27 less seven days is 01-20;
// the following 2026-02-08 09:00 is seven days before the next year's occurrence.
// AReminderBeforeNewYearOfADayInJanuary: 2024-12-30 is three days before 2025-01-02, so the
// reminder belongs to the next year's date.
class ReminderScheduleTable : public testing::TestWithParam<ScheduleCase>
{};

// Trace of AMissedReminderIsDueWithTheDaysLeft. The occurrence is 2024-04-16, and seven days
// before is 04-09 09:00. At 04-14 18:00 that time has passed and nothing was shown, so the
// reminder is due, counting the 2 days left. The next one is 2025-04-05 less seven days, which is
// 2025-03-29 09:00.
TEST_P(ReminderScheduleTable, SaysWhatIsDueAndWhenTheNextComes)
{
    const ScheduleCase &c = GetParam();
    ReminderSchedule schedule;
    schedule.setDays({c.day});
    const QDateTime now = at(c.now);
    // An occurrence counts as shown if it is in shownBefore. The callback must only be asked about
    // this case's day id.
    const auto due = schedule.dueAt(now, [&](qint64 id, const QDate &occurrence) {
        EXPECT_EQ(id, c.day.id);
        return c.shownBefore.count(occurrence) > 0;
    });
    // Tests for the empty string literal that marks nothing due.
    if (*c.dueOccurrence == '\0') {
        // The message is built only if the check fails, so front() is read only when the list is
        // non-empty.
        EXPECT_TRUE(due.empty()) << due.front().text.toStdString();
    } else {
        ASSERT_EQ(due.size(), 1u);
        EXPECT_EQ(due[0].id, c.day.id);
        EXPECT_EQ(due[0].occurrence,
                  QDate::fromString(QString::fromLatin1(c.dueOccurrence), Qt::ISODate));
        EXPECT_EQ(due[0].text, QString::fromUtf8(c.dueText));
        // A due reminder's time is never later than now, even when it was missed.
        EXPECT_LE(due[0].time, now);
    }
    // nextAfter looks strictly past now. Once a reminder's time has been reached, the answer moves
    // to the next year's occurrence.
    EXPECT_EQ(schedule.nextAfter(now).toString(Qt::ISODate), QString::fromLatin1(c.next));
}

// 农历三月初八 falls on 2024-04-16, 2025-04-05; 农历腊月廿八 of 2024 on 2025-01-27.
INSTANTIATE_TEST_SUITE_P(Reminders, ReminderScheduleTable,
                         testing::Values(ScheduleCase{"NothingIsDueBeforeTheTime",
                                                      gregorian(5, 20, 0),
                                                      "2024-05-20T08:59:59",
                                                      {},
                                                      "",
                                                      "",
                                                      "2024-05-20T09:00:00"},
                                         ScheduleCase{"OnTheDayIsDueAtItsTime",
                                                      gregorian(5, 20, 0),
                                                      "2024-05-20T09:00:00",
                                                      {},
                                                      "2024-05-20",
                                                      "今天：结婚纪念日（5月20日）",
                                                      "2025-05-20T09:00:00"},
                                         ScheduleCase{"OneDayBeforeSaysTomorrow",
                                                      gregorian(5, 20, 1, 20 * 60),
                                                      "2024-05-19T20:00:00",
                                                      {},
                                                      "2024-05-20",
                                                      "明天：结婚纪念日（5月20日）",
                                                      "2025-05-19T20:00:00"},
                                         ScheduleCase{"ThreeDaysBeforeOfALunarDay",
                                                      lunar(3, 8, 3),
                                                      "2024-04-13T09:30:00",
                                                      {},
                                                      "2024-04-16",
                                                      "3 天后：妈妈生日（农历三月初八）",
                                                      "2025-04-02T09:00:00"},
                                         ScheduleCase{"SevenDaysBeforeIsDueAWeekAhead",
                                                      lunar(3, 8, 7),
                                                      "2024-04-09T09:00:00",
                                                      {},
                                                      "2024-04-16",
                                                      "7 天后：妈妈生日（农历三月初八）",
                                                      "2025-03-29T09:00:00"},
                                         ScheduleCase{"AMissedReminderIsDueWithTheDaysLeft",
                                                      lunar(3, 8, 7),
                                                      "2024-04-14T18:00:00",
                                                      {},
                                                      "2024-04-16",
                                                      "2 天后：妈妈生日（农历三月初八）",
                                                      "2025-03-29T09:00:00"},
                                         ScheduleCase{"AMissedReminderIsDueOnTheDayItself",
                                                      lunar(3, 8, 3),
                                                      "2024-04-16T23:00:00",
                                                      {},
                                                      "2024-04-16",
                                                      "今天：妈妈生日（农历三月初八）",
                                                      "2025-04-02T09:00:00"},
                                         ScheduleCase{"AShownReminderIsNotDueAgain",
                                                      lunar(3, 8, 3),
                                                      "2024-04-15T10:00:00",
                                                      {QDate(2024, 4, 16)},
                                                      "",
                                                      "",
                                                      "2025-04-02T09:00:00"},
                                         ScheduleCase{"APastOccurrenceGivesNoReminder",
                                                      lunar(3, 8, 0),
                                                      "2024-04-17T08:00:00",
                                                      {},
                                                      "",
                                                      "",
                                                      "2025-04-05T09:00:00"},
                                         ScheduleCase{"TheRemindersReachIntoTheNextYear",
                                                      lunar(12, 28, 7),
                                                      "2025-01-20T09:00:00",
                                                      {},
                                                      "2025-01-27",
                                                      "7 天后：妈妈生日（农历腊月廿八）",
                                                      "2026-02-08T09:00:00"},
                                         ScheduleCase{"AReminderBeforeNewYearOfADayInJanuary",
                                                      gregorian(1, 2, 3),
                                                      "2024-12-30T09:00:00",
                                                      {},
                                                      "2025-01-02",
                                                      "3 天后：结婚纪念日（1月2日）",
                                                      "2025-12-30T09:00:00"},
                                         ScheduleCase{"NoReminderNeverFallsDue",
                                                      gregorian(5, 20, yearly::kNoReminder),
                                                      "2024-05-20T12:00:00",
                                                      {},
                                                      "",
                                                      "",
                                                      ""}),
                         [](const testing::TestParamInfo<ScheduleCase> &param) {
                             // The case name becomes the test name, so each must be a unique
                             // identifier made of letters and digits.
                             return param.param.name;
                         });

// The earliest of several days is the next time, and every due one comes, earliest first.
TEST(ReminderSchedule, TheEarliestOfSeveralDaysComesFirst)
{
    YearlyDay mother = lunar(3, 8, 3); // due 2024-04-13 09:00
    mother.id = 7;
    YearlyDay wedding = gregorian(4, 14, 1, 8 * 60); // due 2024-04-13 08:00
    wedding.id = 9;
    YearlyDay later = gregorian(6, 1, 0); // 2024-06-01 09:00
    later.id = 11;
    ReminderSchedule schedule;
    schedule.setDays({mother, wedding, later});
    // Nothing counts as shown, so both reminders of 04-13 are due at 10:00. They are ordered by
    // reminder time, putting the wedding (08:00) before the mother's day (09:00) although it was
    // passed in second.
    const auto due =
        schedule.dueAt(at("2024-04-13T10:00:00"), [](qint64, const QDate &) { return false; });
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].id, 9);
    EXPECT_EQ(due[1].id, 7);
    // From 10:00 both of the 13th's times are past, so the next is June 1st. From 07:00 the
    // wedding's 08:00 comes first.
    EXPECT_EQ(schedule.nextAfter(at("2024-04-13T10:00:00")), at("2024-06-01T09:00:00"));
    EXPECT_EQ(schedule.nextAfter(at("2024-04-13T07:00:00")), at("2024-04-13T08:00:00"));
}

} // namespace
} // namespace tevuna
