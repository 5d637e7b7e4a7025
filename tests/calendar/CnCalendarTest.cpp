/*
 * Unit tests for the calendar engine's public functions, each test calling the free functions of
 * the cal namespace directly with no shared state. They cover Gregorian-or-Julian to lunar
 * conversion and back on edge dates, and the refusal of dates that do not exist, with outputs left
 * untouched. They also cover the day numbering across the ten missing days of 1582 and the absent
 * year 0, the leap-month table and its running count, and the names of lunar days, stem-branch
 * pairs, animals, solar terms and constellations. A final sweep feeds extreme integers to every
 * entry point. Two value-parameterized suites, LunarCase and CycleCase, name their instances
 * through dateName.
 */
#include "calendar/CnCalendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace cal = tevuna::calendar;

namespace {

// One solar date with the lunar date it must convert to; the parameterized suite and the
// reverse-lookup test both use it.
struct LunarCase {
    int y, m, d;
    int lunarYear, lunarMonth;
    bool leap;
    int lunarDay;
};

// Test-instance names may hold only letters, digits and underscores, so a negative year is spelled
// out, e.g. (-721, 1, 1) gives "minus721_1_1".
std::string dateName(int y, int m, int d)
{
    return (y < 0 ? "minus" + std::to_string(-y) : std::to_string(y)) + "_" + std::to_string(m) +
           "_" + std::to_string(d);
}

class GregorianToLunarCase : public testing::TestWithParam<LunarCase>
{};

TEST_P(GregorianToLunarCase, GivesTheLunarDateOfTheCalendar)
{
    const LunarCase &c = GetParam();
    cal::LunarDate l;
    // ASSERT rather than EXPECT, so that a failed conversion stops the test before the unset
    // fields of l are compared.
    ASSERT_TRUE(cal::GregorianToLunar(c.y, c.m, c.d, l));
    EXPECT_EQ(l.year, c.lunarYear);
    EXPECT_EQ(l.month, c.lunarMonth);
    EXPECT_EQ(l.leap, c.leap);
    EXPECT_EQ(l.day, c.lunarDay);
    EXPECT_EQ(cal::LunarDayOf(c.y, c.m, c.d), c.lunarDay);
    // LunarMonthOf folds the leap flag into the sign: 2023-03-22, the first day of leap 二月, must
    // give -2, while an ordinary month stays positive.
    EXPECT_EQ(cal::LunarMonthOf(c.y, c.m, c.d), c.leap ? -c.lunarMonth : c.lunarMonth);
}

// New years, leap months, the ends of the table years and of the engine's range, the old
// correction windows (2025 as the official calendar has it: 三月 has 30 days and ends on
// 04-27), and dates the series computes before 1901.
INSTANTIATE_TEST_SUITE_P(
    EdgeDates, GregorianToLunarCase,
    testing::Values(
        LunarCase{2023, 1, 21, 2022, 12, false, 30}, LunarCase{2023, 1, 22, 2023, 1, false, 1},
        LunarCase{2023, 3, 21, 2023, 2, false, 30}, LunarCase{2023, 3, 22, 2023, 2, true, 1},
        LunarCase{2020, 5, 23, 2020, 4, true, 1}, LunarCase{2020, 6, 21, 2020, 5, false, 1},
        LunarCase{2017, 6, 24, 2017, 6, false, 1}, LunarCase{2017, 7, 23, 2017, 6, true, 1},
        LunarCase{2033, 12, 22, 2033, 11, true, 1}, LunarCase{2034, 1, 20, 2033, 12, false, 1},
        LunarCase{1900, 1, 1, 1899, 12, false, 1}, LunarCase{1900, 1, 31, 1900, 1, false, 1},
        LunarCase{1901, 1, 1, 1900, 11, false, 11}, LunarCase{1984, 2, 2, 1984, 1, false, 1},
        LunarCase{2000, 2, 5, 2000, 1, false, 1}, LunarCase{2024, 2, 9, 2023, 12, false, 30},
        LunarCase{2024, 2, 10, 2024, 1, false, 1}, LunarCase{2008, 8, 8, 2008, 7, false, 8},
        LunarCase{1949, 10, 1, 1949, 8, false, 10}, LunarCase{2100, 12, 31, 2100, 12, false, 1},
        LunarCase{1924, 3, 4, 1924, 1, false, 29}, LunarCase{1924, 3, 5, 1924, 2, false, 1},
        LunarCase{1924, 4, 3, 1924, 2, false, 30}, LunarCase{1924, 4, 4, 1924, 3, false, 1},
        LunarCase{2018, 11, 7, 2018, 9, false, 30}, LunarCase{2018, 11, 8, 2018, 10, false, 1},
        LunarCase{2025, 4, 6, 2025, 3, false, 9}, LunarCase{2025, 4, 7, 2025, 3, false, 10},
        LunarCase{2025, 4, 26, 2025, 3, false, 29}, LunarCase{2025, 4, 27, 2025, 3, false, 30},
        LunarCase{2025, 4, 28, 2025, 4, false, 1}, LunarCase{2025, 5, 26, 2025, 4, false, 29},
        LunarCase{2025, 5, 27, 2025, 5, false, 1}, LunarCase{1583, 1, 1, 1582, 12, false, 8},
        LunarCase{1640, 2, 29, 1640, 1, true, 8}, LunarCase{1640, 3, 1, 1640, 1, true, 9},
        // Recorded dates of the historical calendars (Julian dates before 1582-10-15): 文天祥
        // died on 至元十九年十二月初九; 1400's 正月初一 as recorded; AD 1 in lunar 1 BC; a
        // day of 721 BC in lunar 722 BC; the Julian leap day of 1500.
        LunarCase{1283, 1, 9, 1282, 12, false, 9}, LunarCase{1400, 1, 26, 1400, 1, false, 1},
        LunarCase{1142, 1, 27, 1141, 12, false, 29}, LunarCase{1, 1, 1, -1, 11, false, 18},
        LunarCase{37, 1, 15, 36, 12, false, 10}, LunarCase{-721, 1, 1, -722, 11, false, 26},
        LunarCase{1500, 2, 28, 1500, 1, false, 29}, LunarCase{1500, 2, 29, 1500, 2, false, 1}),
    [](const testing::TestParamInfo<LunarCase> &p) {
        const LunarCase &c = p.param;
        // Gives e.g. "2023_3_22_is_2023_2_1_leap". Every instance needs a distinct name, so two
        // cases with the same solar and lunar date would clash.
        return dateName(c.y, c.m, c.d) + "_is_" + dateName(c.lunarYear, c.lunarMonth, c.lunarDay) +
               (c.leap ? "_leap" : "");
    });

TEST(CnCalendarLunar, LunarToGregorianFindsTheEdgeDatesBack)
{
    // The reverse direction on the hardest cases: a leap month's first day, two 三十 days that end
    // their months, a day inside a leap month of 1640 and a date of 1583.
    for (const LunarCase &c :
         {LunarCase{2023, 3, 22, 2023, 2, true, 1}, LunarCase{2024, 2, 9, 2023, 12, false, 30},
          LunarCase{2025, 4, 27, 2025, 3, false, 30}, LunarCase{1640, 3, 1, 1640, 1, true, 9},
          LunarCase{1583, 1, 1, 1582, 12, false, 8}}) {
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(cal::LunarToGregorian(c.lunarYear, c.lunarMonth, c.lunarDay, c.leap, y, m, d))
            << c.y << "-" << c.m << "-" << c.d;
        // Comparing whole vectors prints all three parts of both dates when they differ.
        EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({c.y, c.m, c.d}));
    }
}

