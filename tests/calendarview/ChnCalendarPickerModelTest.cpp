// The month model and drawing arithmetic, without a screen.
#include "calendarview/ChnCalendarPickerModel.h"
#include "calendar/CnCalendar.h"
#include "calendarview/ChnCalendarPickerPaint.h"
#include "support/TestSupport.h"

#include <QCalendar>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace tevuna {
namespace {

// The red of weekend day numbers and of a lunar month's first day.
const QColor kRed(0xD5, 0x00, 0x00);

// Builds a moment from proleptic Gregorian labels, at midnight unless a time is given, so the
// tests can compare it with the dates the model and the steps return.
QDateTime at(int y, int m, int d, QTime time = QTime(0, 0))
{
    return QDateTime(QDate(y, m, d), time);
}

// A day before 1582-10-15 by its Julian labels.
QDate julian(int y, int m, int d)
{
    // QDate keeps only the day itself, so a Julian date compares equal to the Gregorian date of
    // the same day. For example, julian(1582, 10, 4) equals QDate(1582, 10, 14).
    return QDate(y, m, d, QCalendar(QCalendar::System::Julian));
}

// The Julian counterpart of at(), used wherever a case names a day by Julian labels.
QDateTime julianAt(int y, int m, int d, QTime time = QTime(0, 0))
{
    return QDateTime(julian(y, m, d), time);
}

// --- the calendar the control labels days in ------------------------------------------------

struct LabelCase {
    const char *name;
    // Year, month and day as the control labels them: Julian before 15 October 1582, Gregorian
    // from then on. Year -1 is 1 BC, because there is no year 0.
    CalendarDate labels;
    QDate day; // by its proleptic Gregorian labels; invalid where the labels name no day
};

class Labels : public ::testing::TestWithParam<LabelCase>
{};

TEST_P(Labels, NameTheRealDayAndBack)
{
    const LabelCase &c = GetParam();
    // fromCalendarDate turns labels into a day and returns an invalid QDate where the labels name
    // none. The round trip back through toCalendarDate is checked only for days that exist, since
    // an invalid day has no labels to give back.
    const QDate day = fromCalendarDate(c.labels.year, c.labels.month, c.labels.day);
    EXPECT_EQ(day, c.day);
    if (c.day.isValid()) {
        EXPECT_EQ(toCalendarDate(c.day), c.labels);
    }
}

// Julian 4 October 1582 is Gregorian 14 October, ten days apart. Julian 1 January of year 1 is
// Gregorian 30 December 1 BC, two days apart. The labels 5 to 14 October 1582, year 0, 30 February
// and Gregorian 29 February 1700 name no day, so they must come back invalid.
INSTANTIATE_TEST_SUITE_P(
    Days, Labels,
    ::testing::Values(LabelCase{"TheLastJulianDay", {1582, 10, 4}, QDate(1582, 10, 14)},
                      LabelCase{"TheFirstGregorianDay", {1582, 10, 15}, QDate(1582, 10, 15)},
                      LabelCase{"AJulianLeapDay", {1500, 2, 29}, QDate(1500, 3, 10)},
                      LabelCase{"JulianNewYearOfYear1", {1, 1, 1}, QDate(-1, 12, 30)},
                      LabelCase{"TheLastDayOf1BC", {-1, 12, 31}, QDate(-1, 12, 29)},
                      LabelCase{"AGregorianLeapDay", {2024, 2, 29}, QDate(2024, 2, 29)},
                      LabelCase{"TheFirstMissingDay", {1582, 10, 5}, QDate()},
                      LabelCase{"TheLastMissingDay", {1582, 10, 14}, QDate()},
                      LabelCase{"NoYear0", {0, 1, 1}, QDate()},
                      LabelCase{"NoFebruary30", {1500, 2, 30}, QDate()},
                      LabelCase{"No29February1700", {1700, 2, 29}, QDate()}),
    [](const ::testing::TestParamInfo<LabelCase> &p) { return std::string(p.param.name); });

TEST(Labels, MonthLengthsCountTheDaysThatExist)
{
    EXPECT_EQ(daysInCalendarMonth(1500, 2), 29);
    // October 1582 loses the labels 5 to 14, so it has 31 - 10 = 21 days.
    EXPECT_EQ(daysInCalendarMonth(1582, 10), 21);
    EXPECT_EQ(daysInCalendarMonth(1582, 12), 31);
    // 1700 is counted in the Gregorian calendar and is not a leap year there. 1500 is counted in
    // the Julian calendar, where every fourth year is a leap year.
    EXPECT_EQ(daysInCalendarMonth(1700, 2), 28);
    EXPECT_EQ(daysInCalendarMonth(-1, 2), 29); // 1 BC is a Julian leap year
    EXPECT_EQ(daysInCalendarMonth(-1, 12), 31);
    // Agrees with the engine everywhere but October 1582.
    for (int y : {-849, -5, -2, 4, 100, 1300, 1582, 1600, 1900, 2000, 2100}) {
        for (int m = 1; m <= 12; ++m) {
            if (y != 1582 || m != 10) {
                // The engine's DaysInMonthEx is the reference for every other month in the list,
                // BC years included. Only the gap month is left out.
                EXPECT_EQ(daysInCalendarMonth(y, m), calendar::DaysInMonthEx(y, m))
                    << y << "-" << m;
            }
        }
    }
}

// A fresh model holds an invalid date-time, so any valid date in range must count as a change. The
// EXPECT catches dates the model refuses.
ChnCalendarPickerModel modelOn(const QDateTime &when)
{
    ChnCalendarPickerModel m;
    EXPECT_TRUE(m.setDateTime(when));
    return m;
}

// --- the cells of a month -------------------------------------------------------------------

struct MonthCase {
    const char *name;
    QDate date;
    // The cells are numbered from 1, seven to a row, with Sunday in column 1. So the first cell is
    // the weekday of the 1st plus one: Friday gives 6.
    int firstCell;       // the cell of day 1
    int days;            // the label of the last day
    // Zero in both fields means the month has no gap. The loop's day + 1 can never equal 0, so no
    // jump happens.
    int missingFrom = 0; // labels that the month skips
    int missingTo = 0;
};

class MonthCells : public ::testing::TestWithParam<MonthCase>
{};

// Days follow each other in the cells without a gap, so each column is the day's weekday
// also where the labels jump.
TEST_P(MonthCells, HoldTheMonthsDaysAndOnlyThose)
{
    const MonthCase &c = GetParam();
    const ChnCalendarPickerModel m = modelOn(QDateTime(c.date, QTime(0, 0)));
    // Maps a day label to its cell and pulls every label after the gap back by the gap's length.
    // For October 1582 (first cell 2, gap 5..14), day 4 is in cell 5, and day 15 is in cell 2 + 15
    // - 1 - 10 = 6, the very next cell.
    const auto cellOf = [&c](int day) {
        const int skipped =
            c.missingTo > 0 && day > c.missingTo ? c.missingTo - c.missingFrom + 1 : 0;
        return c.firstCell + day - 1 - skipped;
    };
    // For October 1582 the last day, the 31st, lands in cell 22. Every cell after that and every
    // cell before the first must be empty and have no lunar text.
    const int lastCell = cellOf(c.days);
    int day = 1;
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const TDayCell &cell = m.cell(i);
        if (i < c.firstCell || i > lastCell) {
            EXPECT_FALSE(cell.HasDate) << "cell " << i;
            EXPECT_TRUE(cell.CnText.isEmpty()) << "cell " << i;
            continue;
        }
        // ASSERT rather than EXPECT, because once the running label is out of step every later
        // cell would fail too.
        ASSERT_EQ(cellOf(day), i);
        EXPECT_TRUE(cell.HasDate) << "cell " << i;
        EXPECT_EQ(cell.Day, day);
        EXPECT_EQ(cell.DayText, QString::number(day));
        EXPECT_FALSE(cell.CnText.isEmpty()) << "cell " << i;
        // Sunday and Saturday columns are red whatever the colour properties say.
        const bool weekend = i % 7 == 1 || i % 7 == 0;
        // 0x4F4F4F is the weekday number colour while the model's colours are left as they are.
        // The MonthColours test shows that changing colors.Date changes it.
        EXPECT_EQ(cell.DateColor, weekend ? kRed : QColor(0x4F, 0x4F, 0x4F)) << "cell " << i;
        // Steps the running label to the next one the month holds, jumping from 4 to 15 in October
        // 1582.
        day = day + 1 == c.missingFrom ? c.missingTo + 1 : day + 1;
    }
    // The chosen cell is found from the date's own labels. So julian(1582, 10, 4) must select day
    // 4 in cell 5, not a day 14.
    const int chosenDay = toCalendarDate(c.date).day;
    EXPECT_EQ(m.cell(cellOf(chosenDay)).Day, chosenDay);
    EXPECT_EQ(m.chosenCell(), cellOf(chosenDay));
    // The information cells count as having a date for any chosen day. Cells 38 and 39, between
    // the last possible day cell and those cells, must stay empty.
    for (int i = ChnCalendarPickerModel::kConstellation; i <= ChnCalendarPickerModel::kAnimalYear;
         ++i)
        EXPECT_TRUE(m.cell(i).HasDate);
    EXPECT_FALSE(m.cell(38).HasDate);
    EXPECT_FALSE(m.cell(39).HasDate);
}

