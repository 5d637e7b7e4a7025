/*
 * Checks the rules that place a yearly day in a given year, using lunar or Gregorian months, leap
 * months, a 腊月 without a 三十, 29 February, and the Omit and Forward skip rules. Further tests cover
 * turning a date into a day, the texts built for labels and reminders, and storing days with
 * `YearlyDayList` and `TDM`. The parameterised suite feeds `occurrenceIn` a day and a year, and
 * compares both the date and the year it reports. The store tests go from the list through the
 * database and back. The last tests open databases whose YearlyDay table has no skip column, or
 * that hold only the UserCon memo table. They check that tables are added and that the memos and
 * plain SQL on those tables keep working.
 */
#include "notes/YearlyDays.h"
#include "NotesFixture.h"
#include "notes/YearlyDayList.h"
#include "notes/uDM.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tevuna;
using yearly::YearlyDay;

namespace {

// Builds an unsaved lunar day named 生日, with id and reminder left as the type sets them. A first
// year of 0 is used by the tests as an unknown first year.
YearlyDay lunarDay(int month, int day, bool leap = false, int firstYear = 0)
{
    YearlyDay d;
    d.name = QStringLiteral("生日");
    d.lunar = true;
    d.month = month;
    d.day = day;
    d.leap = leap;
    d.firstYear = firstYear;
    return d;
}

// Reuses `lunarDay` with `leap` false, then switches the calendar, so a Gregorian day never
// carries a leap flag.
YearlyDay gregorianDay(int month, int day, int firstYear = 0)
{
    YearlyDay d = lunarDay(month, day, false, firstYear);
    d.lunar = false;
    return d;
}

// Takes the day by value and returns the copy with the skip rule set, so one case's base day can
// be reused.
YearlyDay skipping(YearlyDay day, YearlyDay::Skip skip)
{
    day.skip = skip;
    return day;
}

// `name` becomes the generated test's name through the lambda at the end of the instantiation. An
// invalid `expected` means `occurrenceIn` must give no value.
struct OccurrenceCase {
    const char *name;
    YearlyDay day;
    int year;
    QDate expected; // invalid: no occurrence
};

class YearlyDayOccurrence : public ::testing::TestWithParam<OccurrenceCase>
{};

// The occurrence's `year` must equal the year asked for, even when the date lands in the next
// Gregorian year. For example, 腊月二十 of lunar 2025 falls on 2026-02-07.
TEST_P(YearlyDayOccurrence, FallsOnTheDayTheRulesGive)
{
    const auto &c = GetParam();
    const auto occurrence = yearly::occurrenceIn(c.day, c.year);
    if (!c.expected.isValid()) {
        EXPECT_FALSE(occurrence.has_value());
        return;
    }
    ASSERT_TRUE(occurrence.has_value());
    EXPECT_EQ(occurrence->date, c.expected);
    EXPECT_EQ(occurrence->year, c.year);
}

// Without a skip rule set by `skipping`, a day missing from a year falls on the nearest day before
// it. 闰四月初八 in 2021 falls on the ordinary 四月初八, and 2-29 in 2025 falls on 2-28. Forward moves to
// the day after instead: the 三十 after a 29-day 腊月 of 2026 becomes 2027-02-06, and 2-29 becomes
// 3-1. Omit gives none. A year past the last one supported, or a day such as 2-30 that no month
// has, gives none too.
INSTANTIATE_TEST_SUITE_P(
    Rules, YearlyDayOccurrence,
    ::testing::Values(
        // A 闰四月 birthday in its own year, and in ordinary 四月 where there is no 闰四月.
        OccurrenceCase{"leap_month_in_its_year", lunarDay(4, 8, true), 2020, QDate(2020, 5, 30)},
        OccurrenceCase{"leap_month_without_leap", lunarDay(4, 8, true), 2021, QDate(2021, 5, 19)},
        OccurrenceCase{"leap_month_other_leap", lunarDay(4, 8, true), 2023, QDate(2023, 5, 26)},
        // An ordinary 四月 day stays in 四月 in a year with 闰四月.
        OccurrenceCase{"ordinary_month_in_leap_year", lunarDay(4, 8), 2020, QDate(2020, 4, 30)},
        // 腊月三十: the month's last day where it has 29 days.
        OccurrenceCase{"thirtieth_in_long_month", lunarDay(12, 30), 2023, QDate(2024, 2, 9)},
        OccurrenceCase{"thirtieth_in_short_month", lunarDay(12, 30), 2026, QDate(2027, 2, 5)},
        OccurrenceCase{"thirtieth_in_short_month_2025", lunarDay(12, 30), 2025, QDate(2026, 2, 16)},
        // A 腊月 day belongs to the lunar year and falls in the next Gregorian year.
        OccurrenceCase{"twelfth_month_next_gregorian_year", lunarDay(12, 20), 2025,
                       QDate(2026, 2, 7)},
        // 2-29 on 2-28 in common years, 1900 and 2100 among them.
        OccurrenceCase{"feb29_leap_year", gregorianDay(2, 29), 2024, QDate(2024, 2, 29)},
        OccurrenceCase{"feb29_common_year", gregorianDay(2, 29), 2025, QDate(2025, 2, 28)},
        OccurrenceCase{"feb29_century", gregorianDay(2, 29), 2100, QDate(2100, 2, 28)},
        OccurrenceCase{"feb29_2000", gregorianDay(2, 29), 2000, QDate(2000, 2, 29)},
        // Before 1582-10-15 the calendar labels are Julian: 1500 is a leap year there.
        OccurrenceCase{"feb29_julian_1500", gregorianDay(2, 29), 1500,
                       QDate(1500, 2, 29, QCalendar(QCalendar::System::Julian))},
        // Another calendar's rule for a year without the day: none (OMIT) or the day after.
        OccurrenceCase{"leap_month_omitted", skipping(lunarDay(4, 8, true), YearlyDay::Skip::Omit),
                       2021, QDate()},
        OccurrenceCase{"leap_month_omitted_in_its_year",
                       skipping(lunarDay(4, 8, true), YearlyDay::Skip::Omit), 2020,
                       QDate(2020, 5, 30)},
        OccurrenceCase{"leap_month_forward",
                       skipping(lunarDay(4, 8, true), YearlyDay::Skip::Forward), 2021,
                       QDate(2021, 6, 17)},
        OccurrenceCase{"thirtieth_omitted", skipping(lunarDay(12, 30), YearlyDay::Skip::Omit), 2026,
                       QDate()},
        OccurrenceCase{"thirtieth_forward", skipping(lunarDay(12, 30), YearlyDay::Skip::Forward),
                       2026, QDate(2027, 2, 6)},
        OccurrenceCase{"thirtieth_forward_in_long_month",
                       skipping(lunarDay(12, 30), YearlyDay::Skip::Forward), 2023,
                       QDate(2024, 2, 9)},
        OccurrenceCase{"feb29_omitted", skipping(gregorianDay(2, 29), YearlyDay::Skip::Omit), 2025,
                       QDate()},
        OccurrenceCase{"feb29_forward", skipping(gregorianDay(2, 29), YearlyDay::Skip::Forward),
                       2025, QDate(2025, 3, 1)},
        // Beyond the years the calendar shows, nothing.
        OccurrenceCase{"past_the_last_year", gregorianDay(3, 8), 2501, QDate()},
        OccurrenceCase{"not_a_day", gregorianDay(2, 30), 2024, QDate()}),
    [](const auto &p) { return std::string(p.param.name); });

// `fromDate` takes a date and a calendar choice and returns the day with its first year set to the
// year of that calendar. 2020-05-30 becomes 闰四月初八 of 2020, and 2026-02-07 becomes 腊月二十 of lunar
// 2025.
TEST(YearlyDays, ADateBecomesTheYearlyDayOfItsOwnCalendar)
{
    const auto leap = yearly::fromDate(QDate(2020, 5, 30), true);
    ASSERT_TRUE(leap.has_value());
    EXPECT_EQ(std::tuple(leap->month, leap->day, leap->leap, leap->firstYear),
              std::tuple(4, 8, true, 2020));
    EXPECT_EQ(yearly::dateText(*leap), QStringLiteral("农历闰四月初八"));

    // A January day before 正月初一 is of the lunar year before.
    const auto december = yearly::fromDate(QDate(2026, 2, 7), true);
    ASSERT_TRUE(december.has_value());
    EXPECT_EQ(std::tuple(december->month, december->day, december->firstYear),
              std::tuple(12, 20, 2025));
    EXPECT_EQ(yearly::dateText(*december), QStringLiteral("农历腊月二十"));

    const auto gregorian = yearly::fromDate(QDate(1966, 3, 8), false);
    ASSERT_TRUE(gregorian.has_value());
    EXPECT_EQ(std::tuple(gregorian->month, gregorian->day, gregorian->firstYear),
              std::tuple(3, 8, 1966));
    EXPECT_EQ(yearly::dateText(*gregorian), QStringLiteral("3月8日"));
}

// The range holds each date in 2026, and lunar 2025's 腊月二十 is the only one in it. A search
// starting from 2026-02-08 misses it and finds lunar 2026's, on 2027-01-27. Starting on the date
// itself returns that same date, so the start is inclusive.
TEST(YearlyDays, OccurrencesOfARangeAreThoseWhoseDayLiesInIt)
{
    // The 腊月 day of lunar 2025 lies in 2026, that of lunar 2026 in 2027.
    const auto inYear =
        yearly::occurrencesBetween(lunarDay(12, 20), QDate(2026, 1, 1), QDate(2026, 12, 31));
    ASSERT_EQ(inYear.size(), 1u);
    EXPECT_EQ(inYear[0].date, QDate(2026, 2, 7));
    EXPECT_EQ(inYear[0].year, 2025);

    const auto next = yearly::nextOccurrence(lunarDay(12, 20), QDate(2026, 2, 8));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->date, QDate(2027, 1, 27));
    EXPECT_EQ(yearly::nextOccurrence(lunarDay(12, 20), QDate(2026, 2, 7))->date, QDate(2026, 2, 7));
}

