// Weeks from Monday and ISO week numbers: the month model, the headers and the keyboard.
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker.h"
#include "calendarview/ChnCalendarPickerModel.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tevuna {
namespace {

// Builds a model that lays weeks out from Monday and selects midnight of the given date. The
// EXPECT_TRUE records a failure if the model rejects the date, but the model is returned either
// way, so callers still run their own checks on it.
ChnCalendarPickerModel mondayModelOn(const QDate &date)
{
    ChnCalendarPickerModel m;
    m.setMondayFirst(true);
    EXPECT_TRUE(m.setDateTime(QDateTime(date, QTime(0, 0))));
    return m;
}

// The cell that holds a day of the shown month, 0 when none does.
int cellOf(const ChnCalendarPickerModel &m, const QDate &date)
{
    // Scans every day cell from 1 to kLastDayCell and returns the first one whose date matches. A
    // date outside the shown month matches nothing, and the result is then 0, which callers guard
    // with ASSERT_GT or EXPECT_GT.
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i)
        if (m.cell(i).HasDate && m.cell(i).Date == date)
            return i;
    return 0;
}

// One month to lay out. With weeks from Monday, the 1st always sits in row 1, so its cell number
// equals its ISO weekday: a Friday 1st is in cell 5.
struct MondayMonthCase {
    const char *name;
    QDate date;
    int firstCell; // the cell of the 1st: its weekday, Monday being 1
};

class MondayFirstMonth : public ::testing::TestWithParam<MondayMonthCase>
{};

// Days run on from the 1st's weekday column; Saturday and Sunday, the last two columns, are
// red; the chosen day is where its date is.
TEST_P(MondayFirstMonth, PutsEachDayUnderItsWeekday)
{
    const MondayMonthCase &c = GetParam();
    const ChnCalendarPickerModel m = mondayModelOn(c.date);
    const QDate first(c.date.year(), c.date.month(), 1);
    const int days = c.date.daysInMonth();
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const TDayCell &cell = m.cell(i);
        // Maps a cell to a day of the month by offsetting from the 1st's cell. For March 2013
        // (firstCell 5), cell 5 gives day 1 and cell 4 gives day 0, so cells 1 to 4 must be empty.
        const int day = i - c.firstCell + 1;
        if (day < 1 || day > days) {
            EXPECT_FALSE(cell.HasDate) << "cell " << i;
            continue;
        }
        ASSERT_TRUE(cell.HasDate) << "cell " << i;
        EXPECT_EQ(cell.Day, day);
        EXPECT_EQ(cell.Date, first.addDays(day - 1));
        // The column is 1 to 7 and repeats every 7 cells, so cell 8 is column 1 again. Qt's
        // dayOfWeek gives Monday as 1 and Sunday as 7, so in a Monday-first grid the column must
        // equal the weekday.
        const int column = (i - 1) % 7 + 1;
        EXPECT_EQ(cell.Date.dayOfWeek(), column) << "cell " << i;
        const bool weekend = column >= 6;
        EXPECT_EQ(cell.DateColor, weekend ? QColor(0xD5, 0x00, 0x00) : QColor(0x4F, 0x4F, 0x4F))
            << "cell " << i;
    }
    // The chosen cell is the 1st's cell plus the day's offset. For the 31st of March 2013 that is
    // 5 + 31 - 1 = 35.
    EXPECT_EQ(m.chosenCell(), c.firstCell + c.date.day() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Months, MondayFirstMonth,
    ::testing::Values(MondayMonthCase{"June2026BeginsOnAMonday", QDate(2026, 6, 15), 1},
                      MondayMonthCase{"March2013BeginsOnAFriday", QDate(2013, 3, 31), 5},
                      // A Sunday 1st with 31 days reaches the last day cell, 37.
                      MondayMonthCase{"March2026BeginsOnASunday", QDate(2026, 3, 31), 7},
                      MondayMonthCase{"February2015BeginsOnASunday", QDate(2015, 2, 1), 7},
                      MondayMonthCase{"August2020BeginsOnASaturday", QDate(2020, 8, 31), 6},
                      MondayMonthCase{"December2100BeginsOnAWednesday", QDate(2100, 12, 1), 3}),
    [](const ::testing::TestParamInfo<MondayMonthCase> &p) { return std::string(p.param.name); });