// August 2015 begins on a Saturday, so its 31st lands in cell 7 + 30 = 37, the last cell a day can
// take. The two October 1582 cases show that choosing a Julian or a Gregorian day of that month
// builds the same grid.
INSTANTIATE_TEST_SUITE_P(
    Months, MonthCells,
    ::testing::Values(
        MonthCase{"March2013BeginsOnAFriday", QDate(2013, 3, 31), 6, 31},
        MonthCase{"February2015BeginsOnASunday", QDate(2015, 2, 14), 1, 28},
        MonthCase{"February2024HasALeapDay", QDate(2024, 2, 29), 5, 29},
        MonthCase{"JulianJanuaryOfYear1BeginsOnASaturday", julian(1, 1, 1), 7, 31},
        MonthCase{"December2100BeginsOnAWednesday", QDate(2100, 12, 31), 4, 31},
        MonthCase{"August2015FillsCell37", QDate(2015, 8, 1), 7, 31},
        MonthCase{"JulianFebruary1500HasALeapDayAndBeginsOnASaturday", julian(1500, 2, 29), 7, 29},
        // Monday the 1st; Thursday the 4th is followed by Friday the 15th.
        MonthCase{"October1582Skips5To14", QDate(1582, 10, 15), 2, 31, 5, 14},
        MonthCase{"October1582ChosenOnTheLastJulianDay", julian(1582, 10, 4), 2, 31, 5, 14},
        MonthCase{"GregorianFebruary1700HasNoLeapDayAndBeginsOnAMonday", QDate(1700, 2, 1), 2, 28}),
    [](const ::testing::TestParamInfo<MonthCase> &p) { return std::string(p.param.name); });

// The lunar day is that of the real day: it goes on by one from cell to cell, or starts a
// new lunar month, also over a Julian leap day and over the ten days dropped in 1582.
class LunarDays : public ::testing::TestWithParam<QDate>
{};

