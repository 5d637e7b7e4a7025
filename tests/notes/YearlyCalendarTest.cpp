// Yearly days through iCalendar: out and back in unchanged, read as other programs write them,
// merged on a second import, and their occurrences checked against libical's own expansion of
// the rules we write.
#include "notes/YearlyCalendar.h"
#include "NotesFixture.h"
#include "notes/MemoExchange.h"

#include <QFile>

#include <libical/ical.h>

#include <memory>

using namespace tevuna;
using yearly::YearlyDay;

namespace tevuna::yearly {
// gtest finds this printer by argument-dependent lookup because it sits in YearlyDay's own
// namespace, and uses it to show both sides of a failed EXPECT_EQ. It prints the name, the
// calendar, the leap mark, month-day, first year, reminder days@minutes and uid. It does not print
// id or skip, so two days that differ only in those fields print alike.
void PrintTo(const YearlyDay &d, std::ostream *out)
{
    *out << d.name.toStdString() << (d.lunar ? " lunar " : " gregorian ") << (d.leap ? "leap " : "")
         << d.month << '-' << d.day << " first " << d.firstYear << " remind " << d.remindDaysBefore
         << '@' << d.remindMinutes << " uid " << d.uid.toStdString();
}
} // namespace tevuna::yearly

namespace {

// Builds a YearlyDay from positional fields in the order name, lunar, month, day, leap, first
// year. For example, day("x", true, 3, 8, false, 1966, 3, 9 * 60) is lunar month 3, day 8, first
// seen in 1966, reminded three days before at minute 540 (09:00). Leaving out the tail gives no
// reminder, the default minutes and an empty uid. skip keeps whatever YearlyDay sets by default.
YearlyDay day(const char *name, bool lunar, int month, int d, bool leap, int firstYear,
              int remindDays = yearly::kNoReminder,
              int remindMinutes = yearly::kDefaultRemindMinutes, const char *uid = "")
{
    YearlyDay y;
    y.name = QString::fromUtf8(name);
    y.lunar = lunar;
    y.month = month;
    y.day = d;
    y.leap = leap;
    y.firstYear = firstYear;
    y.remindDaysBefore = remindDays;
    y.remindMinutes = remindMinutes;
    y.uid = QString::fromUtf8(uid);
    return y;
}

// Takes the day by value and returns the altered copy, so it can wrap a day(...) call inside an
// aggregate initializer.
YearlyDay skipping(YearlyDay day, YearlyDay::Skip skip)
{
    day.skip = skip;
    return day;
}

// A fixed UTC moment handed to every export and to the Writer, so the written files don't depend
// on the clock.
const QDateTime kStamp(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// The ASSERTs here return only from this helper, not from the calling test. A failed open or write
// leaves the caller running on a missing or partial file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // QFile::write returns the count of bytes written, so comparing it to the size also catches a
    // short write.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// --- Out and back in -------------------------------------------------------------------

struct RoundTripCase {
    // Also becomes the test's name suffix through the INSTANTIATE lambda, so it must be a valid
    // gtest name of letters, digits and underscores.
    const char *what;
    YearlyDay day;
    // Matched together with a trailing CRLF, so a written rule with any extra part after this text
    // fails the match.
    const char *rule;    // the RRULE as written
    // An empty string here makes the test require that no VALARM appears at all.
    const char *trigger; // the VALARM's TRIGGER, or "" for no alarm
};

// NotesFixture supplies dm, the store under test, and home, the temporary directory, both used
// below.
class YearlyDayThroughAFile : public test::NotesFixture,
                              public ::testing::WithParamInterface<RoundTripCase>
{};

// Saves the day into dm, exports it to an .ics file, checks the raw RRULE and TRIGGER text, then
// imports the file into a second, empty database. The day read back must equal the one saved,
// apart from id and uid.
TEST_P(YearlyDayThroughAFile, ComesBackAsItWentOut)
{
    YearlyDay original = GetParam().day;
    ASSERT_TRUE(dm.saveYearlyDay(&original));
    const QString path = home.path(QStringLiteral("days.ics"));
    const exchange::Outcome out = exchange::exportMemos(dm, path, kStamp);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(out.yearlyWritten, 1);
    // The export summary must state the count of yearly days as well as carry it in yearlyWritten.
    EXPECT_TRUE(out.message.contains(QStringLiteral("1 个每年的日子")))
        << out.message.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(QByteArray("RRULE:") + GetParam().rule + "\r\n")) << bytes.data();
    // trigger is a C string, so testing its first character tells an expected alarm from none.
    if (*GetParam().trigger) {
        EXPECT_TRUE(bytes.contains(QByteArray("TRIGGER:") + GetParam().trigger + "\r\n"))
            << bytes.data();
    } else {
        EXPECT_FALSE(bytes.contains("BEGIN:VALARM"));
    }

    // The import target is set up in a second temporary home with its own Data folder. A fresh
    // database is created and opened as empty, so the day read back can only have come through the
    // file.
    test::TempHome other;
    QDir().mkpath(other.path(QStringLiteral("Data")));
    ASSERT_TRUE(TDM::CreateDatabase(TDM::databasePath(), nullptr));
    TDM empty;
    ASSERT_TRUE(empty.OpenDatabase());
    const exchange::Outcome in = exchange::importMemos(empty, path);
    ASSERT_TRUE(in.ok) << in.message.toStdString();
    EXPECT_EQ(in.yearlyAdded, 1);
    // The event has a DTSTART, but it must be taken only as a yearly day and not also as a plain
    // memo on that first date.
    EXPECT_EQ(in.created, 0) << "a yearly day is no memo of its first date";
    EXPECT_TRUE(in.message.contains(QStringLiteral("新增 1 个每年的日子")))
        << in.message.toStdString();
    std::vector<YearlyDay> back;
    ASSERT_TRUE(empty.loadYearlyDays(&back));
    ASSERT_EQ(back.size(), 1u);
    // The database assigns its own id, and the uid read back must be whatever yearly::uidOf gives
    // for the original. All other fields must survive unchanged.
    YearlyDay expected = original;
    expected.id = back[0].id;
    expected.uid = yearly::uidOf(original);
    EXPECT_EQ(back[0], expected);
}

// Trigger strings are measured from midnight at the start of the day. Three days before at 09:00
// is midnight less 2 days 15 hours (-P2DT15H). The day itself at 07:30 is PT7H30M, the evening
// before at 20:00 is -PT4H, seven days at 00:00 is -P1W, and one day at 23:59 is -PT1M. Days left
// at the default skip write SKIP=BACKWARD, Forward writes SKIP=FORWARD, and Omit writes no SKIP at
// all, which RFC 7529 reads as OMIT. The Gregorian day of 1500 is written as a plain rule, with
// neither RSCALE nor SKIP.
INSTANTIATE_TEST_SUITE_P(
    Days, YearlyDayThroughAFile,
    ::testing::Values(
        RoundTripCase{"ALunarBirthdayRemindedThreeDaysBefore",
                      day("妈妈生日", true, 3, 8, false, 1966, 3, 9 * 60),
                      "RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=8;BYMONTH=3;SKIP=BACKWARD",
                      "-P2DT15H"},
        RoundTripCase{"ADayOfALeapMonthRemindedOnTheDay",
                      day("小宝生日", true, 4, 8, true, 2020, 0, 7 * 60 + 30),
                      "RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=8;BYMONTH=4L;SKIP=BACKWARD",
                      "PT7H30M"},
        RoundTripCase{"TheLastDayOfTheYearWithoutAFirstYear", day("除夕", true, 12, 30, false, 0),
                      "RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=12;SKIP=BACKWARD", ""},
        RoundTripCase{"TheTwentyNinthOfFebruaryRemindedTheEveningBefore",
                      day("闰日纪念", false, 2, 29, false, 2000, 1, 20 * 60),
                      "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2;SKIP=BACKWARD",
                      "-PT4H"},
        RoundTripCase{"AGregorianDayOfAYearBeforeTheGregorianCalendar",
                      day("建城纪念", false, 12, 31, false, 1500, 7, 0),
                      "FREQ=YEARLY;BYMONTHDAY=31;BYMONTH=12", "-P1W"},
        // Other programs' rules for the years without the day stay theirs.
        RoundTripCase{"ALeapMonthDayLeftOutOfOtherYears",
                      skipping(day("小宝生日", true, 4, 8, true, 2020), YearlyDay::Skip::Omit),
                      "RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=8;BYMONTH=4L", ""},
        RoundTripCase{"ALeapMonthDayMovedForward",
                      skipping(day("小宝生日", true, 4, 8, true, 2020), YearlyDay::Skip::Forward),
                      "RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=8;BYMONTH=4L;SKIP=FORWARD", ""},
        RoundTripCase{"ALeftOutDayNoYearOfTheCalendarHas",
                      skipping(day("闰八月三十", true, 8, 30, true, 0), YearlyDay::Skip::Omit),
                      "RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=8L", ""},
        RoundTripCase{"TheTwentyNinthOfFebruaryOnlyInLeapYears",
                      skipping(day("闰日", false, 2, 29, false, 2000), YearlyDay::Skip::Omit),
                      "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2", ""},
        RoundTripCase{
            "ADayImportedWithAUidOfItsOwn",
            day("爷爷忌日", true, 11, 5, false, 1990, 1, 23 * 60 + 59, "abc@other.example"),
            "RSCALE=CHINESE;FREQ=YEARLY;BYMONTHDAY=5;BYMONTH=11;SKIP=BACKWARD", "-PT1M"}),
    [](const auto &c) { return std::string(c.param.what); });

// --- Events of other programs ----------------------------------------------------------

struct ForeignCase {
    const char *what;
    // The test wraps these lines in a VCALENDAR and a VEVENT that already carries UID:u1, which is
    // why every expected uid below is "u1".
    const char *lines; // the VEVENT's own lines, LF-separated
    // nullopt means yearly::dayOf must refuse the event as a yearly day.
    std::optional<YearlyDay> expected;
};

class EventOfAnotherProgram : public ::testing::TestWithParam<ForeignCase>
{};

TEST_P(EventOfAnotherProgram, IsReadAsTheYearlyDayItDescribes)
{
    // The file is joined with bare LF, not CRLF, so these cases also require ical::parse to accept
    // LF line ends.
    const QByteArray file = QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:u1\n") +
                            GetParam().lines + "\nEND:VEVENT\nEND:VCALENDAR\n";
    const ical::Calendar calendar = ical::parse(file);
    ASSERT_EQ(calendar.events.size(), 1u);
    const std::optional<YearlyDay> day = yearly::dayOf(calendar.events[0]);
    ASSERT_EQ(day.has_value(), GetParam().expected.has_value());
    if (day) {
        EXPECT_EQ(*day, *GetParam().expected);
    }
}

// A rule without SKIP reads as Skip::Omit, and -PT15H before the start becomes one day before at
// minute 540. A rule of RSCALE alone takes month and day from DTSTART. 2021-01-20 falls in the
// twelfth lunar month of the year that began in 2020, so firstYear is 2020. The folded SUMMARY "
// 张三\n  的生日 " unfolds by dropping the newline and one space, then is trimmed to "张三 的生日". An
// END-related -PT15H is the day's end at next midnight less 15 hours, so 0 days before at 09:00. A
// DATE-TIME trigger gives no reminder, and the Apple omitted year gives firstYear 0. Weekly rules,
// INTERVAL, COUNT, BYDAY, a Hebrew RSCALE, a thirty-first lunar day and a missing SUMMARY are all
// refused.
INSTANTIATE_TEST_SUITE_P(
    Programs, EventOfAnotherProgram,
    ::testing::Values(
        // Apple's calendars write lunar birthdays with RFC 7529.
        ForeignCase{"ALunarBirthdayByRscale",
                    "SUMMARY:妈妈生日\nDTSTART;VALUE=DATE:19660328\n"
                    "RRULE:FREQ=YEARLY;RSCALE=CHINESE;BYMONTH=3;BYMONTHDAY=8\n"
                    "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;VALUE=DURATION:-PT15H\nEND:VALARM",
                    skipping(day("妈妈生日", true, 3, 8, false, 1966, 1, 9 * 60, "u1"),
                             YearlyDay::Skip::Omit)},
        ForeignCase{
            "ALunarRuleWithItsDayFromTheStart",
            "SUMMARY:小宝生日\nDTSTART;VALUE=DATE:20200530\nRRULE:RSCALE=CHINESE;FREQ=YEARLY",
            skipping(day("小宝生日", true, 4, 8, true, 2020, yearly::kNoReminder, 540, "u1"),
                     YearlyDay::Skip::Omit)},
        ForeignCase{"ALunarDayInTheLastMonthStartingInJanuary",
                    "SUMMARY:腊八\nDTSTART;VALUE=DATE:20210120\n"
                    "RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=8;SKIP=BACKWARD",
                    day("腊八", true, 12, 8, false, 2020, yearly::kNoReminder, 540, "u1")},
        // Google's and Thunderbird's birthdays: a Gregorian yearly rule, the day from DTSTART.
        ForeignCase{"AGregorianBirthdayFromItsStart",
                    "SUMMARY:  张三\n  的生日 \nDTSTART;VALUE=DATE:19900315\nRRULE:FREQ=YEARLY",
                    day("张三 的生日", false, 3, 15, false, 1990, yearly::kNoReminder, 540, "u1")},
        ForeignCase{"AGregorianRuleWithAnAlarmTwoDaysBefore",
                    "SUMMARY:结婚纪念日\nDTSTART;VALUE=DATE:20100520\n"
                    "RRULE:FREQ=YEARLY;BYMONTH=5;BYMONTHDAY=20\n"
                    "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-P2D\nEND:VALARM",
                    day("结婚纪念日", false, 5, 20, false, 2010, 3, 0, "u1")},
        ForeignCase{"AnAlarmRelatedToTheEndOfTheDay",
                    "SUMMARY:纪念\nDTSTART;VALUE=DATE:20100520\nRRULE:FREQ=YEARLY\n"
                    "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;RELATED=END:-PT15H\nEND:VALARM",
                    day("纪念", false, 5, 20, false, 2010, 0, 9 * 60, "u1")},
        ForeignCase{"AnAlarmAtAFixedMomentIsNoReminder",
                    "SUMMARY:纪念\nDTSTART;VALUE=DATE:20100520\nRRULE:FREQ=YEARLY\n"
                    "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;VALUE=DATE-TIME:20100519T090000Z\n"
                    "END:VALARM",
                    day("纪念", false, 5, 20, false, 2010, yearly::kNoReminder, 540, "u1")},
        // A birthday without a year, as Apple marks it.
        ForeignCase{"AStartWhoseYearIsOmitted",
                    "SUMMARY:李四\nDTSTART;X-APPLE-OMIT-YEAR=1604;VALUE=DATE:16040704\n"
                    "RRULE:FREQ=YEARLY",
                    day("李四", false, 7, 4, false, 0, yearly::kNoReminder, 540, "u1")},
        ForeignCase{"AWeeklyMeeting", "SUMMARY:组会\nDTSTART:20260302T090000\nRRULE:FREQ=WEEKLY",
                    std::nullopt},
        ForeignCase{"EveryOtherYear",
                    "SUMMARY:x\nDTSTART;VALUE=DATE:20260302\nRRULE:FREQ=YEARLY;INTERVAL=2",
                    std::nullopt},
        ForeignCase{"AYearlyRuleThatEnds",
                    "SUMMARY:x\nDTSTART;VALUE=DATE:20260302\nRRULE:FREQ=YEARLY;COUNT=3",
                    std::nullopt},
        ForeignCase{"MothersDayByWeekday",
                    "SUMMARY:母亲节\nDTSTART;VALUE=DATE:20260510\n"
                    "RRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=2SU",
                    std::nullopt},
        ForeignCase{"AnotherCalendarScale",
                    "SUMMARY:x\nDTSTART;VALUE=DATE:20260302\nRRULE:RSCALE=HEBREW;FREQ=YEARLY",
                    std::nullopt},
        ForeignCase{"ALunarDayNoMonthHas",
                    "SUMMARY:x\nDTSTART;VALUE=DATE:20260302\n"
                    "RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=31",
                    std::nullopt},
        ForeignCase{"AYearlyDayWithoutAName", "DTSTART;VALUE=DATE:20260302\nRRULE:FREQ=YEARLY",
                    std::nullopt}),
    [](const auto &c) { return std::string(c.param.what); });

// --- A second import -------------------------------------------------------------------

class YearlyImport : public test::NotesFixture
{
protected:
    // Writes the events inside a CRLF-terminated VCALENDAR and imports them into the fixture's dm.
    // Successive calls therefore pile up in the same database, and each events block must end with
    // CRLF itself.
    exchange::Outcome import(const QByteArray &events)
    {
        const QString path = home.path(QStringLiteral("in.ics"));
        writeFile(path, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n");
        return exchange::importMemos(dm, path);
    }
    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from functions
    // returning void.
    std::vector<YearlyDay> stored()
    {
        std::vector<YearlyDay> days;
        EXPECT_TRUE(dm.loadYearlyDays(&days));
        return days;
    }
};

// The first import holds three events. The birthday counts as yearlyAdded, the plain dated event
// as created, and the weekly meeting as recurring, which is reported and not imported. After that,
// the same UID again counts as yearlyPresent, the same UID with an alarm as yearlyUpdated, and the
// same name and date under another UID as yearlyPresent again. The store must end with one day,
// carrying the updated reminder and the first UID.
TEST_F(YearlyImport, UpdatesTheSameDayInsteadOfAddingItAgain)
{
    const QByteArray birthday = "BEGIN:VEVENT\r\nUID:bd@x\r\nSUMMARY:妈妈生日\r\n"
                                "DTSTART;VALUE=DATE:19660328\r\n"
                                "RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8\r\n"
                                "END:VEVENT\r\n";
    const QByteArray others = "BEGIN:VEVENT\r\nUID:m@x\r\nSUMMARY:买菜\r\n"
                              "DTSTART;VALUE=DATE:20260302\r\nEND:VEVENT\r\n"
                              "BEGIN:VEVENT\r\nUID:w@x\r\nSUMMARY:组会\r\n"
                              "DTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    exchange::Outcome first = import(birthday + others);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(first.created, 1) << "the plain event only";
    EXPECT_EQ(first.yearlyAdded, 1);
    EXPECT_EQ(first.recurring, 1);
    EXPECT_TRUE(first.message.contains(QStringLiteral("1 个按周、按月等重复的日程无法导入")))
        << first.message.toStdString();

    const exchange::Outcome again = import(birthday);
    EXPECT_EQ(again.yearlyPresent, 1);
    EXPECT_TRUE(again.message.contains(QStringLiteral("已经有了"))) << again.message.toStdString();

    // The same UID with a reminder now: the stored day takes it.
    QByteArray reminded = birthday;
    // birthday holds exactly one END:VEVENT, so the alarm is inserted once, just before the event
    // closes.
    reminded.replace("END:VEVENT", "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15H\r\n"
                                   "END:VALARM\r\nEND:VEVENT");
    EXPECT_EQ(import(reminded).yearlyUpdated, 1);
    // Another program's event of the same name on the same date, with a UID of its own.
    QByteArray renamed = reminded;
    renamed.replace("UID:bd@x", "UID:other@y");
    EXPECT_EQ(import(renamed).yearlyPresent, 1);

    const std::vector<YearlyDay> days = stored();
    ASSERT_EQ(days.size(), 1u);
    // Set by the TRIGGER -PT15H of the update: midnight less 15 hours is one day before at 09:00.
    EXPECT_EQ(days[0].remindDaysBefore, 1);
    EXPECT_EQ(days[0].uid, QStringLiteral("bd@x"));
}

// The export of a day that has no uid, imported into the same database, must be recognized as
// already present. It must add nothing, update nothing and leave the stored day identical,
// including its empty uid.
TEST_F(YearlyImport, OurOwnExportReadBackChangesNothing)
{
    YearlyDay d = day("结婚纪念日", false, 5, 20, false, 2010, 0, 600);
    ASSERT_TRUE(dm.saveYearlyDay(&d));
    const QString path = home.path(QStringLiteral("out.ics"));
    ASSERT_TRUE(exchange::exportMemos(dm, path, kStamp).ok);
    const exchange::Outcome in = exchange::importMemos(dm, path);
    EXPECT_EQ(in.yearlyPresent, 1) << in.message.toStdString();
    const std::vector<YearlyDay> days = stored();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0], d) << "no UID is stored for our own stand-in";

