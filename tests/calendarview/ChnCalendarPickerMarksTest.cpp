// What the month shows beyond the day texts: 休/班 badges from the rest-day schedule, the days
// that hold a memo, and today's cell while another day is chosen.
#include "calendarview/ChnCalendarPickerModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tevuna {
namespace {

namespace cal = calendar;

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// "休" / "班" / "-" for every day of the shown month, in day order.
std::string restRow(const ChnCalendarPickerModel &model)
{
    std::string row;
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const TDayCell &c = model.cell(i);
        if (!c.HasDate)
            continue;
        const std::string_view text = cal::RestKindText(c.Rest);
        row += text.empty() ? "-" : std::string(text);
    }
    return row;
}

struct MonthCase {
    const char *name;
    QDateTime shown;
    std::vector<cal::RestDay> added; // the user's lines
    const char *row;                 // one mark a day, from the 1st
};

class RestBadges : public ::testing::TestWithParam<MonthCase>
{};

TEST_P(RestBadges, MarkEveryDayOfTheMonth)
{
    const MonthCase &c = GetParam();
    cal::RestSchedule schedule;
    schedule.setAddedDays(c.added);
    ChnCalendarPickerModel model;
    model.setRestSchedule(&schedule);
    model.setDateTime(c.shown);
    EXPECT_EQ(restRow(model), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Months, RestBadges,
    ::testing::Values(
        // 春节 2026: 15 to 23 February off (two weekends inside), 14 and 28 February worked.
        MonthCase{"February2026", at(2026, 2, 10), {}, "-------------班休休休休休休休休休----班"},
        // 国庆节 with 中秋 2025: 1 to 8 October off, Saturday 11 October worked.
        MonthCase{"October2025", at(2025, 10, 20), {}, "休休休休休休休休--班--------------------"},
        // A make-up Sunday: 28 September 2025.
        MonthCase{"September2025", at(2025, 9, 1), {}, "---------------------------班--"},
        // The user's line overrides a shipped day and adds a year the table does not know.
        MonthCase{"FebruaryWithAnOverride",
                  at(2026, 2, 1),
                  {{20260224, cal::RestKind::Rest, "多休一天"}, {20260214, cal::RestKind::Rest, ""}},
                  "-------------休休休休休休休休休休休---班"},
        MonthCase{"AYearOnlyTheUserKnows",
                  at(2027, 2, 1),
                  {{20270206, cal::RestKind::Work, "春节"}, {20270211, cal::RestKind::Rest, "春节"}},
                  "-----班----休-----------------"}),
    [](const ::testing::TestParamInfo<MonthCase> &info) { return std::string(info.param.name); });

TEST(RestBadges, NoScheduleNoBadgesAndANewScheduleRebuildsTheMonth)
{
    ChnCalendarPickerModel model;
    model.setDateTime(at(2026, 2, 16));
    EXPECT_EQ(restRow(model), std::string(28, '-'));
    const cal::RestSchedule schedule;
    model.setRestSchedule(&schedule);
    EXPECT_EQ(model.cell(model.chosenCell()).Rest, cal::RestKind::Rest);
    EXPECT_EQ(model.cell(model.chosenCell()).RestName, QStringLiteral("春节"));
    model.setRestSchedule(nullptr);
    EXPECT_EQ(model.cell(model.chosenCell()).Rest, cal::RestKind::None);
}

TEST(MemoMarks, OnlyTheShownMonthsDaysAreMarkedAndMarksFollowTheMonth)
{
    ChnCalendarPickerModel model;
    model.setDateTime(at(2026, 2, 10));
    EXPECT_EQ(model.firstShownDay(), QDate(2026, 2, 1));
    EXPECT_EQ(model.lastShownDay(), QDate(2026, 2, 28));
    model.setMemoDates({QDate(2026, 2, 3), QDate(2026, 3, 1), QDate(2026, 1, 31)});
    const auto marked = [&model] {
        QList<int> days;
        for (int i = 1; i <= ChnCalendarPickerModel::kCellCount; ++i) {
            if (model.cell(i).HasMemo)
                days << model.cell(i).Day;
        }
        return days;
    };
    EXPECT_EQ(marked(), QList<int>{3});
    model.setDateTime(at(2026, 3, 5));
    EXPECT_EQ(marked(), QList<int>{1}) << "the set stays; the new month takes its days";
    model.setMemoDates({});
    EXPECT_TRUE(marked().isEmpty()) << "an emptied memo loses its mark";
}

TEST(TodayMark, TodaysCellIsKnownWhileAnotherDayIsChosen)
{
    ChnCalendarPickerModel model;
    model.setToday(QDate(2026, 12, 12));
    EXPECT_EQ(model.todayCell(), 0) << "no month yet";
    model.setDateTime(at(2026, 12, 25));
    // December 2026 starts on a Tuesday: the 1st is cell 3.
    EXPECT_EQ(model.todayCell(), 14);
    EXPECT_EQ(model.cell(14).Day, 12);
    EXPECT_NE(model.chosenCell(), model.todayCell());
    model.setDateTime(at(2027, 1, 12));
    EXPECT_EQ(model.todayCell(), 0) << "today is not in January";
    model.setToday(QDate(2027, 1, 1));
    EXPECT_EQ(model.cell(model.todayCell()).Day, 1);
}

} // namespace
} // namespace tevuna