TEST_P(LunarDays, RunOnFromCellToCell)
{
    const ChnCalendarPickerModel m = modelOn(QDateTime(GetParam(), QTime(0, 0)));
    // Finds a lunar day number by comparing the cell's CnDay with the engine's names for days 1 to
    // 30, and returns 0 when none matches. CnDay is used because CnText may show a festival or a
    // solar term instead.
    const auto lunarDay = [](const QString &name) {
        for (int n = 1; n <= 30; ++n)
            if (name == QString::fromStdString(calendar::LunarDayName(n)))
                return n;
        return 0;
    };
    int previous = 0;
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        if (!m.cell(i).HasDate)
            continue;
        const int n = lunarDay(m.cell(i).CnDay);
        ASSERT_GT(n, 0) << "cell " << i;
        if (previous > 0) {
            // Cells hold consecutive real days even across a label gap, so the lunar day either
            // goes up by one or falls back to 1 at a new lunar month.
            EXPECT_TRUE(n == previous + 1 || n == 1)
                << "cell " << i << " (day " << m.cell(i).Day << "): " << previous << " then " << n;
        }
        previous = n;
    }
}

INSTANTIATE_TEST_SUITE_P(Months, LunarDays,
                         ::testing::Values(julian(1500, 2, 1), QDate(1582, 10, 15), julian(1, 1, 1),
                                           QDate(2024, 2, 1)),
                         [](const ::testing::TestParamInfo<QDate> &p) {
                             // The case name comes from the date's own labels. For example,
                             // julian(1500, 2, 1) gives "Month2Of1500" and julian(1, 1, 1) gives
                             // "Month1Of1".
                             const CalendarDate month = toCalendarDate(p.param);
                             return "Month" + std::to_string(month.month) + "Of" +
                                    std::to_string(month.year);
                         });

struct WeekCase {
    const char *name;
    QDate date;
    // Exactly six entries are needed, one per grid row, because the test indexes them without a
    // bounds check. An empty string means the row has no label.
    std::vector<const char *> labels; // rows 1..6
};

class WeekNumbers : public ::testing::TestWithParam<WeekCase>
{};

TEST_P(WeekNumbers, LabelEachIsoWeekOnce)
{
    const ChnCalendarPickerModel m = modelOn(QDateTime(GetParam().date, QTime(0, 0)));
    // weekNum takes the grid row from 1 to 6 and returns text, so "no week" is an empty string
    // rather than 0.
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(m.weekNum(row), QString::fromLatin1(GetParam().labels[row - 1])) << "row " << row;
}

// In March 2013 row 1 holds only Friday the 1st and Saturday the 2nd, yet it is labelled 9, the
// ISO week of its Monday, 25 February, which lies outside the month. Row 6 holds only Sunday the
// 31st and has no label. In October 1582 row 4 likewise holds only Sunday the 31st.
INSTANTIATE_TEST_SUITE_P(
    Months, WeekNumbers,
    ::testing::Values(
        // Begins on a Sunday: each row shows the ISO week of its Monday, and only rows with
        // days have a label.
        WeekCase{"February2015", QDate(2015, 2, 1), {"6", "7", "8", "9", "", ""}},
        // Every other month: the ISO week of each row's Monday; row 6 holds only a Sunday.
        WeekCase{"March2013", QDate(2013, 3, 1), {"9", "10", "11", "12", "13", ""}},
        // Begins on a Sunday with 31 days: five rows of days, each with its Monday's week.
        WeekCase{"March2015", QDate(2015, 3, 1), {"10", "11", "12", "13", "14", ""}},
        // The year's first days belong to week 53 of the year before.
        WeekCase{"January2016", QDate(2016, 1, 1), {"53", "1", "2", "3", "4", ""}},
        // Julian 1 January 1500 is a Wednesday: its week is week 1 of the Julian year.
        WeekCase{"JulianJanuary1500", julian(1500, 1, 1), {"1", "2", "3", "4", "5", ""}},
        // The week of Thursday the 4th ends on Sunday the 21st.
        WeekCase{"October1582", QDate(1582, 10, 15), {"40", "41", "42", "", "", ""}}),
    [](const ::testing::TestParamInfo<WeekCase> &p) { return std::string(p.param.name); });

// --- the lunar text under a day -------------------------------------------------------------

struct LunarTextCase {
    const char *name;
    QDate date;
    const char *text;
    QColor color;
};

class LunarText : public ::testing::TestWithParam<LunarTextCase>
{};

TEST_P(LunarText, NamesTheDayInItsColour)
{
    const LunarTextCase &c = GetParam();
    const ChnCalendarPickerModel m = modelOn(QDateTime(c.date, QTime(0, 0)));
    // Only the chosen day is checked. Each case's date is the day whose lunar text and colour are
    // expected.
    const TDayCell &cell = m.cell(m.chosenCell());
    EXPECT_EQ(cell.CnText, QString::fromUtf8(c.text));
    EXPECT_EQ(cell.CnColor, c.color);
}

// The three other colours the lunar text takes in the cases below, besides kRed for the first day
// of a lunar month.
const QColor kGreen(0x00, 0x7A, 0x00);
const QColor kOrange(0xA4, 0x52, 0x00);
const QColor kLightBlue(0x4D, 0x4D, 0xFF);