// Every lunar year of the engine has its 正月初一, and it reads back as the same date.
TEST(CnCalendarLunar, EveryYearHasANewYearThatReadsBack)
{
    // Failing years are collected rather than asserted one by one, so a single report lists all of
    // them.
    std::set<int> missing;
    for (int year = cal::kMinYear; year <= cal::kMaxYear; ++year) {
        int y = 0, m = 0, d = 0;
        cal::LunarDate l;
        // There is no year 0: the count goes from -1 straight to 1.
        if (year == 0)
            continue;
        // A year counts as missing if its 正月初一 cannot be converted, or if it reads back as any
        // other lunar date.
        if (!cal::LunarToGregorian(year, 1, 1, false, y, m, d) ||
            !cal::GregorianToLunar(y, m, d, l) || l.year != year || l.month != 1 || l.leap ||
            l.day != 1)
            missing.insert(year);
    }
    EXPECT_EQ(missing, std::set<int>{});
}

TEST(CnCalendarLunar, RefusesWhatDoesNotExist)
{
    // A sentinel output: after each refused call, the year and the leap flag must still hold the
    // values set here.
    const cal::LunarDate untouched{7, 7, 7, true};
    // Out of range (2501, -850, the int extremes), impossible months and days, Feb 29 in common
    // years (1900 is not leap under the Gregorian rule), and a negative day.
    for (const auto &[y, m, d] : std::vector<std::tuple<int, int, int>>{{2501, 1, 1},
                                                                        {-850, 12, 31},
                                                                        {INT_MIN, 1, 1},
                                                                        {INT_MAX, 12, 31},
                                                                        {2024, 0, 1},
                                                                        {2024, 13, 1},
                                                                        {2024, 1, 0},
                                                                        {2024, 1, 32},
                                                                        {2023, 2, 29},
                                                                        {1900, 2, 29},
                                                                        {2024, 6, -5}}) {
        cal::LunarDate l = untouched;
        EXPECT_FALSE(cal::GregorianToLunar(y, m, d, l)) << y << "-" << m << "-" << d;
        EXPECT_EQ(l.year, 7);
        EXPECT_TRUE(l.leap);
    }
    struct Lunar {
        int year, month, day;
        bool leap;
    };
    // Lunar dates that do not exist: a leap flag in a year without a leap month, the wrong leap
    // month, day 30 of a 29-day month, month or day out of range, and a date that would fall after
    // the engine's end.
    for (const Lunar &l :
         {Lunar{2024, 5, 1, true}, // 2024 has no leap month
          Lunar{2023, 3, 1, true}, // 2023's leap month follows 2, not 3
          Lunar{2023, 2, 30, true}, Lunar{2024, 1, 30, false}, Lunar{2024, 0, 1, false},
          Lunar{2024, 13, 1, false}, Lunar{2024, 1, 0, false}, Lunar{2024, 1, 31, false},
          Lunar{2500, 12, 1, false}, // would be in 2501
          Lunar{2501, 1, 1, false}, Lunar{-851, 1, 1, false}, Lunar{INT_MAX, 1, 1, false},
          Lunar{INT_MIN, 1, 1, false}, Lunar{1000, 1, 1, true}}) {
        // -7 marks untouched output; only y is checked after each refused call.
        int y = -7, m = -7, d = -7;
        EXPECT_FALSE(cal::LunarToGregorian(l.year, l.month, l.day, l.leap, y, m, d))
            << l.year << "/" << l.month << "/" << l.day << (l.leap ? " leap" : "");
        EXPECT_EQ(y, -7);
    }
}

