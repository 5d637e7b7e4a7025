/*
 * Checks the rest-day schedule end to end: the shipped table's order, date validity, name indices
 * and make-up weekdays; lookups through RestSchedule against fixed dates; user-added days that
 * replace shipped ones; the last known year; and the 休/班 texts. Keys are yyyymmdd integers, split
 * back with /10000, /100 % 100 and % 100.
 */
#include "calendar/RestDays.h"
#include "calendar/CnCalendar.h"
#include "calendar/RestDaysData.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace cal = tevuna::calendar;

namespace {

// 0 Sunday .. 6 Saturday, by the engine's day numbers (0001-01-01 was a Monday).
int weekday(int key)
{
    // The key is split into year, month and day, so 20240210 gives 2024, 2 and 10.
    const int n = cal::DayNumber(key / 10000, key / 100 % 100, key % 100);
    return n % 7;
}

TEST(RestDays, ShippedTableIsSortedValidAndCoversEveryYear)
{
    const auto days = cal::restdata::days();
    ASSERT_FALSE(days.empty());
    std::map<int, std::set<std::string>> restNamesByYear;
    int previous = 0;
    for (const cal::restdata::ShippedDay &d : days) {
        // previous starts at 0, so the first key only has to be positive; the strict comparison
        // rejects duplicate days as well as disorder.
        EXPECT_LT(previous, d.key) << "sorted, one entry a day";
        previous = d.key;
        const int y = d.key / 10000, m = d.key / 100 % 100, dd = d.key % 100;
        EXPECT_TRUE(m >= 1 && m <= 12 && dd >= 1 && dd <= cal::DaysInMonthEx(y, m)) << d.key;
        // The name is an index into names(); asserting here stops the test before it is used as an
        // index below.
        ASSERT_LT(d.name, cal::restdata::names().size());
        if (d.kind == cal::RestKind::Work) {
            // A make-up workday moves a weekend day: it is always a Saturday or a Sunday.
            const int w = weekday(d.key);
            EXPECT_TRUE(w == 0 || w == 6) << d.key << " is a weekday";
        }
        if (d.kind == cal::RestKind::Rest)
            restNamesByYear[y].insert(std::string(cal::restdata::names()[d.name]));
    }
    // Using operator[] gives a year with no Rest entries an empty set, so that year fails the
    // check rather than being skipped.
    for (int y = cal::kRestTableFirstYear; y <= cal::RestTableLastYear(); ++y) {
        EXPECT_TRUE(restNamesByYear[y].count("春节")) << y;
        EXPECT_TRUE(restNamesByYear[y].count("国庆节")) << y;
    }
    // The parameterised cases below look up days in 2026, so the table must reach that year.
    EXPECT_GE(cal::RestTableLastYear(), 2026);
}

struct RestCase {
    const char *what;
    int y, m, d;
    cal::RestKind kind;
    const char *name;
};

class RestDayOf : public testing::TestWithParam<RestCase>
{};

TEST_P(RestDayOf, ShippedSchedule)
{
    const RestCase &c = GetParam();
    const cal::RestSchedule schedule;
    // find and kindOf take the same day by key and by year, month and day; both must agree with
    // the case.
    const cal::RestSchedule::Found found = schedule.find(cal::RestDayKey(c.y, c.m, c.d));
    EXPECT_EQ(found.kind, c.kind) << c.what;
    EXPECT_EQ(std::string(found.name), c.name) << c.what;
    EXPECT_EQ(schedule.kindOf(c.y, c.m, c.d), c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Days, RestDayOf,
    testing::Values(
        RestCase{"the first day of 春节 2024, a Saturday", 2024, 2, 10, cal::RestKind::Rest,
                 "春节"},
        RestCase{"the make-up Sunday before it", 2024, 2, 4, cal::RestKind::Work, "春节"},
        RestCase{"除夕 2024 was an ordinary Friday", 2024, 2, 9, cal::RestKind::None, ""},
        RestCase{"a weekend joined to 端午 2024", 2024, 6, 8, cal::RestKind::Rest, "端午"},
        RestCase{"the 2007 schedule's workday in 2006", 2006, 12, 30, cal::RestKind::Work, "元旦"},
        RestCase{"the 2020 extension of 春节", 2020, 2, 2, cal::RestKind::Rest, "春节"},
        RestCase{"the 2015 victory day", 2015, 9, 3, cal::RestKind::Rest, "抗战胜利纪念日"},
        RestCase{"国庆节 2025 with 中秋", 2025, 10, 8, cal::RestKind::Rest, "国庆节"},
        RestCase{"the make-up Saturday after 春节 2026", 2026, 2, 28, cal::RestKind::Work, "春节"},
        RestCase{"an ordinary weekend", 2026, 3, 7, cal::RestKind::None, ""},
        RestCase{"before the table", 2006, 10, 1, cal::RestKind::None, ""}),
    [](const testing::TestParamInfo<RestCase> &param) {
        // Each case's date is distinct, so every test name is unique, for example Date20240210.
        return "Date" +
               std::to_string(cal::RestDayKey(param.param.y, param.param.m, param.param.d));
    });

TEST(RestSchedule, AddedDaysWinAndTheLaterOfTwoWins)
{
    cal::RestSchedule schedule;
    // 2027-02-06 appears twice and the later Work line must win. A None line is expected to change
    // nothing.
    schedule.setAddedDays({
        {cal::RestDayKey(2027, 2, 6), cal::RestKind::Rest, "春节"},
        {cal::RestDayKey(2026, 2, 14), cal::RestKind::Rest, "改"},  // shipped: 班
        {cal::RestDayKey(2027, 2, 6), cal::RestKind::Work, "春节"}, // the later line
        {cal::RestDayKey(2026, 3, 7), cal::RestKind::None, "ignored"},
    });
    EXPECT_EQ(schedule.kindOf(2027, 2, 6), cal::RestKind::Work);
    const cal::RestSchedule::Found changed = schedule.find(cal::RestDayKey(2026, 2, 14));
    EXPECT_EQ(changed.kind, cal::RestKind::Rest);
    EXPECT_EQ(std::string(changed.name), "改");
    EXPECT_EQ(schedule.kindOf(2026, 3, 7), cal::RestKind::None);
    EXPECT_EQ(schedule.kindOf(2026, 2, 15), cal::RestKind::Rest) << "shipped days stay";

    // Setting an empty list drops every earlier added day, so the shipped 班 on 2026-02-14 is back.
    schedule.setAddedDays({});
    EXPECT_EQ(schedule.kindOf(2026, 2, 14), cal::RestKind::Work) << "replaced, not merged";
}

TEST(RestSchedule, TheLastKnownYearIsTheTablesOrALaterAddedOne)
{
    cal::RestSchedule schedule;
    EXPECT_EQ(schedule.lastKnownYear(), cal::RestTableLastYear());
    // An added year before the table's last year does not lower it.
    schedule.setAddedDays({{20080101, cal::RestKind::Rest, "元旦"}});
    EXPECT_EQ(schedule.lastKnownYear(), cal::RestTableLastYear());
    // The 2028 line comes first, yet the result is still 2028, so the order of the lines does not
    // matter.
    schedule.setAddedDays(
        {{20280101, cal::RestKind::Rest, "元旦"}, {20270211, cal::RestKind::Rest, "春节"}});
    EXPECT_EQ(schedule.lastKnownYear(), 2028);
    schedule.setAddedDays({{20290101, cal::RestKind::None, ""}});
    EXPECT_EQ(schedule.lastKnownYear(), cal::RestTableLastYear())
        << "a day of no kind tells nothing";
}

TEST(RestSchedule, KindTexts)
{
    // Only Rest and Work have a text. None gives an empty one.
    EXPECT_EQ(cal::RestKindText(cal::RestKind::Rest), "休");
    EXPECT_EQ(cal::RestKindText(cal::RestKind::Work), "班");
    EXPECT_TRUE(cal::RestKindText(cal::RestKind::None).empty());
}

} // namespace