// With weeks from Monday a row is one ISO week: every day's row carries its own ISO week
// number, in every month of two centuries, and rows without days carry none.
TEST(MondayFirstWeekNumbers, EveryDaysRowCarriesItsIsoWeek)
{
    // Covers 200 years, 2400 months, so that every weekday a month can start on and both 52- and
    // 53-week years are met.
    for (int year = 1901; year <= 2100; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const ChnCalendarPickerModel m = mondayModelOn(QDate(year, month, 1));
            // Indexed by row 1 to 6; slot 0 stays unused so the row number needs no shift.
            std::vector<bool> rowHasDay(7, false);
            for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
                if (!m.cell(i).HasDate)
                    continue;
                // Seven cells to a row: cells 1 to 7 are row 1, and cell 37 is row 6.
                const int row = (i - 1) / 7 + 1;
                rowHasDay[static_cast<std::size_t>(row)] = true;
                // ASSERT stops the test at the first mismatch, so 2400 months cannot flood the
                // output. The streamed date names the day whose row is wrong.
                ASSERT_EQ(m.weekNum(row), QString::number(m.cell(i).Date.weekNumber()))
                    << m.cell(i).Date.toString(Qt::ISODate).toStdString();
            }
            // Rows that hold no day of the month must carry an empty week number, not one for the
            // filler days before or after the month.
            for (int row = 1; row <= 6; ++row) {
                if (!rowHasDay[static_cast<std::size_t>(row)]) {
                    ASSERT_TRUE(m.weekNum(row).isEmpty()) << year << "-" << month << " row " << row;
                }
            }
        }
    }
}

struct IsoWeekCase {
    const char *name;
    QDate date;
    int week;
};

class IsoWeekOfRow : public ::testing::TestWithParam<IsoWeekCase>
{};

TEST_P(IsoWeekOfRow, AtTheTurnOfTheYear)
{
    const IsoWeekCase &c = GetParam();
    const ChnCalendarPickerModel m = mondayModelOn(c.date);
    // Finds the day's row in its own month's layout. The ASSERT stops the test before the row
    // formula runs on a 0 index.
    const int i = cellOf(m, c.date);
    ASSERT_GT(i, 0);
    EXPECT_EQ(m.weekNum((i - 1) / 7 + 1), QString::number(c.week));
    // The free function is checked beside the model so the two cannot drift apart on the days
    // around New Year.
    EXPECT_EQ(calendarWeekNumber(c.date), c.week);
}

INSTANTIATE_TEST_SUITE_P(
    Days, IsoWeekOfRow,
    ::testing::Values(IsoWeekCase{"Monday28December2026", QDate(2026, 12, 28), 53},
                      IsoWeekCase{"Thursday31December2026", QDate(2026, 12, 31), 53},
                      IsoWeekCase{"Friday1January2027", QDate(2027, 1, 1), 53},
                      IsoWeekCase{"Sunday3January2027", QDate(2027, 1, 3), 53},
                      IsoWeekCase{"Monday4January2027", QDate(2027, 1, 4), 1},
                      IsoWeekCase{"Sunday3January2021IsWeek53Of2020", QDate(2021, 1, 3), 53},
                      IsoWeekCase{"Monday4January2021", QDate(2021, 1, 4), 1},
                      // The Monday of week 1 can lie in December.
                      IsoWeekCase{"Monday29December2025", QDate(2025, 12, 29), 1},
                      IsoWeekCase{"Thursday1January2026", QDate(2026, 1, 1), 1}),
    [](const ::testing::TestParamInfo<IsoWeekCase> &p) { return std::string(p.param.name); });