TEST(CnCalendarLunar, MissingDaysOfOctober1582HaveNoLunarDay)
{
    // 1582-10-05 to 10-14 were skipped by the Gregorian reform. Conversion still succeeds but
    // reports day -1, which has no name, and CalendarKindOf gives 0. The days on either side give
    // 1 (Julian) and 2 (Gregorian).
    for (int d = 5; d <= 14; ++d) {
        cal::LunarDate l;
        ASSERT_TRUE(cal::GregorianToLunar(1582, 10, d, l));
        EXPECT_EQ(l.day, -1);
        EXPECT_EQ(cal::LunarDayName(l.day), "");
        EXPECT_EQ(cal::CalendarKindOf(1582, 10, d), 0);
    }
    EXPECT_EQ(cal::CalendarKindOf(1582, 10, 4), 1);
    EXPECT_EQ(cal::CalendarKindOf(1582, 10, 15), 2);
}

TEST(CnCalendarDates, DayNumbersOfKnownDays)
{
    // Day numbers: 1582-10-04 and 10-15 are consecutive (577735, 577736), and a missing day gives
    // 0. 0001-01-01 is -1, and the day before it, in 1 BC, is -2.
    EXPECT_EQ(cal::DayNumber(2000, 1, 1), 730120);
    EXPECT_EQ(cal::DayNumber(1582, 10, 4), 577735);
    EXPECT_EQ(cal::DayNumber(1582, 10, 15), 577736);
    EXPECT_EQ(cal::DayNumber(1582, 10, 10), 0);
    EXPECT_EQ(cal::DayNumber(1, 1, 1), -1);
    EXPECT_EQ(cal::DayNumber(-849, 1, 21), -310079);
    EXPECT_EQ(cal::DayNumber(-1, 12, 31), -2); // the day before 0001-01-01
    // Day 0 of a month stands for the last day of the month before.
    EXPECT_EQ(cal::DayNumber(2024, 3, 0), cal::DayNumber(2024, 2, 29));
    // Julian leap rule through 1582, Gregorian after, so 1500 is leap and 1700 is not. Without a
    // year 0, 1 BC (-1) is leap and 4 BC (-4) is not.
    EXPECT_TRUE(cal::IsLeapYearEx(1500)); // Julian rule before 1583
    EXPECT_FALSE(cal::IsLeapYearEx(1700));
    EXPECT_TRUE(cal::IsLeapYearEx(-1));
    EXPECT_FALSE(cal::IsLeapYearEx(-4));
    // A month outside 1..12 has 0 days.
    EXPECT_EQ(cal::DaysInMonthEx(2024, 0), 0);
    EXPECT_EQ(cal::DaysInMonthEx(2024, 13), 0);
}