// Where a day has more than one name, the cases fix the order. A lunar festival wins over a solar
// term, and a solar term wins over a Gregorian festival. Each name also brings its own colour.
INSTANTIATE_TEST_SUITE_P(
    Days, LunarText,
    ::testing::Values(
        LunarTextCase{"AnOrdinaryDayShowsTheLunarDay", QDate(2015, 2, 1), "十三", kGreen},
        LunarTextCase{"ANewMoonShowsTheMonthInRed", QDate(2015, 3, 20), "二月", kRed},
        LunarTextCase{"ALeapMonthStartsWithRun", QDate(2023, 3, 22), "闰二", kRed},
        LunarTextCase{"AGregorianFestival", QDate(2015, 2, 14), "情人节", kOrange},
        LunarTextCase{"ASolarTerm", QDate(2015, 2, 4), "立春", kLightBlue},
        LunarTextCase{"ASolarTermWinsOverAGregorianFestival", QDate(2012, 11, 22), "小雪",
                      kLightBlue},
        LunarTextCase{"ALunarFestivalWinsOverASolarTerm", QDate(1905, 2, 4), "春节", kOrange},
        LunarTextCase{"NewYearsEve", QDate(2015, 2, 18), "除夕", kOrange}),
    [](const ::testing::TestParamInfo<LunarTextCase> &p) { return std::string(p.param.name); });

// --- the date change ------------------------------------------------------------------------

TEST(DateChange, RefusesTheSameValueAndYearsOutsideTheStepperRange)
{
    ChnCalendarPickerModel m;
    EXPECT_FALSE(m.dateTime().isValid());
    // An invalid date-time is refused. So is setting the value the model already holds:
    // setDateTime returns true only for an actual change.
    EXPECT_FALSE(m.setDateTime(QDateTime()));
    EXPECT_TRUE(m.setDateTime(at(2013, 3, 31, QTime(8, 0))));
    EXPECT_FALSE(m.setDateTime(at(2013, 3, 31, QTime(8, 0))));
    // The same day at another time of day is a change.
    EXPECT_TRUE(m.setDateTime(at(2013, 3, 31, QTime(8, 0, 0, 1))));
    // Year 2501 is past the stepper range. The refusal leaves the earlier date-time and its grid
    // in place: 31 March 2013 stays in cell 6 + 30 = 36.
    EXPECT_FALSE(m.setDateTime(at(2501, 1, 1)));
    EXPECT_EQ(m.dateTime(), at(2013, 3, 31, QTime(8, 0, 0, 1)));
    EXPECT_EQ(m.cell(36).Day, 31);
    // Gregorian 1 January of year 1 is Julian 3 January, so it lies inside year 1.
    EXPECT_TRUE(m.setDateTime(at(1, 1, 1)));
    EXPECT_TRUE(m.setDateTime(at(2500, 12, 31, QTime(23, 59, 59, 999))));
    // Year 1 begins on Julian 1 January, two days before the Gregorian one.
    EXPECT_TRUE(m.setDateTime(julianAt(1, 1, 1)));
    EXPECT_EQ(m.yearText(), QStringLiteral("1"));
    // Julian 31 December 1 BC is the day before the range begins, so it is refused.
    EXPECT_FALSE(m.setDateTime(julianAt(-1, 12, 31)));
}

TEST(DateChange, TitlesAndTheChosenCellFollowTheJulianLabels)
{
    // The titles and the chosen cell use the Julian labels, not the Gregorian ones of the same
    // day. The Julian leap day 29 February 1500 has no Gregorian counterpart with those labels.
    ChnCalendarPickerModel m = modelOn(julianAt(1500, 2, 29));
    EXPECT_EQ(m.yearText(), QStringLiteral("1500"));
    EXPECT_EQ(m.monthText(), QStringLiteral("2"));
    EXPECT_EQ(m.cell(m.chosenCell()).Day, 29);
    ASSERT_TRUE(m.setDateTime(julianAt(1582, 10, 4)));
    EXPECT_EQ(m.monthText(), QStringLiteral("10"));
    EXPECT_EQ(m.cell(m.chosenCell()).Day, 4);
}

struct ChosenLineCase {
    const char *name;
    QDate date;
    // Where the line ends with 农历, the test appends the model's own CnDate, so only the text
    // before the lunar date is pinned for those eras.
    const char *line; // without the lunar date where it comes from the historical series
};

class ChosenDateLine : public ::testing::TestWithParam<ChosenLineCase>
{};

TEST_P(ChosenDateLine, NamesTheEraBefore1949)
{
    const ChnCalendarPickerModel m = modelOn(QDateTime(GetParam().date, QTime(10, 0)));
    QString expected = QString::fromUtf8(GetParam().line);
    // From 1949 on, the line starts with the date as yyyy-MM-dd. Before that, it starts with the
    // era and the reign year.
    if (expected.endsWith(QStringLiteral("农历")))
        expected += m.CnDate;
    EXPECT_EQ(m.selectedLine(), expected);
    // CnDate is expected to be exactly the month name followed by the day name, with nothing in
    // between.
    EXPECT_EQ(m.CnDate, m.CnMonth + m.CnDay);
}

// Year2500 is the last day the control accepts. It checks that the lunar date still comes out in
// full there.
INSTANTIATE_TEST_SUITE_P(
    Years, ChosenDateLine,
    ::testing::Values(
        ChosenLineCase{"Year1948", QDate(1948, 6, 1), "[近、现代]中华民国  民国37年 农历四月廿四"},
        ChosenLineCase{"Year1949", QDate(1949, 1, 1), "1949-01-01 农历腊月初三"},
        // The month in full, as the yearly days name it, not the cell's short 闰六.
        ChosenLineCase{"LeapMonth", QDate(2025, 8, 3), "2025-08-03 农历闰六月初十"},
        // The era of the Julian year 1, whose 1 January is the Gregorian 30 December 1 BC.
        ChosenLineCase{"Year1", julian(1, 1, 1), "[西汉]哀帝 刘欣 元寿2年 农历"}, // lunar 1 BC
        ChosenLineCase{"JulianYear1500", julian(1500, 2, 29), "[明]孝宗 朱祐樘 弘治13年 农历"},
        ChosenLineCase{"Year2100", QDate(2100, 12, 31), "2100-12-31 农历腊月初一"},
        // After the tables, computed from astronomy.
        ChosenLineCase{"Year2500", QDate(2500, 12, 31), "2500-12-31 农历冬月初十"}),
    [](const ::testing::TestParamInfo<ChosenLineCase> &p) { return std::string(p.param.name); });