// The count is 2026 − 1966 = 60. `reminderTime` is the occurrence date minus `remindDaysBefore`
// days, at `remindMinutes` after midnight.
TEST(YearlyDays, TextsNameTheDayItsYearsAndTheReminder)
{
    YearlyDay mother = lunarDay(3, 8, false, 1966);
    mother.name = QStringLiteral("妈妈生日");
    const auto occurrence = yearly::occurrenceIn(mother, 2026);
    ASSERT_TRUE(occurrence.has_value());
    EXPECT_EQ(yearly::occurrenceText(mother, *occurrence),
              QStringLiteral("妈妈生日（农历三月初八，第 60 年）"));
    // The first year itself and an unknown first year carry no count.
    EXPECT_EQ(yearly::occurrenceText(mother, *yearly::occurrenceIn(mother, 1966)),
              QStringLiteral("妈妈生日（农历三月初八）"));

    EXPECT_EQ(yearly::reminderSettingText(mother), QStringLiteral("不提醒"));
    mother.remindDaysBefore = 3;
    mother.remindMinutes = 9 * 60 + 30;
    EXPECT_EQ(yearly::reminderSettingText(mother), QStringLiteral("提前 3 天 09:30"));
    EXPECT_EQ(yearly::reminderTime(mother, *occurrence),
              QDateTime(occurrence->date.addDays(-3), QTime(9, 30)));
    // The reminder text's prefix depends on how far the given day is from the occurrence: 3 days
    // before, 1 day before, or the day itself.
    EXPECT_EQ(yearly::reminderText(mother, *occurrence, occurrence->date.addDays(-3)),
              QStringLiteral("3 天后：妈妈生日（农历三月初八）"));
    EXPECT_EQ(yearly::reminderText(mother, *occurrence, occurrence->date.addDays(-1)),
              QStringLiteral("明天：妈妈生日（农历三月初八）"));
    EXPECT_EQ(yearly::reminderText(mother, *occurrence, occurrence->date),
              QStringLiteral("今天：妈妈生日（农历三月初八）"));

    // `isValid` rejects a days-before value that is not one of the offered choices, such as 2
    // here.
    mother.remindDaysBefore = 2; // not one of the offered choices
    EXPECT_FALSE(yearly::isValid(mother));
}