// Day by day over every year of the engine, across 1 BC to AD 1 and the ten missing days.
TEST(CnCalendarDates, DateOfDayNumberInvertsDayNumber)
{
    // Walks y/m/d forward by hand alongside n, checking DayNumber and DateOfDayNumber against each
    // other on every day, two years past the engine's end.
    int y = cal::kMinYear, m = 1, d = 1;
    for (int n = cal::DayNumber(y, m, d); n <= cal::DayNumber(2501, 12, 31); ++n) {
        int gy = 0, gm = 0, gd = 0;
        ASSERT_TRUE(cal::DateOfDayNumber(n, gy, gm, gd));
        ASSERT_EQ(std::vector<int>({gy, gm, gd}), std::vector<int>({y, m, d})) << n;
        ASSERT_EQ(cal::DayNumber(y, m, d), n);
        if (++d > cal::DaysInMonthEx(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                // Year -1 is followed by year 1.
                y = y == -1 ? 1 : y + 1;
            }
        }
        // After the step from 10-04 to 10-05, the date jumps to 10-15, so the walk skips exactly
        // the ten missing days.
        if (y == 1582 && m == 10 && d == 5)
            d = 15;
    }
    int gy = 0, gm = 0, gd = 0;
    // The day before the first supported day is refused, while INT_MAX is expected to succeed.
    EXPECT_FALSE(cal::DateOfDayNumber(cal::DayNumber(cal::kMinYear, 1, 1) - 1, gy, gm, gd));
    EXPECT_TRUE(cal::DateOfDayNumber(INT_MAX, gy, gm, gd));
}

TEST(CnCalendarDates, CompareDatesAndLunarDates)
{
    // The comparison gives -1, 0 or 1, like a three-way compare.
    EXPECT_EQ(cal::CompareDates(2024, 1, 2, 2024, 1, 1), 1);
    EXPECT_EQ(cal::CompareDates(2024, 1, 1, 2024, 1, 1), 0);
    EXPECT_EQ(cal::CompareDates(2023, 12, 31, 2024, 1, 1), -1);
    // The ordinary month comes before the leap month of the same number, whatever the day.
    EXPECT_EQ(cal::CompareLunarDates(2023, 2, 30, false, 2023, 2, 1, true), -1);
    // Leap 二月 sorts after ordinary 二月 and before ordinary 三月.
    EXPECT_EQ(cal::CompareLunarDates(2023, 3, 1, false, 2023, 2, 29, true), 1);
    EXPECT_EQ(cal::CompareLunarDates(2023, 2, 1, true, 2023, 2, 1, true), 0);
}