    // An export to a path not ending in .ics is taken here as a folder of notes. It cannot hold
    // the yearly day, and the message must report the one day it left out.
    const exchange::Outcome folder =
        exchange::exportMemos(dm, home.path(QStringLiteral("md")), kStamp);
    EXPECT_TRUE(folder.message.contains(QStringLiteral("1 个每年的日子只能导出到日历文件")))
        << folder.message.toStdString();
}

// --- libical's expansion as an oracle --------------------------------------------------

struct FreeComponent {
    // Deleter for unique_ptr, so the parsed libical tree is freed on every early return of
    // libicalDates.
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
struct FreeIterator {
    // Deleter for unique_ptr, so the recurrence iterator is freed on every early return of
    // libicalDates.
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};

struct OracleCase {
    const char *what;
    YearlyDay day;
};

// The yearly days of the comparison: a birthday in a leap month, 三十 at the end of the year and
// in its middle, 2-29, days of 腊月 that fall in December in some years and in January in
// others, and plain days. Days without a first year start from 1999.
const OracleCase kOracleCases[] = {
    {"闰四月初八（2020 年生）", day("a", true, 4, 8, true, 2020)},
    {"闰四月初八", day("a", true, 4, 8, true, 0)},
    {"闰四月三十", day("a", true, 4, 30, true, 0)},
    {"腊月三十", day("a", true, 12, 30, false, 0)},
    {"八月三十", day("a", true, 8, 30, false, 0)},
    {"腊月初一", day("a", true, 12, 1, false, 0)},
    {"腊月初八", day("a", true, 12, 8, false, 0)},
    {"冬月廿五", day("a", true, 11, 25, false, 0)},
    {"正月初一", day("a", true, 1, 1, false, 0)},
    {"三月初八", day("a", true, 3, 8, false, 1966)},
    {"2月29日", day("a", false, 2, 29, false, 2000)},
    {"12月31日", day("a", false, 12, 31, false, 0)},
};

// Every day of 2000..2099 where libical 3.0.16 (over ICU 72's Chinese calendar) and our engine
// disagree, as "case: ours / libical's". Our engine decides; each difference is one of two:
// - 闰四月 in a year without one. RFC 7529's SKIP=BACKWARD puts it in the month before the
//   missing leap month, which is 四月 itself. libical counts the year's months in order instead,
//   so in the years whose leap month comes earlier (闰二月 2004, 2023, 2042, 2099; 闰三月 2031,
//   2050, 2061, 2080) it lands one month early, on 三月 or 闰三月.
// - New moons close to midnight in Beijing, which ICU computes on the other day than the
//   published calendar: ICU begins 2027 on 02-07 (published 02-06), 2030 on 02-02 (02-03) and
//   九月 of 2057 on 09-29 (09-28); 正月初一, 腊月三十 and 八月三十 move with them. So 2027-02-06
//   is ICU's own 腊月三十, not a SKIP=BACKWARD mistake: in the other 42 years of the century
//   whose 腊月 has 29 days libical, like our engine, puts 三十 on 廿九.
const std::vector<std::string> kOracleIsWrong = {
    "闰四月初八（2020 年生）: 2023-05-26 / 2023-04-27",
    "闰四月初八（2020 年生）: 2031-05-28 / 2031-04-29",
    "闰四月初八（2020 年生）: 2042-05-26 / 2042-04-27",
    "闰四月初八（2020 年生）: 2050-05-28 / 2050-04-28",
    "闰四月初八（2020 年生）: 2061-05-26 / 2061-04-27",
    "闰四月初八（2020 年生）: 2080-05-26 / 2080-04-27",
    "闰四月初八（2020 年生）: 2099-05-27 / 2099-04-27",
    "闰四月初八: 2004-05-26 / 2004-04-26",
    "闰四月初八: 2023-05-26 / 2023-04-27",
    "闰四月初八: 2031-05-28 / 2031-04-29",
    "闰四月初八: 2042-05-26 / 2042-04-27",
    "闰四月初八: 2050-05-28 / 2050-04-28",
    "闰四月初八: 2061-05-26 / 2061-04-27",
    "闰四月初八: 2080-05-26 / 2080-04-27",
    "闰四月初八: 2099-05-27 / 2099-04-27",
    "闰四月三十: 2004-06-17 / 2004-05-18",
    "闰四月三十: 2023-06-17 / 2023-05-18",
    "闰四月三十: 2031-06-19 / 2031-05-20",
    "闰四月三十: 2042-06-17 / 2042-05-18",
    "闰四月三十: 2050-06-18 / 2050-05-20",
    "闰四月三十: 2061-06-17 / 2061-05-18",
    "闰四月三十: 2080-06-17 / 2080-05-18",
    "闰四月三十: 2099-06-18 / 2099-05-19",
    "腊月三十: 2027-02-05 / 2027-02-06",
    "腊月三十: 2030-02-02 / 2030-02-01",
    "八月三十: 2057-09-27 / 2057-09-28",
    "正月初一: 2027-02-06 / 2027-02-07",
    "正月初一: 2030-02-03 / 2030-02-02",
};

// Parses the file with libical, takes its first VEVENT's DTSTART and RRULE, and steps libical's
// own recurrence iterator. It keeps the dates between first and last inclusive. Any failure to
// parse or to find the event yields an empty list, which the size check in the test then reports.
std::vector<QDate> libicalDates(const QByteArray &file, const QDate &first, const QDate &last)
{
    std::vector<QDate> dates;
    const std::unique_ptr<icalcomponent, FreeComponent> calendar(
        icalparser_parse_string(file.constData()));
    if (!calendar)
        return dates;
    icalcomponent *event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    if (!event)
        return dates;
    const icaltimetype start = icalcomponent_get_dtstart(event);
    const icalrecurrencetype rule =
        icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
    const std::unique_ptr<icalrecur_iterator, FreeIterator> it(icalrecur_iterator_new(rule, start));
    if (!it)
        return dates;
    // Caps the expansion at 400 steps, so a rule whose dates never pass last cannot loop forever.
    // Dates before first are skipped but still count toward the cap.
    for (int i = 0; i < 400; ++i) {
        const icaltimetype t = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(t))
            break;
        // Built from the Gregorian year, month and day fields of libical's result, so the dates
        // compare directly with ours.
        const QDate d(t.year, t.month, t.day);
        if (d > last)
            break;
        if (d >= first)
            dates.push_back(d);
    }
    return dates;
}