// December 2026 starts on a Tuesday. Its row 1 runs from 30 November to 6 December, week 49, and
// row 5 holds 28 to 31 December, week 53. January 2027 starts on a Friday, so its row 1 is still
// week 53, and Monday the 4th opens week 1 in row 2. Neither month needs row 6, so it carries an
// empty string.
TEST(MondayFirstWeekNumbers, DecemberAndJanuaryAtAYearOfFiftyThreeWeeks)
{
    const ChnCalendarPickerModel december = mondayModelOn(QDate(2026, 12, 1));
    const ChnCalendarPickerModel january = mondayModelOn(QDate(2027, 1, 1));
    const std::vector<QString> decemberRows = {"49", "50", "51", "52", "53", ""};
    const std::vector<QString> januaryRows = {"53", "1", "2", "3", "4", ""};
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(december.weekNum(row), decemberRows[static_cast<std::size_t>(row - 1)]);
        EXPECT_EQ(january.weekNum(row), januaryRows[static_cast<std::size_t>(row - 1)]);
    }
}

// Switching the first day lays the same month out again and keeps the chosen date.
TEST(MondayFirstModel, SwitchingBackAndForthKeepsTheDate)
{
    // The default layout puts Sunday in column 1, so the 1st of March 2026, a Sunday, is cell 1
    // and the 18th is cell 18.
    ChnCalendarPickerModel m;
    ASSERT_TRUE(m.setDateTime(QDateTime(QDate(2026, 3, 18), QTime(9, 30))));
    EXPECT_EQ(m.cell(m.chosenCell()).Date, QDate(2026, 3, 18));
    EXPECT_EQ(m.chosenCell(), 18); // Sunday the 1st in column 1
    m.setMondayFirst(true);
    EXPECT_EQ(m.chosenCell(), 24); // Sunday the 1st in column 7
    EXPECT_EQ(m.cell(24).Date, QDate(2026, 3, 18));
    // The time of day must survive both relayouts, not only the date.
    EXPECT_EQ(m.dateTime(), QDateTime(QDate(2026, 3, 18), QTime(9, 30)));
    m.setMondayFirst(false);
    EXPECT_EQ(m.chosenCell(), 18);
    // Monday-first had filled cell 37 with the 31st. Sunday-first ends the month at cell 31, so
    // switching back must clear the leftover cells.
    EXPECT_FALSE(m.cell(37).HasDate);
}

// One header expectation: at width 55 the full weekday name is expected, at width 38 the
// single-character one. With mondayFirst false, column 1 is Sunday and column 7 is Saturday.
struct HeaderCase {
    int column;
    int width;
    bool mondayFirst;
    const char *text;
};

class WeekdayHeaders : public ::testing::TestWithParam<HeaderCase>
{};

TEST_P(WeekdayHeaders, FollowTheWeeksFirstDay)
{
    const HeaderCase &c = GetParam();
    EXPECT_EQ(weekdayHeaderText(c.column, c.width, false, c.mondayFirst),
              QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, WeekdayHeaders,
    ::testing::Values(HeaderCase{1, 55, true, "星期一"}, HeaderCase{5, 55, true, "星期五"},
                      HeaderCase{6, 55, true, "星期六"}, HeaderCase{7, 55, true, "星期日"},
                      HeaderCase{1, 38, true, "一"}, HeaderCase{7, 38, true, "日"},
                      HeaderCase{1, 55, false, "星期日"}, HeaderCase{7, 38, false, "六"}));

// --- the control ----------------------------------------------------------------------------

class MondayControl : public ::testing::Test
{
protected:
    // Fixes the calendar's notion of now to the clock member's moment for every test in the
    // fixture. TearDown removes it again.
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }

    // Builds a fresh control, replacing and destroying any earlier one. OnChange is connected only
    // after the initial setDateTime and show, so setting up never counts as a change and `changes`
    // counts only what the test itself triggers.
    TChnCalendar &make(const QDate &date)
    {
        w = std::make_unique<TChnCalendar>();
        w->setShowFrame(false);
        w->setStretch(true);
        w->setTransparent(true);
        w->setMondayFirst(true);
        w->setDateTime(QDateTime(date, QTime(0, 0)));
        w->resize(419, 255);
        w->show();
        QObject::connect(w.get(), &TChnCalendar::OnChange, [this] { ++changes; });
        return *w;
    }
    // Turns a cell number into the grid's (column, row) point. Here column 0 is the week-number
    // column and row 0 is the header, so day cells start at (1, 1). If the date is not shown, a
    // failure is recorded and the index 0 yields QPoint(0, 1).
    QPoint cellOfDate(const QDate &date) const
    {
        const int i = cellOf(w->model(), date);
        EXPECT_GT(i, 0) << date.toString(Qt::ISODate).toStdString();
        return QPoint((i - 1) % 7 + 1, (i - 1) / 7 + 1);
    }

    FixedClock clock{QDateTime(QDate(2026, 3, 18), QTime(10, 0))};
    std::unique_ptr<TChnCalendar> w;
    int changes = 0;
};