TEST(CnCalendarDates, LeapMonthTableAndCount)
{
    // LeapMonthOf gives the leap month's number, 0 for a year with none, and -1 outside the
    // engine's years (-850, 0, 2501).
    EXPECT_EQ(cal::LeapMonthOf(2023), 2);
    EXPECT_EQ(cal::LeapMonthOf(2033), 11);
    EXPECT_EQ(cal::LeapMonthOf(2024), 0);
    EXPECT_EQ(cal::LeapMonthOf(1640), 1);
    EXPECT_EQ(cal::LeapMonthOf(8), 1);   // a year that ends with 十一月 (the renaming of 9)
    EXPECT_EQ(cal::LeapMonthOf(237), 0); // a year without 三月 (the renaming of 237)
    EXPECT_EQ(cal::LeapMonthOf(-849), 8);
    EXPECT_EQ(cal::LeapMonthOf(-850), -1);
    EXPECT_EQ(cal::LeapMonthOf(0), -1);
    EXPECT_EQ(cal::LeapMonthOf(2501), -1);
    // The count runs over the years, one for each year that has a leap month.
    for (int y = cal::kMinYear + 1; y <= cal::kMaxYear; ++y) {
        if (y == 0 || y == 1)
            continue;
        ASSERT_EQ(cal::LeapMonthCount(y) - cal::LeapMonthCount(y - 1), cal::LeapMonthOf(y) > 0)
            << y;
    }
    EXPECT_EQ(cal::LeapMonthCount(-849), 1);
    // Year 0 adds nothing to the count.
    EXPECT_EQ(cal::LeapMonthCount(0), cal::LeapMonthCount(-1));
    // The years 1901-2100 hold 73 leap months.
    EXPECT_EQ(cal::LeapMonthCount(2100) - cal::LeapMonthCount(1900), 73);
}

TEST(CnCalendarNames, LunarDayNames)
{
    // 初 prefixes days 1-10, 十 forms 11-19, 二十 is 20, 廿 prefixes 21-29, then 三十. Any day outside
    // 1..30 gets an empty name.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "初一"},  {9, "初九"},  {10, "初十"}, {11, "十一"}, {19, "十九"}, {20, "二十"},
        {21, "廿一"}, {29, "廿九"}, {30, "三十"}, {0, ""},      {31, ""},     {INT_MIN, ""}};
    for (const auto &[day, name] : cases)
        EXPECT_EQ(cal::LunarDayName(day), name) << day;
}

// An empty string means that part of the date is not checked.
struct CycleCase {
    int y, m, d;
    const char *year, *month, *day;
};

class CyclicNamesCase : public testing::TestWithParam<CycleCase>
{};