class YearlyDaysStore : public test::NotesFixture
{};

// `save` gives each new day a non-zero id and emits `changed` once per save. Loading through `dm`
// returns both days in the order they were saved.
TEST_F(YearlyDaysStore, DaysAreStoredChangedAndRemovedWithTheirReminderRecord)
{
    YearlyDayList list(dm);
    QSignalSpy changed(&list, &YearlyDayList::changed);
    YearlyDay mother = lunarDay(3, 8, false, 1966);
    mother.name = QStringLiteral("妈妈生日");
    mother.remindDaysBefore = 1;
    ASSERT_TRUE(list.save(&mother));
    EXPECT_NE(mother.id, 0);
    YearlyDay wedding = gregorianDay(10, 1, 2000);
    wedding.name = QStringLiteral("结婚纪念日");
    ASSERT_TRUE(list.save(&wedding));
    EXPECT_EQ(changed.count(), 2);

    std::vector<YearlyDay> stored;
    ASSERT_TRUE(dm.loadYearlyDays(&stored));
    EXPECT_EQ(stored, (std::vector<YearlyDay>{mother, wedding}));

    mother.remindMinutes = 8 * 60;
    ASSERT_TRUE(list.save(&mother));
    // Reminder marks are kept per day id and per occurrence date. Marking 2026-04-24 leaves
    // 2027-04-14 unmarked.
    ASSERT_TRUE(dm.markReminderShown(mother.id, QDate(2026, 4, 24)));
    bool shown = false;
    ASSERT_TRUE(dm.reminderShown(mother.id, QDate(2026, 4, 24), &shown));
    EXPECT_TRUE(shown);
    ASSERT_TRUE(dm.reminderShown(mother.id, QDate(2027, 4, 14), &shown));
    EXPECT_FALSE(shown);

    // Removing the day also clears its reminder marks, so a later day given the same id starts
    // with none shown.
    ASSERT_TRUE(list.remove(mother.id));
    ASSERT_TRUE(dm.loadYearlyDays(&stored));
    EXPECT_EQ(stored, std::vector<YearlyDay>{wedding});
    EXPECT_EQ(list.days(), stored);
    // A new day that happens to get the removed one's id shows no earlier reminder.
    ASSERT_TRUE(dm.reminderShown(mother.id, QDate(2026, 4, 24), &shown));
    EXPECT_FALSE(shown);

    // Marks of a month: the day's text on its date.
    EXPECT_EQ(list.textsOn(QDate(2026, 10, 1)),
              QStringList{QStringLiteral("结婚纪念日（10月1日，第 26 年）")});
    EXPECT_TRUE(list.textsOn(QDate(2026, 10, 2)).isEmpty());

    // An invalid day is refused and nothing is written.
    YearlyDay nameless = gregorianDay(1, 1);
    nameless.name = QStringLiteral("  ");
    EXPECT_FALSE(list.save(&nameless));
    // The count stays at 4: three saves and one removal. The refused nameless save emits nothing,
    // and `markReminderShown` through `dm` emits nothing either.
    EXPECT_EQ(changed.count(), 4);
}