// The 18th of March 2026 is a Wednesday. Monday-first puts it in cell 24, which is (3, 4);
// Sunday-first puts it in cell 18, which is (4, 3). Relaying the grid must move the selection
// there without emitting OnChange.
TEST_F(MondayControl, SwitchingMovesTheSelectionToTheDaysNewCellWithoutAChange)
{
    make(QDate(2026, 3, 18));
    EXPECT_EQ(w->dayGrid()->currentCell(), QPoint(3, 4)); // Wednesday, fourth row
    w->setMondayFirst(false);
    EXPECT_FALSE(w->MondayFirst());
    EXPECT_EQ(w->dayGrid()->currentCell(), QPoint(4, 3));
    EXPECT_EQ(w->DateTime().date(), QDate(2026, 3, 18));
    EXPECT_EQ(changes, 0);
}

struct MondayKeyCase {
    const char *name;
    QDate from;
    int key;
    Qt::KeyboardModifiers modifiers;
    QDate to;
};

// Combines the fixture's widget and clock with a parameter, so TEST_P can use both make() and
// GetParam().
class MondayKeys : public MondayControl, public ::testing::WithParamInterface<MondayKeyCase>
{};

// The keys move within the Monday-first grid as in the Sunday-first one: a column is a
// weekday, a row a week, and only days of the month can be chosen.
TEST_P(MondayKeys, MoveWithinTheMonthOnly)
{
    const MondayKeyCase &c = GetParam();
    make(c.from);
    // Checks that make() put the selection on the starting day; otherwise the key's effect could
    // not be judged.
    ASSERT_EQ(w->dayGrid()->currentCell(), cellOfDate(c.from));
    // Each case either lands on another day or on a cell that holds none. The week-number column,
    // the filler column, an empty cell and the header all leave the date alone. For example,
    // PageDown from Monday the 9th (column 1, row 3) reaches row 6, column 1, which is the 30th.
    QTest::keyClick(w->dayGrid(), static_cast<Qt::Key>(c.key), c.modifiers);
    EXPECT_EQ(w->DateTime().date(), c.to);
    EXPECT_EQ(w->dayGrid()->currentCell(), cellOfDate(c.to));
    // Exactly one OnChange when the date moves, and none when the key is refused.
    EXPECT_EQ(changes, c.to != c.from ? 1 : 0);
}