// The year changes at 立春 (2024-02-03 is still 癸卯, 02-04 is 甲辰), and the month changes on each jie
// term, such as 小寒 on 2024-01-06 and 惊蛰 on 03-05. The day counts on without a break.
TEST_P(CyclicNamesCase, YearFromSpringMonthFromTheJieTermsDayByCount)
{
    const CycleCase &c = GetParam();
    // Tests for a non-empty C string.
    if (*c.year) {
        EXPECT_EQ(cal::GanZhiName(cal::YearGanZhiOfDate(c.y, c.m, c.d)), c.year);
    }
    if (*c.month) {
        EXPECT_EQ(cal::GanZhiName(cal::MonthGanZhi(c.y, c.m, c.d)), c.month);
    }
    if (*c.day) {
        EXPECT_EQ(cal::GanZhiName(cal::DayGanZhi(c.y, c.m, c.d)), c.day);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EdgeDates, CyclicNamesCase,
    testing::Values(CycleCase{2024, 2, 3, "癸卯", "乙丑", ""},
                    CycleCase{2024, 2, 4, "甲辰", "丙寅", ""},
                    CycleCase{2024, 1, 5, "癸卯", "甲子", ""},
                    CycleCase{2024, 1, 6, "", "乙丑", ""}, CycleCase{2023, 1, 5, "", "癸丑", ""},
                    CycleCase{2024, 3, 4, "", "丙寅", ""}, CycleCase{2024, 3, 5, "", "丁卯", ""},
                    CycleCase{2024, 12, 6, "", "丙子", ""},
                    CycleCase{2000, 1, 1, "己卯", "丙子", "戊午"},
                    CycleCase{1949, 10, 1, "", "", "甲子"}, CycleCase{2024, 2, 10, "", "", "甲辰"},
                    // 2083-02-03 is 立春 in the official calendar; the closed formula says 02-04.
                    CycleCase{2083, 2, 3, "癸卯", "甲寅", ""},
                    // The day before year 1 is in year -1 (庚申): there is no year 0.
                    CycleCase{1, 1, 1, "庚申", "", "丁丑"}, CycleCase{-1, 12, 31, "", "", "丙子"}),
    [](const testing::TestParamInfo<CycleCase> &p) {
        // Names come from the solar date alone, so each date may appear only once in this suite.
        return dateName(p.param.y, p.param.m, p.param.d);
    });

TEST(CnCalendarNames, YearCyclesAnimalsAndStemBranchPairs)
{
    // The cycle repeats every 60 years (1984 and 2044 are both 甲子). Year 1 (辛酉) directly follows
    // year -1 (庚申).
    EXPECT_EQ(cal::GanZhiName(cal::YearGanZhi(1984)), "甲子");
    EXPECT_EQ(cal::GanZhiName(cal::YearGanZhi(2044)), "甲子");
    EXPECT_EQ(cal::GanZhiName(cal::YearGanZhi(2000)), "庚辰");
    EXPECT_EQ(cal::GanZhiName(cal::YearGanZhi(2024)), "甲辰");
    EXPECT_EQ(cal::GanZhiName(cal::YearGanZhi(1)), "辛酉");
    EXPECT_EQ(cal::GanZhiName(cal::YearGanZhi(-1)), "庚申");
    // Cycle indices run 0..59, and anything else has an empty name.
    EXPECT_EQ(cal::GanZhiName(0), "甲子");
    EXPECT_EQ(cal::GanZhiName(59), "癸亥");
    EXPECT_EQ(cal::GanZhiName(60), "");
    EXPECT_EQ(cal::GanZhiName(-1), "");
    // GanZhiOf finds n in 0..59 with n%10 equal to the stem and n%12 equal to the branch. For (9,
    // 11), 59%10 is 9 and 59%12 is 11, giving 59. A stem and branch of different parity have no
    // such n.
    EXPECT_EQ(cal::GanZhiOf(0, 1), -1); // stems and branches of different parity never meet
    EXPECT_EQ(cal::GanZhiOf(0, 10), 10);
    EXPECT_EQ(cal::GanZhiOf(9, 11), 59);
    EXPECT_EQ(cal::GanZhiOf(10, 0), -1);
    EXPECT_EQ(cal::GanZhiOf(0, -1), -1);
    EXPECT_EQ(cal::AnimalName(cal::AnimalOfYear(2024)), "龙");
    EXPECT_EQ(cal::AnimalName(cal::AnimalOfYear(2023)), "兔");
    EXPECT_EQ(cal::AnimalName(cal::AnimalOfYear(-1)), "猴");
    // An animal index of 12 is out of range and has no name.
    EXPECT_EQ(cal::AnimalName(12), "");
}

TEST(CnCalendarTerms, TermsOf2024)
{
    // 2024's terms as month*100+day, in the order of SolarTermDate's index 0..23, starting from
    // 小寒.
    const std::vector<std::pair<const char *, int>> terms = {
        {"小寒", 106},  {"大寒", 120},  {"立春", 204},  {"雨水", 219},  {"惊蛰", 305},
        {"春分", 320},  {"清明", 404},  {"谷雨", 419},  {"立夏", 505},  {"小满", 520},
        {"芒种", 605},  {"夏至", 621},  {"小暑", 706},  {"大暑", 722},  {"立秋", 807},
        {"处暑", 822},  {"白露", 907},  {"秋分", 922},  {"寒露", 1008}, {"霜降", 1023},
        {"立冬", 1107}, {"小雪", 1122}, {"大雪", 1206}, {"冬至", 1221}};
    for (int b = 0; b < 24; ++b) {
        int m = 0, d = 0;
        ASSERT_TRUE(cal::SolarTermDate(2024, b, m, d));
        EXPECT_EQ(m * 100 + d, terms[static_cast<std::size_t>(b)].second) << b;
        EXPECT_EQ(cal::SolarTermOfDate(2024, m, d), terms[static_cast<std::size_t>(b)].first);
    }
    // A day that is not a term day has an empty name.
    EXPECT_EQ(cal::SolarTermOfDate(2024, 2, 5), "");
    int m = 0, d = 0;
    // SolarTermDate numbers the terms from 0, so 24 and -1 are refused.
    EXPECT_FALSE(cal::SolarTermDate(2024, 24, m, d));
    EXPECT_FALSE(cal::SolarTermDate(2024, -1, m, d));
    // SolarTermDayOfYear numbers the terms from 1 and gives a fractional day of the year. Term 3,
    // 立春, at 35.68 is day 35, Feb 4, matching the table above.
    EXPECT_NEAR(cal::SolarTermDayOfYear(2024, 1), 6.2, 0.1);
    EXPECT_NEAR(cal::SolarTermDayOfYear(2024, 3), 35.68, 0.05);
}

TEST(CnCalendarTerms, FormulaGivesTermsInTheirMonthsBeforeTheTables)
{
    // Outside the table years the formula names the terms of each month (in Julian years
    // they drift towards the months' ends, and a few slip out of the month looked at).
    for (int year : {-849, -1, 1, 800, 1583, 1900}) {
        // Collects the distinct term names found over the whole year. At least 22 of the 24 must
        // appear, allowing for the few that slip out of their month.
        std::set<std::string> names;
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= cal::DaysInMonthEx(year, m); ++d)
                if (const std::string t = cal::SolarTermOfDate(year, m, d); !t.empty())
                    names.insert(t);
        EXPECT_GE(names.size(), 22u) << year;
    }
    int m = 0, d = 0;
    // Index 2 (立春) of 1900, a formula year, falls on 02-04.
    ASSERT_TRUE(cal::SolarTermDate(1900, 2, m, d));
    EXPECT_EQ(m * 100 + d, 204);
}