// Each case becomes an event with 1999 standing in for a missing first year and is written out
// through ical::Writer. Its dates up to 2099 are then expanded by libical and by
// yearly::occurrencesBetween and compared index by index. Since the lists are paired by position,
// both sides must give exactly one date per year over the same span. The collected differences
// must match kOracleIsWrong exactly, in order, so both a new disagreement and one that disappears
// fail the test.
TEST(YearlyOracle, LibicalExpandsOurRulesOnOurDatesSaveTheNamedExceptions)
{
    const QDate first(2000, 1, 1), last(2099, 12, 31);
    std::vector<std::string> differences;
    int compared = 0;
    for (const OracleCase &c : kOracleCases) {
        const ical::Event event = yearly::eventOf(c.day, 1999);
        ical::Writer writer(QStringLiteral("oracle"));
        writer.add(event, kStamp);
        // A day born in 2020 starts from its own start date rather than from 2000, so neither side
        // lists years before it existed.
        const QDate from = std::max(first, event.start);
        const std::vector<QDate> theirs = libicalDates(writer.finish(), from, last);
        std::vector<QDate> ours;
        for (const yearly::Occurrence &o : yearly::occurrencesBetween(c.day, from, last))
            ours.push_back(o.date);
        // At least 80 dates, a little over the 78 years from 2022 to 2099, guards against both
        // engines agreeing on an empty or truncated expansion.
        ASSERT_GE(ours.size(), 80u) << c.what;
        ASSERT_EQ(ours.size(), theirs.size()) << c.what;
        for (size_t i = 0; i < ours.size(); ++i) {
            ++compared;
            if (ours[i] != theirs[i])
                differences.push_back(std::string(c.what) + ": " +
                                      ours[i].toString(Qt::ISODate).toStdString() + " / " +
                                      theirs[i].toString(Qt::ISODate).toStdString());
        }
    }
    // Twelve cases of roughly 80 to 100 years each must give well over a thousand compared dates.
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(differences, kOracleIsWrong);
}

} // namespace