TEST(InformationCells, ShowTheChosenDaysConstellationAndTheYearsNames)
{
    ChnCalendarPickerModel m = modelOn(at(2013, 3, 1));
    // The constellation cell follows the chosen day, not the month: choosing 25 March instead of 1
    // March in the same month changes its text.
    EXPECT_EQ(m.cell(40).DayText, QStringLiteral("双鱼"));
    ASSERT_TRUE(m.setDateTime(at(2013, 3, 25)));
    EXPECT_EQ(m.cell(40).DayText, QStringLiteral("白羊"));
    EXPECT_EQ(m.cell(41).DayText, QStringLiteral("癸巳"));
    EXPECT_EQ(m.cell(42).DayText, QStringLiteral("蛇年"));
    EXPECT_EQ(m.yearText(), QStringLiteral("2013"));
    EXPECT_EQ(m.monthText(), QStringLiteral("3"));
}

TEST(MonthColours, AChangeAppliesToTheShownMonthAtOnce)
{
    // February 2015 begins on a Sunday, so cell n holds day n. Cell 4 is the 4th, the solar term
    // that the LunarText cases show in light blue. Here it follows colors.LunarHolDay.
    ChnCalendarPickerModel m = modelOn(at(2015, 2, 10));
    MonthColors colors = m.colors();
    colors.Date = QColor(1, 2, 3);
    colors.CnDate = QColor(4, 5, 6);
    colors.LunarHolDay = QColor(7, 8, 9);
    // setColors recolours the cells already built and keeps the date-time. The last check shows
    // that the date-time is unchanged.
    m.setColors(colors);
    EXPECT_EQ(m.cell(2).DateColor, QColor(1, 2, 3)); // Monday the 2nd
    EXPECT_EQ(m.cell(1).DateColor, kRed);            // Sunday stays red
    EXPECT_EQ(m.cell(2).CnColor, QColor(4, 5, 6));   // 十四
    EXPECT_EQ(m.cell(4).CnColor, QColor(7, 8, 9));   // 立春
    EXPECT_EQ(m.dateTime(), at(2015, 2, 10));
}

struct SelectCase {
    const char *name;
    int column;
    int row;
    bool allowed;
};

class Selectable : public ::testing::TestWithParam<SelectCase>
{};