// The line under the calendar names the chosen day's days besides today's, whichever day
// the user is on.
TEST_F(YearlyDaysStore, TheCalendarsLineNamesTodaysAndTheChosenDaysDays)
{
    YearlyDayList list(dm);
    YearlyDay mother = lunarDay(3, 8, false, 1966); // 2026-04-24
    mother.name = QStringLiteral("妈妈生日");
    ASSERT_TRUE(list.save(&mother));
    YearlyDay wedding = gregorianDay(10, 1, 2000);
    wedding.name = QStringLiteral("结婚纪念日");
    ASSERT_TRUE(list.save(&wedding));
    const QString motherText = QStringLiteral("妈妈生日（农历三月初八，第 60 年）");
    const QString weddingText = QStringLiteral("结婚纪念日（10月1日，第 26 年）");
    // `noteText(today, chosen)` names today's days after 今天. It names the chosen day's days after
    // that date, which includes the year when the year differs from today's. When the chosen day
    // is today, only 今天 appears. With no day on either date, the text is empty.
    const struct {
        const char *name;
        QDate today, chosen;
        QString note;
    } cases[] = {
        {"the chosen day's",
         {2026, 4, 20},
         {2026, 4, 24},
         QStringLiteral("4月24日：") + motherText},
        {"today's, chosen", {2026, 4, 24}, {2026, 4, 24}, QStringLiteral("今天：") + motherText},
        {"today's and the chosen day's",
         {2026, 4, 24},
         {2026, 10, 1},
         QStringLiteral("今天：%1　10月1日：%2").arg(motherText, weddingText)},
        {"another year's",
         {2025, 12, 14},
         {2026, 10, 1},
         QStringLiteral("2026年10月1日：") + weddingText},
        {"neither", {2026, 4, 20}, {2026, 4, 21}, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.noteText(c.today, c.chosen), c.note) << c.name;
}

// A notes database as an earlier version made it: only the memo table.
void writeEarlierDatabase(const QString &path)
{
    // Builds a file holding only the UserCon table, with one memo under the key 20260101 and no
    // YearlyDay table.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE UserCon(conIndex TEXT NOT NULL, data BLOB);"
                           "INSERT INTO UserCon VALUES('20260101', x'6869')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(YearlyDaysUpgrade, ADatabaseOfDaysWithoutTheirSkipRuleGetsItAndStaysReadableByTheOlder)
{
    test::TempHome home;
    QDir().mkpath(home.path(QStringLiteral("Data")));
    // Creates the current schema first. The statements below then replace YearlyDay with a table
    // that has no skip column.
    ASSERT_TRUE(TDM::CreateDatabase(TDM::databasePath(), nullptr));
    const auto exec = [](const char *sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(TDM::databasePath().toUtf8().constData(), &db), SQLITE_OK);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close(db);
    };
    // The table as the version before the skip rule made it, with one of its days.
    exec("DROP TABLE YearlyDay;"
         "CREATE TABLE YearlyDay(id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
         " lunar INTEGER NOT NULL, month INTEGER NOT NULL, day INTEGER NOT NULL,"
         " leap INTEGER NOT NULL DEFAULT 0, firstYear INTEGER NOT NULL DEFAULT 0,"
         " remindDays INTEGER NOT NULL DEFAULT -1, remindMinutes INTEGER NOT NULL DEFAULT 540,"
         " uid TEXT);"
         "INSERT INTO YearlyDay(name, lunar, month, day) VALUES('除夕', 1, 12, 30)");

    // Opening the database adds the skip rule. A row written without one reads back as Backward.
    TDM dm;
    ASSERT_TRUE(dm.OpenDatabase());
    std::vector<YearlyDay> days;
    ASSERT_TRUE(dm.loadYearlyDays(&days));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].skip, YearlyDay::Skip::Backward);
    YearlyDay omitted = skipping(lunarDay(4, 8, true), YearlyDay::Skip::Omit);
    ASSERT_TRUE(dm.saveYearlyDay(&omitted));
    // The older version's own statements still work on the file.
    exec("INSERT INTO YearlyDay(name, lunar, month, day, leap, firstYear, remindDays, "
         "remindMinutes, uid) VALUES('元宵', 1, 1, 15, 0, 0, -1, 540, NULL);"
         "UPDATE YearlyDay SET name = '大年三十' WHERE id = 1");
    // Rows come back in id order here: the renamed first row, the Omit day, then the row inserted
    // last.
    ASSERT_TRUE(dm.loadYearlyDays(&days));
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].name, QStringLiteral("大年三十"));
    EXPECT_EQ(days[0].skip, YearlyDay::Skip::Backward);
    EXPECT_EQ(days[1].skip, YearlyDay::Skip::Omit);
    EXPECT_EQ(days[2].skip, YearlyDay::Skip::Backward);
}