TEST(CnCalendarNames, Constellations)
{
    // Each sign's boundary pair, such as 1-19 摩羯 and 1-20 宝瓶, and the year-end wrap back to 摩羯.
    const std::vector<std::tuple<int, int, const char *>> cases = {
        {1, 19, "摩羯"},  {1, 20, "宝瓶"},  {2, 18, "宝瓶"}, {2, 19, "双鱼"},
        {3, 21, "白羊"},  {6, 21, "双子"},  {6, 22, "巨蟹"}, {9, 23, "天秤"},
        {12, 21, "射手"}, {12, 22, "摩羯"}, {12, 31, "摩羯"}};
    for (const auto &[m, d, name] : cases)
        EXPECT_EQ(cal::ConstellationName(cal::ConstellationOf(m, d)), name) << m << "-" << d;
    // A constellation index of 12 is out of range and has no name.
    EXPECT_EQ(cal::ConstellationName(12), "");
}

TEST(CnCalendarRobustness, AnyIntegerDateGivesAnAnswerWithoutFault)
{
    // Under the sanitizers an overflow or an out-of-bounds read here ends the test.
    const std::vector<int> values = {
        INT_MIN, -1000000, -851, -850, -849, -1,   0,    1,    2,    12,   13,      29,     30,
        31,      32,       1582, 1900, 1901, 2100, 2101, 2500, 2501, 9999, 1000000, INT_MAX};
    // A cross product of 25 years, 25 months and 8 days. Every result is discarded: the test
    // passes as long as no call faults.
    for (int y : values) {
        for (int m : values) {
            for (int d : {INT_MIN, -1, 0, 1, 15, 31, 32, INT_MAX}) {
                cal::LunarDate l;
                (void)cal::GregorianToLunar(y, m, d, l);
                (void)cal::DayNumber(y, m, d);
                (void)cal::DayOfYearEx(y, m, d);
                (void)cal::CalendarKindOf(y, m, d);
                (void)cal::GanZhiName(cal::YearGanZhiOfDate(y, m, d));
                (void)cal::GanZhiName(cal::MonthGanZhi(y, m, d));
                (void)cal::GanZhiName(cal::DayGanZhi(y, m, d));
                (void)cal::SolarTermOfDate(y, m, d);
                (void)cal::ConstellationName(cal::ConstellationOf(m, d));
                (void)cal::LunarDayOf(y, m, d);
                (void)cal::LunarMonthOf(y, m, d);
            }
            // SolarTermDate receives m as its term index here, so out-of-range indices are
            // exercised too.
            int gy = 0, gm = 0, gd = 0;
            (void)cal::LunarToGregorian(y, m, 1, false, gy, gm, gd);
            (void)cal::LunarToGregorian(y, m, 1, true, gy, gm, gd);
            (void)cal::SolarTermDate(y, m, gm, gd);
        }
        (void)cal::LeapMonthOf(y);
        (void)cal::LeapMonthCount(y);
        (void)cal::AnimalName(cal::AnimalOfYear(y));
        (void)cal::GanZhiName(cal::YearGanZhi(y));
        (void)cal::LunarDayName(y);
    }
}

} // namespace