// March 2013: days 1..31 in cells 6..36.
TEST_P(Selectable, OnlyTheShownMonthsDays)
{
    // A column and row address cell (row - 1) * 7 + column. So (6, 1) is cell 6, the 1st; (1, 6)
    // is cell 36, the 31st; (2, 6) is cell 37; and (5, 6) is information cell 40. Row 0 is the
    // header, column 0 holds week numbers and column 8 is filler.
    const ChnCalendarPickerModel m = modelOn(at(2013, 3, 15));
    EXPECT_EQ(m.selectable(GetParam().column, GetParam().row), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Cells, Selectable,
                         ::testing::Values(SelectCase{"TheFirst", 6, 1, true},
                                           SelectCase{"TheLast", 1, 6, true},
                                           SelectCase{"BeforeTheFirst", 5, 1, false},
                                           SelectCase{"AfterTheLast", 2, 6, false},
                                           SelectCase{"TheHeaderRow", 6, 0, false},
                                           SelectCase{"TheWeekNumberColumn", 0, 3, false},
                                           SelectCase{"TheFillerColumn", 8, 3, false},
                                           SelectCase{"AnInformationCell", 5, 6, false}),
                         [](const ::testing::TestParamInfo<SelectCase> &p) {
                             return std::string(p.param.name);
                         });

// --- the month and year steps ---------------------------------------------------------------

struct StepCase {
    const char *name;
    QDateTime from;
    bool month; // month step, else year step
    // The stepper values as the user left them. A month of 13 or 0 stands for stepping past
    // December or before January.
    Steppers stepped;
    std::optional<QDateTime> to;
};

class Steps : public ::testing::TestWithParam<StepCase>
{};

TEST_P(Steps, LeadToTheDateThatExists)
{
    const StepCase &c = GetParam();
    Steppers s = c.stepped;
    // Each step takes the steppers by reference and returns the new date-time, or nullopt where no
    // allowed date results. The expected values are all at midnight, so the time of day is not
    // carried over: 9:00 on 5 December 2013 becomes 5 January 2014 at 0:00.
    const std::optional<QDateTime> to = c.month ? monthStep(c.from, s) : yearStep(c.from, s);
    EXPECT_EQ(to, c.to);
}

// The day is lowered to the last one the target month has, for example 31 March down to 28
// February. The labels are then read in the calendar in force for the target month. So Gregorian
// 29 February 1600 stepped to 1500 keeps the 29th as a Julian leap day, and Julian 4 October 1582
// stepped on becomes Gregorian 4 November.
INSTANTIATE_TEST_SUITE_P(
    Cases, Steps,
    ::testing::Values(
        StepCase{"DecemberUpIsJanuaryNextYear",
                 at(2013, 12, 5, QTime(9, 0)),
                 true,
                 {2013, 13},
                 at(2014, 1, 5)},
        StepCase{"JanuaryDownIsDecemberLastYear", at(2014, 1, 5), true, {2014, 0}, at(2013, 12, 5)},
        StepCase{"March31BackIsFebruary28", at(2013, 3, 31), true, {2013, 2}, at(2013, 2, 28)},
        StepCase{"March31BackInALeapYearIsFebruary29",
                 at(2012, 3, 31),
                 true,
                 {2012, 2},
                 at(2012, 2, 29)},
        StepCase{"January31ToFebruaryByTheMenu", at(2015, 1, 31), true, {2015, 2}, at(2015, 2, 28)},
        StepCase{"OnFromDecember2500IsRefused", at(2500, 12, 1), true, {2500, 13}, std::nullopt},
        StepCase{"BackFromJanuaryOfYear1IsRefused", julianAt(1, 1, 1), true, {1, 0}, std::nullopt},
        StepCase{"February29ToANonLeapYear", at(2012, 2, 29), false, {2013, 2}, at(2013, 2, 28)},
        StepCase{"ToYear1", at(2012, 6, 30, QTime(12, 0)), false, {1, 6}, julianAt(1, 6, 30)},
        // The day is lowered past the missing days of October 1582 to the 4th.
        StepCase{"September10IntoOctober1582IsThe4th",
                 julianAt(1582, 9, 10),
                 true,
                 {1582, 10},
                 julianAt(1582, 10, 4)},
        StepCase{"October4OnToNovember4", julianAt(1582, 10, 4), true, {1582, 11}, at(1582, 11, 4)},
        StepCase{"October15BackToJulianSeptember15",
                 at(1582, 10, 15),
                 true,
                 {1582, 9},
                 julianAt(1582, 9, 15)},
        StepCase{"January31ToJulianFebruary1500IsThe29th",
                 julianAt(1500, 1, 31),
                 true,
                 {1500, 2},
                 julianAt(1500, 2, 29)},
        StepCase{"JulianLeapDayToTheNextYearIsThe28th",
                 julianAt(1500, 2, 29),
                 false,
                 {1501, 2},
                 julianAt(1501, 2, 28)},
        StepCase{"GregorianLeapDayOf1600To1500KeepsThe29th",
                 at(1600, 2, 29),
                 false,
                 {1500, 2},
                 julianAt(1500, 2, 29)},
        StepCase{"JulianLeapDayOf1500To1700IsThe28th",
                 julianAt(1500, 2, 29),
                 false,
                 {1700, 2},
                 at(1700, 2, 28)}),
    [](const ::testing::TestParamInfo<StepCase> &p) { return std::string(p.param.name); });

TEST(Steps, WrappingMovesTheYearStepperWithinItsRange)
{
    // Wrapping rewrites the steppers themselves: month 13 of 2013 becomes month 1 of 2014.
    Steppers s{2013, 13};
    monthStep(at(2013, 12, 5), s);
    EXPECT_EQ(s.year, 2014);
    EXPECT_EQ(s.month, 1);
    s = {2500, 13};
    // At the top of the range the step is refused, and the year stepper is not moved past 2500.
    monthStep(at(2500, 12, 5), s);
    EXPECT_EQ(s.year, 2500);
}

// --- grid layout and header -----------------------------------------------------------------

TEST(GridLayout, TheMainWindowsInstance)
{
    // 419 x 255 with the title: the grid is 404 x 188.
    const GridLayout g = layoutGrid(404, 188, 6, 18);
    // Check the sums: 18 + 5 × 27 + 35 = 188 and 6 + 7 × 55 + 13 = 404. The third and fourth
    // arguments come back as the first column's width and the header row's height.
    EXPECT_EQ(g.rowHeights, (std::array<int, 7>{18, 27, 27, 27, 27, 27, 35}));
    EXPECT_EQ(g.columnWidths, (std::array<int, 9>{6, 55, 55, 55, 55, 55, 55, 55, 13}));
}

TEST(GridLayout, RowsAndColumnsAlwaysFillTheGrid)
{
    // Sizes from very small to large. The rounding of the seven day columns and the six day rows
    // must still add up exactly to the grid, with the filler column kept between 7 and 13 pixels.
    for (int w : {60, 298, 404, 1185}) {
        for (int h : {30, 186, 188, 733}) {
            const GridLayout g = layoutGrid(w, h, 18, 18);
            int sumW = 0, sumH = 0;
            for (int x : g.columnWidths)
                sumW += x;
            for (int y : g.rowHeights)
                sumH += y;
            EXPECT_EQ(sumW, w);
            EXPECT_EQ(sumH, h);
            EXPECT_GE(g.columnWidths[8], 7);
            EXPECT_LE(g.columnWidths[8], 13);
        }
    }
}

TEST(WeekdayHeader, LongNamesFrom39Pixels)
{
    // Arguments are the column, the column width and a flag. Days use column 1 for Sunday through
    // 7 for Saturday, and switch to the long names at a width of 39. Column 0 shows "W" only when
    // the flag is set, and column 8 shows nothing.
    EXPECT_EQ(weekdayHeaderText(1, 38, false), QStringLiteral("日"));
    EXPECT_EQ(weekdayHeaderText(7, 38, false), QStringLiteral("六"));
    EXPECT_EQ(weekdayHeaderText(1, 39, false), QStringLiteral("星期日"));
    EXPECT_EQ(weekdayHeaderText(2, 55, false), QStringLiteral("星期一"));
    EXPECT_EQ(weekdayHeaderText(7, 55, false), QStringLiteral("星期六"));
    EXPECT_EQ(weekdayHeaderText(0, 18, true), QStringLiteral("W"));
    EXPECT_EQ(weekdayHeaderText(0, 6, false), QString());
    EXPECT_EQ(weekdayHeaderText(8, 13, true), QString());
}

// --- drawing arithmetic ---------------------------------------------------------------------

struct FitCase {
    const char *name;
    QSize picture;
    bool center;
    bool stretch;
    // The expected rectangle for a picture placed in a 400 x 200 control. It may reach outside the
    // control, as the negative origin of the centred case shows.
    QRect placed; // in a 400 x 200 control
};

class Placement : public ::testing::TestWithParam<FitCase>
{};

TEST_P(Placement, PutsThePictureWhereItsFlagsSay)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(picturePlacement(c.picture, QSize(400, 200), c.center, c.stretch), c.placed);
}