TEST(YearlyDaysUpgrade, AnEarlierDatabaseGetsTheTablesAndKeepsItsMemosAsTheyWere)
{
    test::TempHome home;
    QDir().mkpath(home.path(QStringLiteral("Data")));
    writeEarlierDatabase(TDM::databasePath());

    // A reading connection writes nothing and finds no days.
    {
        // A reading connection creates no tables. `loadYearlyDays` still succeeds and empties the
        // vector, which is pre-filled to prove that. `reminderShown` reports false even though
        // `shown` started true.
        TDM reader;
        ASSERT_TRUE(reader.OpenForReading(nullptr));
        std::vector<YearlyDay> days{gregorianDay(1, 1)};
        ASSERT_TRUE(reader.loadYearlyDays(&days));
        EXPECT_TRUE(days.empty());
        bool shown = true;
        ASSERT_TRUE(reader.reminderShown(1, QDate(2026, 1, 1), &shown));
        EXPECT_FALSE(shown);
    }

    TDM dm;
    // `OpenDatabase` adds the yearly-day tables. The memo saved under 20260101 comes back byte for
    // byte.
    ASSERT_TRUE(dm.OpenDatabase());
    YearlyDay day = gregorianDay(1, 1);
    ASSERT_TRUE(dm.saveYearlyDay(&day));
    QByteArray memo;
    ASSERT_TRUE(dm.loadMemoData(QStringLiteral("20260101"), &memo));
    EXPECT_EQ(memo, QByteArray("hi"));

    // The memo table is exactly what an earlier version reads and writes.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(TDM::databasePath().toUtf8().constData(), &db), SQLITE_OK);
    char *schema = nullptr;
    sqlite3_stmt *s = nullptr;
    // The stored CREATE text of UserCon must be unchanged, and a plain insert naming its two
    // columns must still work.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'UserCon'", -1, &s,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                 "CREATE TABLE UserCon(conIndex TEXT NOT NULL, data BLOB)");
    sqlite3_finalize(s);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO UserCon(conIndex, data) VALUES('20260102', x'00')",
                           nullptr, nullptr, &schema),
              SQLITE_OK);
    sqlite3_free(schema);
    sqlite3_close(db);

    // A copy an earlier version made restores its memos, and the yearly days stay usable.
    const QString earlier = home.path(QStringLiteral("earlier.db"));
    writeEarlierDatabase(earlier);
    // Restoring from a file that holds only UserCon leaves no yearly days. The YearlyDay table can
    // still be written afterwards.
    ASSERT_TRUE(dm.restoreFrom(earlier, nullptr));
    std::vector<YearlyDay> days;
    ASSERT_TRUE(dm.loadYearlyDays(&days));
    EXPECT_TRUE(days.empty());
    YearlyDay again = gregorianDay(2, 29);
    EXPECT_TRUE(dm.saveYearlyDay(&again));
}

} // namespace