// March 2026: Sunday the 1st alone in row 1 (column 7), Monday the 30th and Tuesday the 31st
// in row 6.
INSTANTIATE_TEST_SUITE_P(
    March2026, MondayKeys,
    ::testing::Values(
        MondayKeyCase{
            "RightFromSundayIsTheFiller", QDate(2026, 3, 1), Qt::Key_Right, {}, QDate(2026, 3, 1)},
        MondayKeyCase{"LeftFromMondayIsTheWeekNumbers",
                      QDate(2026, 3, 2),
                      Qt::Key_Left,
                      {},
                      QDate(2026, 3, 2)},
        MondayKeyCase{
            "RightFromMondayToTuesday", QDate(2026, 3, 2), Qt::Key_Right, {}, QDate(2026, 3, 3)},
        MondayKeyCase{
            "LeftFromSundayToSaturday", QDate(2026, 3, 8), Qt::Key_Left, {}, QDate(2026, 3, 7)},
        MondayKeyCase{
            "UpFromSundayToTheSundayBefore", QDate(2026, 3, 8), Qt::Key_Up, {}, QDate(2026, 3, 1)},
        MondayKeyCase{
            "UpFromMondayOntoAnEmptyCell", QDate(2026, 3, 2), Qt::Key_Up, {}, QDate(2026, 3, 2)},
        MondayKeyCase{"DownFromTuesdayToTheLastDay",
                      QDate(2026, 3, 24),
                      Qt::Key_Down,
                      {},
                      QDate(2026, 3, 31)},
        MondayKeyCase{"DownFromWednesdayOntoAnEmptyCell",
                      QDate(2026, 3, 25),
                      Qt::Key_Down,
                      {},
                      QDate(2026, 3, 25)},
        MondayKeyCase{
            "PageDownToTheLastRow", QDate(2026, 3, 9), Qt::Key_PageDown, {}, QDate(2026, 3, 30)},
        MondayKeyCase{
            "PageUpOntoTheHeader", QDate(2026, 3, 9), Qt::Key_PageUp, {}, QDate(2026, 3, 9)},
        MondayKeyCase{
            "HomeIsTheWeekNumberColumn", QDate(2026, 3, 11), Qt::Key_Home, {}, QDate(2026, 3, 11)},
        MondayKeyCase{
            "EndIsTheFillerColumn", QDate(2026, 3, 11), Qt::Key_End, {}, QDate(2026, 3, 11)},
        MondayKeyCase{"CtrlEndIsTheLastCorner", QDate(2026, 3, 11), Qt::Key_End,
                      Qt::ControlModifier, QDate(2026, 3, 11)}),
    [](const ::testing::TestParamInfo<MondayKeyCase> &p) { return std::string(p.param.name); });

// Red ink in a header cell: the weekend's colour.
int redInk(const QImage &image, const QRect &r)
{
    // Counts strongly red pixels in the rectangle, both edges included. The weekend header colour
    // passes the thresholds, while grey text and a transparent background do not.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 120 && c.blue() < 120)
                ++n;
        }
    return n;
}

// The weekend's header names are red in the last two columns, and the week numbers stand in
// their column; a picture is kept for a person to look at.
TEST_F(MondayControl, TheHeaderIsRedOverTheWeekendAndTheWeekNumbersShow)
{
    make(QDate(2026, 12, 28));
    w->setShowWeekNum(true);
    w->setShowTitle(true);
    // Converted to RGB32 so pixelColor reads every pixel the same way, whatever format grab
    // produced.
    const QImage grid = w->dayGrid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = grid.devicePixelRatio();
    // cellRect is in widget coordinates, but the grabbed image has devicePixelRatio pixels per
    // unit. At a ratio of 2, a header at (10, 0) of size 50x20 covers (20, 0) and 100x40 in the
    // image.
    const auto header = [&](int column) {
        const QRect r = w->dayGrid()->cellRect(column, 0);
        return QRect((r.topLeft() * dpr), r.size() * dpr);
    };
    for (int column = 1; column <= 5; ++column)
        EXPECT_EQ(redInk(grid, header(column)), 0) << "column " << column;
    // More than a few red pixels must appear, so a stray coloured pixel at an edge cannot pass for
    // a red header.
    EXPECT_GT(redInk(grid, header(6)), 5);
    EXPECT_GT(redInk(grid, header(7)), 5);
    EXPECT_EQ(w->dayGrid()->columnWidth(0), 18);
    // Row 5 of December 2026 holds Monday the 28th, which falls in ISO week 53.
    EXPECT_EQ(w->model().weekNum(5), QStringLiteral("53"));
    // Creates the snapshot directory if it is missing; save would fail otherwise. The string
    // literal is joined to the macro's path at compile time.
    QDir().mkpath(QStringLiteral(TEVUNA_SNAPSHOT_DIR));
    EXPECT_TRUE(w->grab().toImage().save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/monday_first.png")));
}

} // namespace
} // namespace tevuna