// Stretching keeps the aspect ratio and truncates. 300 x 100 scaled to the width gives 100 × 400 /
// 300 = 133 rows. 150 x 100 scaled to the width would be 266 high, so it is fitted to 200 instead,
// giving 300 wide, centred at (400 - 300) / 2 = 50. 100 x 300 becomes 66 x 200 at x = (400 - 66) /
// 2 = 167. A picture with no area yields an empty rectangle.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        FitCase{"OwnSizeAtTheCorner", QSize(100, 50), false, false, QRect(0, 0, 100, 50)},
        FitCase{"LargerCentredIsCutOnAllSides", QSize(600, 300), true, false,
                QRect(-100, -50, 600, 300)},
        FitCase{"WideStretchedToTheWidthThenLimitedByTheHeight", QSize(300, 100), false, true,
                QRect(0, 0, 400, 133)},
        FitCase{"WideButNotWideEnoughFitsTheHeight", QSize(150, 100), true, true,
                QRect(50, 0, 300, 200)},
        FitCase{"TallFitsTheHeightCentred", QSize(100, 300), true, true, QRect(167, 0, 66, 200)},
        FitCase{"NoAreaPlacesNothing", QSize(0, 100), true, true, QRect()}),
    [](const ::testing::TestParamInfo<FitCase> &p) { return std::string(p.param.name); });

QImage filled(QSize size, QColor color)
{
    // RGB32 has no alpha, so the blend tests compare plain colours.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(LayerBlend, MixesByThePercentageAndSkipsTheKeyColour)
{
    QImage source = filled(QSize(4, 4), QColor(200, 100, 0));
    source.setPixelColor(0, 0, Qt::blue); // the key: every pure blue pixel is skipped
    source.setPixelColor(3, 3, Qt::blue);
    QImage dst = filled(QSize(6, 6), QColor(0, 100, 200));
    // The percentage weights the source, and channels are truncated: 50% of (200, 100, 0) over (0,
    // 100, 200) gives (100, 100, 100). Source pixel (0, 0) lands on destination (1, 1) because of
    // the offset.
    layerBlend(dst, source, QPoint(1, 1), 50);
    EXPECT_EQ(dst.pixelColor(2, 2), QColor(100, 100, 100));
    EXPECT_EQ(dst.pixelColor(1, 1), QColor(0, 100, 200)); // key
    EXPECT_EQ(dst.pixelColor(4, 4), QColor(0, 100, 200)); // key
    EXPECT_EQ(dst.pixelColor(0, 0), QColor(0, 100, 200)); // outside the source
    // With black as the key, the blue pixel blends as well. At 25%: green 0.75 × 100 = 75, blue
    // 0.25 × 255 + 0.75 × 200 = 213.75, truncated to 213.
    layerBlend(dst, source, QPoint(1, 1), 25, QRgb(0));
    EXPECT_EQ(dst.pixelColor(1, 1), QColor(0, 75, 213)) << "an explicit key blends the blue";
}

TEST(LayerBlend, ZeroAndHundredPercentLeaveTheDestination)
{
    const QImage source = filled(QSize(8, 8), QColor(10, 20, 30));
    // Both ends of the percentage leave the destination untouched, including 100, which does not
    // copy the source over.
    for (int percentage : {0, 100}) {
        QImage dst = filled(QSize(8, 8), QColor(250, 250, 250));
        layerBlend(dst, source, QPoint(0, 0), percentage, QRgb(0));
        EXPECT_EQ(dst, filled(QSize(8, 8), QColor(250, 250, 250))) << percentage;
    }
}

TEST(LayerBlend, APartlyOutsideSourceTouchesOnlyTheDestination)
{
    QImage dst = filled(QSize(4, 4), QColor(0, 0, 0));
    const QImage source = filled(QSize(4, 4), QColor(200, 200, 200));
    // Placed at (-2, 3), only source columns 2 and 3 of source row 0 overlap the destination,
    // landing on destination (0, 3) and (1, 3). Everything outside that overlap stays black.
    layerBlend(dst, source, QPoint(-2, 3), 50, QRgb(0));
    EXPECT_EQ(dst.pixelColor(0, 3), QColor(100, 100, 100));
    EXPECT_EQ(dst.pixelColor(1, 3), QColor(100, 100, 100));
    EXPECT_EQ(dst.pixelColor(2, 3), QColor(0, 0, 0));
    EXPECT_EQ(dst.pixelColor(0, 2), QColor(0, 0, 0));
}

TEST(Gradient, BandsCoverTheRectangleOnceFromStartToEnd)
{
    const QColor start(0x00, 0xAE, 0x53), end(0x00, 0xD5, 0x65);
    for (int h : {1, 27, 35, 256, 300}) {
        // The bands must run without gap or overlap from row 0 down to the height, each at least
        // one row high, even for a one-row rectangle.
        const std::vector<GradientBand> bands = gradientBands(start, end, h);
        ASSERT_FALSE(bands.empty());
        int y = 0;
        for (const GradientBand &b : bands) {
            EXPECT_EQ(b.top, y) << "height " << h;
            EXPECT_GT(b.bottom, b.top);
            y = b.bottom;
        }
        EXPECT_EQ(y, h);
        // Short rectangles end on an earlier band: the last ones have no height there.
        if (h >= 256) {
            EXPECT_EQ(bands.back().color, end) << "height " << h;
        }
    }
    // With 256 rows every band is one row; band k adds round(k * delta) to the start.
    const std::vector<GradientBand> bands = gradientBands(QColor(0, 0, 0), QColor(128, 0, 0), 256);
    ASSERT_EQ(bands.size(), 256u);
    EXPECT_EQ(bands[0].color, QColor(0, 0, 0)); // 0.5 rounds to even: 0
    EXPECT_EQ(bands[1].color, QColor(1, 0, 0)); // 1.0
    EXPECT_EQ(bands[2].color, QColor(2, 0, 0)); // 1.5 rounds to even: 2
    EXPECT_EQ(bands[4].color, QColor(2, 0, 0)); // 2.5 rounds to even: 2
}

// --- a day cell, drawn without a widget -----------------------------------------------------

struct DayCellCase {
    const char *name;
    bool selected;
    bool focused; // the grid has the focus
    bool hideSelection;
    bool selectionShows;
};

class DayCellDrawing : public ::testing::TestWithParam<DayCellCase>
{};

QColor bandColorAt(const std::vector<GradientBand> &bands, int y)
{
    for (const GradientBand &b : bands)
        if (y >= b.top && y < b.bottom)
            return b.color;
    ADD_FAILURE() << "no band at " << y;
    return {};
}

// The chosen day's gradient and frame, unless HideSelection hides them from a grid without
// the focus. The hooks see the day whether or not it is selected, and hooks that change
// nothing draw what no hooks draw.
TEST_P(DayCellDrawing, SelectionShowsAsGradientAndFrame)
{
    const DayCellCase &c = GetParam();
    ChnCalendarPickerModel model;
    // February 2015 begins on a Sunday, so the chosen 14th is cell 14. That is column (14 - 1) % 7
    // + 1 = 7 and row (14 - 1) / 7 + 1 = 2.
    ASSERT_TRUE(model.setDateTime(at(2015, 2, 14)));
    CalendarLook look;
    look.hideSelection = c.hideSelection;
    const int i = model.chosenCell();
    const CellToDraw cell{(i - 1) % 7 + 1, (i - 1) / 7 + 1, QSize(44, 30), c.selected, c.focused};
    // Draws the one cell onto a white image of the cell's own size, so the cell's top-left corner
    // is pixel (0, 0).
    const auto draw = [&](const DateCellHooks &hooks) {
        QImage image(cell.size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        drawGridCell(p, look, model, QFont(), cell, hooks);
        return image;
    };
    QList<int> seen;
    // Two hooks, each recording the day it is given. The first also checks that the selection
    // state is passed through unchanged. Both must run exactly once, for day 14, in every case.
    const QImage hooked = draw({[&](TDrawDateCellArgs &a) {
                                    seen << a.Day;
                                    EXPECT_EQ(a.Selected, c.selected);
                                },
                                [&](TDrawDateCellArgs &a) { seen << a.Day; }});
    EXPECT_EQ(seen, (QList<int>{14, 14}));
    // An empty hook set must give the same pixels as hooks that only look, so calling the hooks
    // leaves the drawing unchanged.
    EXPECT_EQ(draw({}), hooked);

    const QPoint last(cell.size.width() - 1, cell.size.height() - 1);
    // When the selection shows, the corner pixels carry the frame colour, and the pixels just
    // inside it match the gradient band of their row in the cell's height.
    if (c.selectionShows) {
        const std::vector<GradientBand> bands =
            gradientBands(look.colorSelectedStart, look.colorSelectedEnd, cell.size.height());
        EXPECT_EQ(hooked.pixelColor(0, 0), look.colorSelectedFrame);
        EXPECT_EQ(hooked.pixelColor(last), look.colorSelectedFrame);
        EXPECT_EQ(hooked.pixelColor(1, 1), bandColorAt(bands, 1));
        EXPECT_EQ(hooked.pixelColor(1, last.y() - 1), bandColorAt(bands, last.y() - 1));
    } else {
        // Without a visible selection, those same four probes stay white, so nothing is painted
        // there.
        for (const QPoint probe : {QPoint(0, 0), last, QPoint(1, 1), last - QPoint(1, 1)})
            EXPECT_EQ(hooked.pixelColor(probe), QColor(Qt::white)) << probe.x() << "," << probe.y();
    }
}

// The selection shows only for a selected cell, and then unless hideSelection is set while the
// grid lacks the focus.
INSTANTIATE_TEST_SUITE_P(
    States, DayCellDrawing,
    ::testing::Values(DayCellCase{"NotSelected", false, false, false, false},
                      DayCellCase{"Selected", true, false, false, true},
                      DayCellCase{"SelectedFocused", true, true, false, true},
                      DayCellCase{"HiddenWithoutFocus", true, false, true, false},
                      DayCellCase{"HiddenButFocused", true, true, true, true}),
    [](const ::testing::TestParamInfo<DayCellCase> &p) { return std::string(p.param.name); });

} // namespace
} // namespace tevuna
