// The control offscreen: event order, steppers, menus, keyboard, drawing.
#include "calendarview/ChnCalendarPicker.h"
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCalendar>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace tevuna {
namespace {

// Builds a date-time from Gregorian labels at midnight unless a time is given; the control's
// DateTime() is compared with it exactly, so a leftover time of day fails a check.
QDateTime at(int y, int m, int d, QTime time = QTime(0, 0))
{
    return QDateTime(QDate(y, m, d), time);
}

// A day before 1582-10-15 by its Julian labels.
QDate julian(int y, int m, int d)
{
    // Passing a Julian QCalendar makes QDate read y, m, d as Julian labels, so julian(1582, 10, 4)
    // is the day just before QDate(1582, 10, 15).
    return QDate(y, m, d, QCalendar(QCalendar::System::Julian));
}

// Midnight on a Julian-labelled day, matching what the control reports after a click or a stepper
// move.
QDateTime julianAt(int y, int m, int d)
{
    return QDateTime(julian(y, m, d), QTime(0, 0));
}

// The grid cell (column, row) of a day of the shown month.
QPoint cellOfDay(const TChnCalendar &w, int day)
{
    // Day cells are numbered row by row from 1, seven to a row, starting in column 1 and row 1,
    // past the week-number column 0 and the header row 0. For example, cell 9 lies at (2, 2).
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const TDayCell &c = w.model().cell(i);
        // Matches the printed day label, not a date, and skips cells without a date; the first
        // match wins.
        if (c.HasDate && c.Day == day)
            return QPoint((i - 1) % 7 + 1, (i - 1) / 7 + 1);
    }
    // The failure is non-fatal and the returned point is (0, 0), so the caller keeps running and
    // aims at the top-left cell.
    ADD_FAILURE() << "day " << day << " is not shown";
    return {};
}

QPoint centreOfDay(const TChnCalendar &w, int day)
{
    const QPoint c = cellOfDay(w, day);
    // The result is in the grid's own coordinates, which is where the mouse helpers deliver their
    // events.
    return w.dayGrid()->cellRect(c.x(), c.y()).center();
}

// Sends one raw mouse event straight to the widget, so a press, moves with the button held and a
// release can be placed separately. `button` is the button that changes; `buttons` is the set held
// after the event.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The global position comes from mapToGlobal, so local and global positions agree for any code
    // that reads either.
    QMouseEvent e(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Fixture shared by every case here. It pins the clock, builds one control in `w` and logs its
// three notification signals in `events`, in the order they are raised.
class Control : public ::testing::Test
{
protected:
    // Installs the fixture's fixed clock, which cases compare with clock.now() wherever the
    // control goes to today.
    void SetUp() override { Clock::install(&clock); }
    // Uninstalls the clock, which dies with the fixture, before the next case installs its own.
    void TearDown() override { Clock::install(nullptr); }

    // A control as the main window holds it: 419 x 255, no frame, shown, on a date.
    TChnCalendar &make(const QDateTime &when, QWidget *parent = nullptr)
    {
        // Any earlier control is destroyed here when the pointer is replaced.
        w = std::make_unique<TChnCalendar>(parent);
        w->setShowFrame(false);
        w->setStretch(true);
        w->setTransparent(true);
        w->setDateTime(when);
        w->resize(419, 255);
        // A child control is shown with its parent; a standalone one is shown at once, so
        // first-show handling happens before the case acts.
        if (!parent)
            w->show();
        // Connected only after the date is set and the control shown, so the setup's own Change
        // does not appear in `events`.
        record(*w);
        return *w;
    }
    void record(TChnCalendar &c)
    {
        // Each slot appends only a name, so a case can compare the exact sequence of signals.
        QObject::connect(&c, &TChnCalendar::OnChange, [this] { events << "Change"; });
        QObject::connect(&c, &TChnCalendar::OnDateSelect, [this] { events << "DateSelect"; });
        QObject::connect(&c, &TChnCalendar::OnDateClick, [this] { events << "DateClick"; });
    }
    void clickDay(int day)
    {
        // QTest::mouseClick sends a press and then a release at the same point in the grid.
        QTest::mouseClick(w->dayGrid(), Qt::LeftButton, {}, centreOfDay(*w, day));
    }

    // Today for every case is 2013-01-05 09:30. That day is a Saturday, which places it in cell
    // (7, 1) of January 2013.
    FixedClock clock{QDateTime(QDate(2013, 1, 5), QTime(9, 30))};
    // Owns the control built by make(); it is null until then.
    std::unique_ptr<TChnCalendar> w;
    QStringList events;
};

// --- mouse ----------------------------------------------------------------------------------

TEST_F(Control, ALeftClickOnAnotherDayRaisesSelectChangeThenSelectOnRelease)
{
    // From March 15, clicking the 20th logs DateSelect on the press, Change as the date moves, and
    // DateSelect again on the release. There is no DateClick on this first click.
    make(at(2013, 3, 15));
    clickDay(20);
    EXPECT_EQ(events, (QStringList{"DateSelect", "Change", "DateSelect"}));
    EXPECT_EQ(w->DateTime(), at(2013, 3, 20));
    EXPECT_EQ(w->dayGrid()->currentCell(), cellOfDay(*w, 20));
    // The first click set the pressed flag; the second, without leaving the grid, is a
    // date click as well.
    events.clear();
    clickDay(21);
    EXPECT_EQ(events, (QStringList{"DateSelect", "Change", "DateClick", "DateSelect"}));
    EXPECT_EQ(w->DateTime(), at(2013, 3, 21));
}

TEST_F(Control, AClickOnTheChosenDaySetsItsTimeToMidnight)
{
    // The control starts on the 5th at 09:30, so clicking the 5th still changes the date by
    // dropping the time, and Change is raised.
    make(at(2013, 1, 5, QTime(9, 30)));
    clickDay(5);
    EXPECT_EQ(events, (QStringList{"Change", "DateSelect"}));
    EXPECT_EQ(w->DateTime(), at(2013, 1, 5));
    events.clear();
    // The second click on the same day changes nothing, so it logs only DateClick and DateSelect.
    clickDay(5);
    EXPECT_EQ(events, (QStringList{"DateClick", "DateSelect"}));
}

TEST_F(Control, TheGridTakesTheFocusBeforeTheDateChanges)
{
    // A window with the control on top and a line edit below it, so focus can sit outside the
    // control before a click.
    QWidget window;
    window.resize(419, 300);
    auto *memo = new QLineEdit(&window);
    memo->setGeometry(0, 260, 419, 30);
    auto *c = new TChnCalendar(&window);
    c->setGeometry(0, 0, 419, 255);
    c->setDateTime(at(2013, 3, 15));
    record(*c);
    // Logs the line edit's focus loss into the same list as the control's signals, so the check
    // can see its position in the sequence.
    struct FocusOut : QObject {
        QStringList *events;
        explicit FocusOut(QStringList *e) : events(e) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::FocusOut)
                *events << "MemoExit";
            // Returning false lets the line edit still receive its FocusOut.
            return false;
        }
    } filter(&events);
    window.show();
    window.activateWindow();
    // Focus events are delivered only in an active window, so the case stops if the window cannot
    // be activated.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    memo->setFocus();
    ASSERT_TRUE(memo->hasFocus());
    // The filter is installed after the line edit has focus, so its own setFocus is not logged.
    memo->installEventFilter(&filter);
    QTest::mouseClick(c->dayGrid(), Qt::LeftButton, {}, centreOfDay(*c, 20));
    EXPECT_EQ(events, (QStringList{"MemoExit", "DateSelect", "Change", "DateSelect"}));
    EXPECT_TRUE(c->dayGrid()->hasFocus());
    // The title bar's steppers take it for the grid as well, so the memo is saved first.
    memo->setFocus();
    events.clear();
    // The month stepper's Up arrow moves March 20 to April 20. Only a Change follows the focus
    // loss here, with no DateSelect.
    QTest::mouseClick(c->findChild<TUpDown *>("udMonth")->findChild<QToolButton *>("Up"),
                      Qt::LeftButton);
    memo->removeEventFilter(&filter);
    EXPECT_EQ(events, (QStringList{"MemoExit", "Change"}));
    EXPECT_EQ(c->DateTime(), at(2013, 4, 20));
}

TEST_F(Control, PressingOnOneDateAndReleasingOnAnotherChoosesBoth)
{
    make(at(2013, 3, 15));
    TChnDayGrid *grid = w->dayGrid();
    // The press on the 10th moves the date from the 15th, which is the first Change.
    sendMouse(grid, QEvent::MouseButtonPress, centreOfDay(*w, 10), Qt::LeftButton, Qt::LeftButton);
    // Over an empty cell and the header the current cell stays where it is.
    sendMouse(grid, QEvent::MouseMove, grid->cellRect(3, 0).center(), Qt::NoButton, Qt::LeftButton);
    // The move onto the 12th is the second Change; the stop over header cell (3, 0) before it left
    // the current cell alone.
    sendMouse(grid, QEvent::MouseMove, centreOfDay(*w, 12), Qt::NoButton, Qt::LeftButton);
    sendMouse(grid, QEvent::MouseButtonRelease, centreOfDay(*w, 12), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(events.count("Change"), 2);
    EXPECT_EQ(w->DateTime(), at(2013, 3, 12));
    EXPECT_EQ(events.last(), "DateSelect");
}

TEST_F(Control, APointerHeldBelowTheGridStepsTheSelectionDownToTheLastDay)
{
    make(at(2013, 3, 15));
    TChnDayGrid *grid = w->dayGrid();
    sendMouse(grid, QEvent::MouseButtonPress, centreOfDay(*w, 10), Qt::LeftButton, Qt::LeftButton);
    // A point 20 px below the grid in the column of the 10th, which keeps the held pointer outside
    // the grid.
    const QPoint below(centreOfDay(*w, 10).x(), grid->height() + 20);
    sendMouse(grid, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    // One row a step: the 17th, the 24th, the 31st, and no further.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->DateTime() == at(2013, 3, 31); }, 5000));
    // The release ends the hold, so no further steps follow the 31st.
    sendMouse(grid, QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    // Four Changes in all: the press moves the date 15 to 10, and the held pointer then steps 10
    // to 17, 24 and 31.
    EXPECT_EQ(events.count("Change"), 4);
    EXPECT_EQ(w->DateTime(), at(2013, 3, 31));
}

TEST_F(Control, ARightPressSetsThePressedFlagButChoosesNothingAndLeavingClearsIt)
{
    make(at(2013, 3, 15));
    // A right press and release leave the date alone and raise no signal, but mousePressed()
    // reports true afterwards.
    QTest::mousePress(w->dayGrid(), Qt::RightButton, {}, centreOfDay(*w, 20));
    QTest::mouseRelease(w->dayGrid(), Qt::RightButton, {}, centreOfDay(*w, 20));
    EXPECT_EQ(w->DateTime(), at(2013, 3, 15));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(w->mousePressed());
    // A Leave sent to the grid clears the flag, so the next left click counts as a first click and
    // logs no DateClick.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->dayGrid(), &leave);
    EXPECT_FALSE(w->mousePressed());
    clickDay(21);
    EXPECT_FALSE(events.contains("DateClick"));
}

// `name` becomes the suffix of the instantiated case's name. `shown` picks the month on screen,
// `day` is the label clicked and `chosen` is the date expected.
struct DayClickCase {
    const char *name;
    QDate shown;
    int day;
    QDate chosen;
};

// The body is empty; it only joins the fixture with the parameter interface.
class DayClick : public Control, public ::testing::WithParamInterface<DayClickCase>
{};

TEST_P(DayClick, ChoosesTheDayTheCellIsLabelledWith)
{
    const DayClickCase &c = GetParam();
    make(QDateTime(c.shown, QTime(0, 0)));
    clickDay(c.day);
    EXPECT_EQ(w->DateTime(), QDateTime(c.chosen, QTime(0, 0)));
    // The current cell follows the click to the cell that carries the label.
    EXPECT_EQ(w->dayGrid()->currentCell(), cellOfDay(*w, c.day));
}

// Julian 1500 is a leap year because it is divisible by 4, so its February shows a 29th. October
// 1582 shows Julian days up to the 4th and Gregorian days from the 15th, whichever calendar the
// shown date was given in.
INSTANTIATE_TEST_SUITE_P(
    JulianMonths, DayClick,
    ::testing::Values(DayClickCase{"TheJulianLeapDay", julian(1500, 2, 1), 29, julian(1500, 2, 29)},
                      DayClickCase{"TheLastJulianDay", QDate(1582, 10, 20), 4, julian(1582, 10, 4)},
                      DayClickCase{"TheFirstGregorianDay", julian(1582, 10, 1), 15,
                                   QDate(1582, 10, 15)}),
    [](const ::testing::TestParamInfo<DayClickCase> &p) { return std::string(p.param.name); });

TEST_F(Control, TheArrowKeysStepOverTheMissingDaysOf1582)
{
    // The month starts on the last Julian day. Right moves to the next cell, which holds the 15th
    // because the 5th to the 14th are not shown. Down then moves one row, to the 22nd.
    make(julianAt(1582, 10, 4));
    QTest::keyClick(w->dayGrid(), Qt::Key_Right);
    EXPECT_EQ(w->DateTime(), at(1582, 10, 15));
    QTest::keyClick(w->dayGrid(), Qt::Key_Up);
    EXPECT_EQ(w->DateTime(), at(1582, 10, 15)) << "the header row holds no day";
    QTest::keyClick(w->dayGrid(), Qt::Key_Down);
    EXPECT_EQ(w->DateTime(), at(1582, 10, 22));
}

TEST_F(Control, AFailingDateClickHandlerSendsTheControlToToday)
{
    make(at(2013, 3, 15));
    // This slot is connected after record(), so it runs after DateClick has been logged.
    QObject::connect(w.get(), &TChnCalendar::OnDateClick,
                     [this] { w->handlerFailed(QStringLiteral("handler failed")); });
    // The first click only sets the pressed flag. The second click raises DateClick, whose handler
    // reports a failure.
    clickDay(20);
    clickDay(21);
    // After the failure the control is on today, 2013-01-05 09:30, with the time kept, and its
    // current cell is on the 5th.
    EXPECT_EQ(w->DateTime(), clock.now());
    EXPECT_EQ(w->dayGrid()->currentCell(), cellOfDay(*w, 5));
}

TEST_F(Control, AFailingChangeHandlerIsSwallowedAndTheMonthIsComplete)
{
    make(at(2013, 3, 15));
    // Every Change now reports a failure, yet setDateTime must still finish filling the month and
    // the title.
    QObject::connect(w.get(), &TChnCalendar::OnChange,
                     [this] { w->handlerFailed(QStringLiteral("handler failed")); });
    w->setDateTime(at(2015, 2, 14));
    EXPECT_EQ(w->DateTime(), at(2015, 2, 14));
    // February 2015 begins on a Sunday in cell 1, so cell 28 holds the 28th.
    EXPECT_EQ(w->model().cell(28).Day, 28);
    // The 14th is cell 14: column (14 - 1) % 7 + 1 = 7 and row (14 - 1) / 7 + 1 = 2.
    EXPECT_EQ(w->dayGrid()->currentCell(), QPoint(7, 2));
    EXPECT_EQ(w->findChild<QLabel *>("lblYear")->text(), "2015");
}

// --- keyboard -------------------------------------------------------------------------------

struct KeyCase {
    const char *name;
    QDate from;
    // The key code is held as an int so Qt::Key values fit into the aggregate initialisers below.
    int key;
    QDate to;
    bool reportsClick; // the key asked for a move, allowed or not
};

class Keys : public Control, public ::testing::WithParamInterface<KeyCase>
{};

// The pointer rests over the chosen day, so a reported click raises OnDateSelect exactly
// when the current cell stays under it.
TEST_P(Keys, MoveTheSelectionWithinTheMonthOnly)
{
    const KeyCase &c = GetParam();
    make(QDateTime(c.from, QTime(0, 0)));
    // Rests the pointer over the starting day with no button held, so that cell is the one under
    // the pointer.
    sendMouse(w->dayGrid(), QEvent::MouseMove, centreOfDay(*w, c.from.day()), Qt::NoButton,
              Qt::NoButton);
    events.clear();
    QTest::keyClick(w->dayGrid(), static_cast<Qt::Key>(c.key));
    EXPECT_EQ(w->DateTime().date(), c.to);
    EXPECT_EQ(w->dayGrid()->currentCell(), cellOfDay(*w, c.to.day()));
    // A Change is expected exactly when the date moved.
    const bool moved = c.to != c.from;
    EXPECT_EQ(events.contains("Change"), moved);
    // DateSelect is expected only for a key that asked for a move that was then refused, since
    // only then does the current cell stay under the pointer.
    EXPECT_EQ(events.contains("DateSelect"), c.reportsClick && !moved);
}

// March 2013 begins on a Friday, in column 6. A Sunday-first week puts the 2nd in column 7, next
// to filler column 8, and the 31st alone in column 1 of row 6. Each refused case lands on a column
// or row that holds no day of this month.
INSTANTIATE_TEST_SUITE_P(
    March2013, Keys,
    ::testing::Values(
        KeyCase{"RightToTheNextDay", QDate(2013, 3, 1), Qt::Key_Right, QDate(2013, 3, 2), true},
        KeyCase{"DownToNextWeek", QDate(2013, 3, 2), Qt::Key_Down, QDate(2013, 3, 9), true},
        KeyCase{"LeftToTheDayBefore", QDate(2013, 3, 9), Qt::Key_Left, QDate(2013, 3, 8), true},
        KeyCase{"NotOntoTheHeader", QDate(2013, 3, 2), Qt::Key_Up, QDate(2013, 3, 2), true},
        KeyCase{"NotOntoTheFillerColumn", QDate(2013, 3, 2), Qt::Key_Right, QDate(2013, 3, 2),
                true},
        KeyCase{"NotOntoAnEmptyCell", QDate(2013, 3, 1), Qt::Key_Left, QDate(2013, 3, 1), true},
        KeyCase{"NotOntoTheWeekNumbers", QDate(2013, 3, 31), Qt::Key_Left, QDate(2013, 3, 31),
                true},
        KeyCase{"NotPastTheLastRow", QDate(2013, 3, 31), Qt::Key_Down, QDate(2013, 3, 31), false},
        KeyCase{"NotOntoAnInformationCell", QDate(2013, 3, 2), Qt::Key_PageDown, QDate(2013, 3, 2),
                true},
        KeyCase{"PageDownToTheLastRow", QDate(2013, 3, 24), Qt::Key_PageDown, QDate(2013, 3, 31),
                true},
        KeyCase{"HomeIsTheWeekNumberColumn", QDate(2013, 3, 20), Qt::Key_Home, QDate(2013, 3, 20),
                true}),
    [](const ::testing::TestParamInfo<KeyCase> &p) { return std::string(p.param.name); });

// --- title bar ------------------------------------------------------------------------------

struct StepperCase {
    // Same naming scheme as the other parameter structs. `stepper` and `arrow` are the object
    // names of the spin control and of its button.
    const char *name;
    QDateTime from;
    const char *stepper;
    const char *arrow;
    QDateTime to;
};

class Stepper : public Control, public ::testing::WithParamInterface<StepperCase>
{};

TEST_P(Stepper, ReachesTheSteppedDateOrStays)
{
    const StepperCase &c = GetParam();
    // make() shows the control and then connects the logging slots.
    make(c.from);
    events.clear();
    // Steppers are found by object name, and a hidden one would not take the click, so both are
    // asserted first.
    auto *stepper = w->findChild<TUpDown *>(c.stepper);
    ASSERT_NE(stepper, nullptr);
    ASSERT_TRUE(stepper->isVisible());
    // The arrow is a QToolButton child found by its object name, "Up" or "Down".
    QTest::mouseClick(stepper->findChild<QToolButton *>(c.arrow), Qt::LeftButton);
    EXPECT_EQ(w->DateTime(), c.to);
    // Change is logged only when the stepped date differs from the start.
    EXPECT_EQ(events.contains("Change"), c.to != c.from);
    // The steppers always show the chosen date.
    EXPECT_EQ(w->findChild<TUpDown *>("udYear")->value(), c.to.date().year());
    EXPECT_EQ(w->findChild<TUpDown *>("udMonth")->value(), c.to.date().month());
}

// A month or year step keeps the day where it exists and otherwise lowers it to the month's last
// day, and it resets the time to midnight. Steps beyond 2500-12 or before 0001-01 are refused, and
// the date and time stay as they were, 07:00 included.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stepper,
    ::testing::Values(
        StepperCase{"MonthUpFromDecember", at(2013, 12, 31, QTime(8, 0)), "udMonth", "Up",
                    at(2014, 1, 31)},
        StepperCase{"MonthDownFromJanuary", at(2014, 1, 5), "udMonth", "Down", at(2013, 12, 5)},
        StepperCase{"MonthDownFromMarch31", at(2013, 3, 31), "udMonth", "Down", at(2013, 2, 28)},
        StepperCase{"YearUpFromALeapDay", at(2012, 2, 29), "udYear", "Up", at(2013, 2, 28)},
        StepperCase{"MonthUpFromDecember2500Stays", at(2500, 12, 31), "udMonth", "Up",
                    at(2500, 12, 31)},
        StepperCase{"YearUpFrom2500Stays", at(2500, 6, 1, QTime(7, 0)), "udYear", "Up",
                    at(2500, 6, 1, QTime(7, 0))},
        StepperCase{"MonthDownFromJanuaryOfYear1Stays", at(1, 1, 1), "udMonth", "Down",
                    at(1, 1, 1)},
        StepperCase{"YearDownToYear1", at(2, 3, 4), "udYear", "Down", at(1, 3, 4)}),
    [](const ::testing::TestParamInfo<StepperCase> &p) { return std::string(p.param.name); });

struct StepRunCase {
    const char *name;
    QDateTime from;
    const char *stepper;
    const char *arrow;
    // One expected date per click; each click starts from the previous result, not from `from`.
    std::vector<QDateTime> reached; // after each click
};

class StepRun : public Control, public ::testing::WithParamInterface<StepRunCase>
{};

TEST_P(StepRun, FollowsTheJulianMonthsAndTheSwitchOf1582)
{
    const StepRunCase &c = GetParam();
    make(c.from);
    auto *stepper = w->findChild<TUpDown *>(c.stepper);
    ASSERT_NE(stepper, nullptr);
    // Clicks are checked one at a time, so a run traces a chain of steps.
    for (const QDateTime &expected : c.reached) {
        QTest::mouseClick(stepper->findChild<QToolButton *>(c.arrow), Qt::LeftButton);
        // Stops at the first wrong date, since every later step would start from it.
        ASSERT_EQ(w->DateTime(), expected);
        // The expected date's labels are what the steppers, the month label and the grid are
        // compared against, whichever calendar the day falls in.
        const CalendarDate labels = toCalendarDate(expected.date());
        EXPECT_EQ(w->findChild<TUpDown *>("udYear")->value(), labels.year);
        EXPECT_EQ(w->findChild<TUpDown *>("udMonth")->value(), labels.month);
        EXPECT_EQ(w->findChild<QLabel *>("lblMonth")->text(), QString::number(labels.month));
        EXPECT_EQ(w->dayGrid()->currentCell(), cellOfDay(*w, labels.day));
    }
}

// From Julian September 10, the 10th does not exist in October 1582, so it drops to the 4th, and
// November keeps the 4th. From Julian January 31, 1500, February gives the 29th, and March keeps
// the 29th, not the first 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepRun,
    ::testing::Values(
        StepRunCase{"MonthUpThroughOctober1582",
                    julianAt(1582, 9, 30),
                    "udMonth",
                    "Up",
                    {at(1582, 10, 30), at(1582, 11, 30)}},
        StepRunCase{"MonthDownThroughOctober1582",
                    at(1582, 11, 30),
                    "udMonth",
                    "Down",
                    {at(1582, 10, 30), julianAt(1582, 9, 30)}},
        // The 10th does not exist in October 1582: lowered to the 4th, it stays the 4th.
        StepRunCase{"MonthUpIntoTheMissingDays",
                    julianAt(1582, 9, 10),
                    "udMonth",
                    "Up",
                    {julianAt(1582, 10, 4), at(1582, 11, 4)}},
        StepRunCase{"MonthUpFromJanuary31IntoJulianFebruary",
                    julianAt(1500, 1, 31),
                    "udMonth",
                    "Up",
                    {julianAt(1500, 2, 29), julianAt(1500, 3, 29)}},
        StepRunCase{"YearUpFromTheJulianLeapDay",
                    julianAt(1500, 2, 29),
                    "udYear",
                    "Up",
                    {julianAt(1501, 2, 28), julianAt(1502, 2, 28)}},
        StepRunCase{"YearUpOntoTheJulianLeapYear",
                    julianAt(1499, 2, 28),
                    "udYear",
                    "Up",
                    {julianAt(1500, 2, 28), julianAt(1501, 2, 28)}}),
    [](const ::testing::TestParamInfo<StepRunCase> &p) { return std::string(p.param.name); });

TEST_F(Control, TheTodayLinkAndTheLabelsReactToTheMouse)
{
    // From 2015-02-14, the today label must carry the pointing cursor, unlike the selected-date
    // label, and clicking it moves to clock.now().
    make(at(2015, 2, 14));
    auto *today = w->findChild<QLabel *>("lblToday");
    EXPECT_EQ(today->text(), "今天");
    EXPECT_EQ(today->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w->findChild<QLabel *>("lblSelected")->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(today, Qt::LeftButton);
    EXPECT_EQ(w->DateTime(), clock.now());

    auto *month = w->findChild<QMenu *>("MenuMonth");
    // A left click on the month number opens the month menu.
    QTest::mouseClick(w->findChild<QLabel *>("lblMonth"), Qt::LeftButton);
    EXPECT_TRUE(month->isVisible());
    // Each popup is hidden before the next check, so a visible menu shows only the latest action's
    // effect.
    month->hide();
    auto *year = w->findChild<QMenu *>("MenuYear");
    // The positions are local and global points; the reason is Mouse, as for a right click.
    QContextMenuEvent menuKey(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(100, 100));
    QApplication::sendEvent(w->findChild<QLabel *>("lblYearSign"), &menuKey);
    EXPECT_TRUE(year->isVisible());
    year->hide();
    // The grid offers the year menu only while the title bar is hidden.
    QContextMenuEvent onGrid(QContextMenuEvent::Mouse, QPoint(50, 50), QPoint(100, 100));
    QApplication::sendEvent(w->dayGrid(), &onGrid);
    EXPECT_FALSE(year->isVisible());
    w->setShowTitle(false);
    QApplication::sendEvent(w->dayGrid(), &onGrid);
    EXPECT_TRUE(year->isVisible());
    year->hide();
}

TEST_F(Control, TitleLabelsShowTheChosenYearAndMonth)
{
    // 1948 checks both the year and month labels and the era text, which lblSelected must begin
    // with.
    make(at(1948, 11, 3));
    EXPECT_EQ(w->findChild<QLabel *>("lblYear")->text(), "1948");
    auto *month = w->findChild<QLabel *>("lblMonth");
    EXPECT_EQ(month->text(), "11");
    // The month label's right edge is taken with two digits and must not move with one, so the
    // number keeps right-aligned against the month sign.
    const int right = month->geometry().right();
    w->setDateTime(at(1948, 2, 3));
    EXPECT_EQ(month->text(), "2");
    EXPECT_EQ(month->geometry().right(), right) << "the number ends left of the month sign";
    EXPECT_LT(right, w->findChild<QLabel *>("lblMonthSign")->x() + 2);
    EXPECT_TRUE(w->findChild<QLabel *>("lblSelected")->text().startsWith("[近、现代]中华民国"));
}

// --- menus ----------------------------------------------------------------------------------

QAction *action(const TChnCalendar &w, const char *name)
{
    // Searches every child object of the control by object name; a missing name is recorded as a
    // failure that names it.
    auto *a = w.findChild<QAction *>(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
}

TEST_F(Control, TheMonthMenuHasTodayAndTheTwelveChineseMonthNames)
{
    make(at(2015, 1, 31));
    // The menus are filled just after the control's first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->findChild<QMenu *>("MenuMonth")->isEmpty(); }));
    const QList<QAction *> entries = w->findChild<QMenu *>("MenuMonth")->actions();
    // There are fourteen entries: today, a separator and twelve months.
    ASSERT_EQ(entries.size(), 14);
    EXPECT_EQ(entries[0]->objectName(), "MenuMonth_ToDay");
    EXPECT_EQ(entries[0]->text(), "今日");
    EXPECT_TRUE(entries[0]->font().bold());
    EXPECT_EQ(w->findChild<QMenu *>("MenuMonth")->defaultAction(), entries[0]);
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[1]->objectName(), "MenuMonth_ToDay_");
    const char *names[] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                           "七月", "八月", "九月", "十月", "十一月", "十二月"};
    for (int m = 1; m <= 12; ++m) {
        // Object names count months from 0 while data counts from 1, so entry m + 1 is named
        // MenuMonth_{m - 1} and carries m.
        EXPECT_EQ(entries[m + 1]->objectName(), QStringLiteral("MenuMonth_%1").arg(m - 1));
        EXPECT_EQ(entries[m + 1]->text(), QString::fromUtf8(names[m - 1]));
        EXPECT_EQ(entries[m + 1]->data().toInt(), m);
    }
    // MenuMonth_1 carries February; from January 31, 2015 it gives February 28, since that month
    // has no 31st.
    action(*w, "MenuMonth_1")->trigger();
    EXPECT_EQ(w->DateTime(), at(2015, 2, 28));
    action(*w, "MenuMonth_ToDay")->trigger();
    EXPECT_EQ(w->DateTime(), clock.now());
}

TEST_F(Control, TheYearMenuOffersTheDecadeYearsFrom10AndEveryYearFrom1900)
{
    make(at(2015, 1, 31));
    auto *menu = w->findChild<QMenu *>("MenuYear");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isEmpty(); }));
    const QList<QAction *> entries = menu->actions();
    // The 24 entries are today, two named separators around the history submenu, and 20 decade
    // submenus for 1900 through 2090.
    ASSERT_EQ(entries.size(), 24);
    EXPECT_EQ(entries[0]->objectName(), "MenuYear_ToDay");
    EXPECT_EQ(menu->defaultAction(), entries[0]);
    EXPECT_EQ(entries[1]->objectName(), "MenuYear_ToDay_1");
    EXPECT_EQ(entries[2]->text(), "历史日期");
    EXPECT_EQ(entries[3]->objectName(), "MenuYear_ToDay_2");

    QList<int> offered;
    auto *history = w->findChild<QMenu *>("MenuYear_History");
    ASSERT_EQ(history->actions().size(), 19);
    for (int k = 0; k < 19; ++k) {
        // Century k has base r = 10 + 100k and is titled r - 10; its ten years are r, r + 10 … r +
        // 90. For example, k = 18 gives r = 1810, the title "1800" and the years 1810 to 1900.
        const int r = 10 + 100 * k;
        QMenu *century = history->actions()[k]->menu();
        ASSERT_NE(century, nullptr);
        EXPECT_EQ(century->title(), QString::number(r - 10));
        EXPECT_EQ(century->objectName(), QStringLiteral("MenuYear_History_%1").arg(r));
        ASSERT_EQ(century->actions().size(), 10);
        for (int j = 0; j < 10; ++j) {
            QAction *year = century->actions()[j];
            EXPECT_EQ(year->objectName(), QStringLiteral("MenuYear_History_%1").arg(r + 10 * j));
            EXPECT_EQ(year->text(), QString::number(r + 10 * j));
            offered << year->data().toInt();
        }
    }
    for (int k = 0; k < 20; ++k) {
        // Decade submenus cover 1900 to 2090, ten years each, so together they reach 2099.
        const int d = 1900 + 10 * k;
        QMenu *decade = entries[4 + k]->menu();
        ASSERT_NE(decade, nullptr);
        EXPECT_EQ(decade->title(), QString::number(d));
        EXPECT_EQ(decade->objectName(), QStringLiteral("MenuYear_%1").arg(d));
        ASSERT_EQ(decade->actions().size(), 10);
        for (int j = 0; j < 10; ++j) {
            EXPECT_EQ(decade->actions()[j]->objectName(), QStringLiteral("MenuYear_%1").arg(d + j));
            offered << decade->actions()[j]->data().toInt();
        }
    }
    // Taken together, history and decades offer years from 10 to 2099.
    EXPECT_EQ(*std::min_element(offered.begin(), offered.end()), 10);
    EXPECT_EQ(*std::max_element(offered.begin(), offered.end()), 2099);

    // 1900 from its decade and from the century submenu captioned 1800 lead to one date.
    decltype(entries) decade1900 = w->findChild<QMenu *>("MenuYear_1900")->actions();
    decade1900[0]->trigger();
    const QDateTime viaDecade = w->DateTime();
    // Resets to January 31, 2015 so the second path starts where the first one did.
    w->setDateTime(at(2015, 1, 31));
    // The last action of the century titled 1800 is 1810 + 90 = 1900, so both paths must land on
    // 1900-01-31.
    w->findChild<QMenu *>("MenuYear_History_1810")->actions().last()->trigger();
    EXPECT_EQ(w->DateTime(), viaDecade);
    EXPECT_EQ(viaDecade, at(1900, 1, 31));
}

// --- window creation and properties ---------------------------------------------------------

TEST_F(Control, WindowCreationGoesToTodayAndShowsTheTitle)
{
    // A standalone control not built by make(): default size, no date and no title until it is
    // shown.
    TChnCalendar fresh;
    record(fresh);
    EXPECT_EQ(fresh.size(), QSize(313, 253));
    EXPECT_FALSE(fresh.DateTime().isValid());
    EXPECT_FALSE(fresh.ShowTitle());
    fresh.show();
    EXPECT_EQ(fresh.DateTime(), clock.now());
    EXPECT_EQ(events, QStringList{"Change"});
    EXPECT_TRUE(fresh.ShowTitle());
    // Once the title is shown, the grid sits 8 px in from the sides and 40 px below the top.
    EXPECT_EQ(fresh.dayGrid()->geometry(), QRect(8, 40, 298, 186));
    // The menus are filled just after the first frame.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fresh.findChild<QMenu *>("MenuMonth")->actions().size() == 14; }));

    // A date chosen before the window exists is kept.
    TChnCalendar early;
    // Set before the first show, this date is not replaced by today when the control is shown.
    early.setDateTime(at(2015, 2, 14));
    early.show();
    EXPECT_EQ(early.DateTime(), at(2015, 2, 14));
}

TEST_F(Control, RefusedDatesChangeNothingOnScreen)
{
    // 2500-12-31 is the last date the steppers accept, as the Stepper cases show.
    make(at(2500, 12, 31));
    const QImage before = w->grab().toImage();
    events.clear();
    // Past the last date, invalid, and equal to the current date: none of these may raise a signal
    // or change a pixel of the grab.
    w->setDateTime(at(2501, 1, 1));
    w->setDateTime(QDateTime());
    w->setDateTime(at(2500, 12, 31));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(w->grab().toImage(), before);
}

TEST_F(Control, InitialPropertyValues)
{
    // Checks the defaults of a control that has never been shown.
    TChnCalendar c;
    EXPECT_FALSE(c.ShowWeekNum());
    EXPECT_TRUE(c.ShowFrame());
    EXPECT_TRUE(c.ShowBackYearMonth());
    EXPECT_TRUE(c.ShowWeekNumLine());
    EXPECT_FALSE(c.HideSelection());
    EXPECT_EQ(c.FontDate().family(), "黑体");
    EXPECT_EQ(c.FontDate().pointSize(), 9);
    EXPECT_TRUE(c.FontDate().bold());
    EXPECT_EQ(c.FontCnDate().family(), "宋体");
    EXPECT_EQ(c.ColorTitleWeekEnd(), QColor(0xD5, 0, 0));
    EXPECT_EQ(c.ColorLunarHolDay(), QColor(0x4D, 0x4D, 0xFF));
    EXPECT_EQ(c.ColorHoliday(), QColor(0xA4, 0x52, 0x00));
    EXPECT_EQ(c.ColorSelectedStart(), QColor(0x00, 0xAE, 0x53));
    EXPECT_EQ(c.ColorBackYear(), QColor(0xFF, 0xE8, 0xDD));
    EXPECT_EQ(c.ColorTitleMonth(), QColor(0x80, 0x80, 0xC0));
    EXPECT_EQ(c.ColorTitleToday(), QColor(0, 0, 255));
    EXPECT_EQ(c.ColorTitleSelected(), QColor(0x75, 0x75, 0x75));
    EXPECT_EQ(c.AlphaBlend(), 50);
    EXPECT_FALSE(c.Center() || c.Stretch() || c.Transparent());
    // The today colour must reach the today label's palette as its text colour.
    c.setColorTitleToday(QColor(1, 2, 3));
    EXPECT_EQ(c.findChild<QLabel *>("lblToday")->palette().color(QPalette::WindowText),
              QColor(1, 2, 3));
}

TEST_F(Control, ADayColourChangeRebuildsTheMonthWithoutAChangeEvent)
{
    make(at(2015, 2, 10));
    events.clear();
    // In February 2015 the 2nd is cell 2, so its colour shows whether the month was rebuilt; the
    // empty event log shows no Change was raised.
    w->setColorDate(QColor(1, 2, 3));
    EXPECT_EQ(w->model().cell(2).DateColor, QColor(1, 2, 3));
    EXPECT_TRUE(events.isEmpty());
}

// --- drawing --------------------------------------------------------------------------------

QImage gridImage(TChnCalendar &w)
{
    // Converting to RGB32 drops alpha, so the grab compares by colour alone.
    return w.dayGrid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage layerUnderGrid(const TChnCalendar &w)
{
    // Cuts the grid's rectangle out of the control-sized layer, which aligns its pixels with a
    // grab of the grid.
    return w.backgroundLayer().copy(w.dayGrid()->geometry());
}

// Where in r the drawing visibly differs from the background; the faintest fringes of
// antialiasing do not count.
QRect inkIn(const QImage &drawn, const QImage &background, const QRect &r)
{
    // A pixel counts when any channel differs by more than 24 of 255.
    constexpr int kVisible = 24;
    QRect ink;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = background.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > kVisible ||
                std::abs(qGreen(a) - qGreen(b)) > kVisible ||
                std::abs(qBlue(a) - qBlue(b)) > kVisible)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

TEST_F(Control, ThePaintedControlIsTheLayerUnderItsLabelsAndGrid)
{
    make(at(2015, 2, 14));
    // cacheKey identifies the image data, so an unchanged key means the layer was not built again.
    const qint64 layer = w->backgroundLayer().cacheKey();
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Below the grid's right end nothing lies over the layer.
    EXPECT_EQ(shot.pixel(415, 240), w->backgroundLayer().pixel(415, 240));
    // A repaint copies the layer; it does not render it again.
    w->update();
    w->repaint();
    EXPECT_EQ(w->backgroundLayer().cacheKey(), layer);
    w->setDateTime(at(2015, 3, 14));
    // Moving to another month must build a new layer.
    EXPECT_NE(w->backgroundLayer().cacheKey(), layer);
}

struct LayoutCase {
    const char *name;
    QDate date;
    QSize size;
};

class DayCellInk : public Control, public ::testing::WithParamInterface<LayoutCase>
{};

// Day number and lunar text stay off every edge of their cell, so no glyph is cut, and the
// two never touch.
TEST_P(DayCellInk, StaysInsideItsCell)
{
    make(QDateTime(GetParam().date, QTime(0, 0)));
    // The control is resized after make(), so the layout runs again at each case's size.
    w->resize(GetParam().size);
    const QImage drawn = gridImage(*w);
    const QImage under = layerUnderGrid(*w);
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const QPoint cell((i - 1) % 7 + 1, (i - 1) / 7 + 1);
        // Cells without a date are skipped. So is the current cell, which has its own frame
        // drawing.
        if (!w->model().cell(i).HasDate || cell == w->dayGrid()->currentCell())
            continue;
        const QRect r = w->dayGrid()->cellRect(cell.x(), cell.y());
        const QRect ink = inkIn(drawn, under, r);
        ASSERT_FALSE(ink.isEmpty()) << "cell " << i;
        // Strict comparisons leave at least one clear pixel on each side of the cell.
        EXPECT_GT(ink.top(), r.top()) << "cell " << i;
        EXPECT_LT(ink.bottom(), r.bottom()) << "cell " << i;
        EXPECT_GT(ink.left(), r.left()) << "cell " << i;
        EXPECT_LT(ink.right(), r.right()) << "cell " << i;
        // An empty pixel row between the number and the lunar text.
        const QRect top(r.left(), r.top(), r.width(), r.height() / 2);
        const QRect bottom(r.left(), r.top() + r.height() / 2, r.width(),
                           r.height() - r.height() / 2);
        EXPECT_FALSE(inkIn(drawn, under, top).isEmpty()) << "cell " << i;
        EXPECT_FALSE(inkIn(drawn, under, bottom).isEmpty()) << "cell " << i;
        EXPECT_LT(inkIn(drawn, under, top).bottom() + 1, inkIn(drawn, under, bottom).top())
            << "cell " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DayCellInk,
    ::testing::Values(LayoutCase{"MainWindow", QDate(2015, 2, 14), QSize(419, 255)},
                      LayoutCase{"Created", QDate(2013, 3, 31), QSize(313, 253)},
                      LayoutCase{"Enlarged", QDate(2023, 3, 22), QSize(1200, 800)}),
    [](const ::testing::TestParamInfo<LayoutCase> &p) { return std::string(p.param.name); });

TEST_F(Control, DrawingHooksReplaceTextOrTakeTheDrawingOver)
{
    make(at(2015, 2, 14));
    const QImage plain = gridImage(*w);
    // The selected cell is the 14th, at (7, 2).
    const QRect selected = w->dayGrid()->cellRect(7, 2);
    const QRect other = w->dayGrid()->cellRect(2, 1); // the 2nd
    QList<int> days;
    QObject::connect(w.get(), &TChnCalendar::OnDrawDateCell, [&](TDrawDateCellArgs &a) {
        days << a.Day;
        // A cell's rectangle reaches the hook with its top-left at (0, 0), so hook drawing is in
        // cell coordinates.
        EXPECT_EQ(a.R.topLeft(), QPoint(0, 0));
        if (a.Day == 2)
            a.Text = QStringLiteral("9");
    });
    QObject::connect(w.get(), &TChnCalendar::OnDrawCnDateCell, [&](TDrawDateCellArgs &a) {
        // Turning off the default lunar drawing only for the selected cell lets the case see what
        // else that switch removes.
        if (a.Selected)
            a.defaultDraw = false;
    });
    const QImage hooked = gridImage(*w);
    // February 2015 has 28 days, and the hook runs once for each.
    EXPECT_EQ(days.size(), 28);
    EXPECT_NE(hooked.copy(other), plain.copy(other));
    // Without the default drawing of its lunar text the chosen cell has no frame either;
    // its gradient is still drawn.
    const QColor frame = w->ColorSelectedFrame();
    EXPECT_EQ(plain.pixelColor(selected.topLeft()), frame);
    EXPECT_NE(hooked.pixelColor(selected.topLeft()), frame);
    // Neighbouring top-row pixels match in the hooked image, which shows no frame line was drawn
    // over the gradient.
    EXPECT_EQ(hooked.pixelColor(selected.topLeft()),
              hooked.pixelColor(selected.topLeft() + QPoint(1, 0)));
    EXPECT_NE(hooked.pixel(selected.topLeft()), layerUnderGrid(*w).pixel(selected.topLeft()));
    const int h = selected.height();
    // The selected cell's lower half, inset by 2 px, must now differ from the plain grab, which
    // shows the lunar text was drawn there before.
    EXPECT_TRUE(inkIn(hooked, plain,
                      QRect(selected.left() + 2, selected.top() + h / 2 + 1, selected.width() - 4,
                            h / 2 - 2))
                    .isValid())
        << "the lunar text is gone";
}

TEST_F(Control, HideSelectionHidesTheChosenDayWhileTheGridHasNoFocus)
{
    make(at(2015, 2, 14));
    const QRect selected = w->dayGrid()->cellRect(7, 2);
    // A pixel just inside the selected cell's top-left, where the selection is painted.
    const QPoint probe = selected.topLeft() + QPoint(3, 1);
    w->dayGrid()->clearFocus();
    ASSERT_FALSE(w->dayGrid()->hasFocus());
    // Without focus the selection is still drawn until HideSelection is set.
    EXPECT_NE(gridImage(*w).pixel(probe), layerUnderGrid(*w).pixel(probe));
    w->setHideSelection(true);
    EXPECT_EQ(gridImage(*w).pixel(probe), layerUnderGrid(*w).pixel(probe));
}

TEST_F(Control, WithoutTheTitleTheGridCoversTheControlAndTheYearStillShows)
{
    make(at(2015, 2, 14));
    w->setShowTitle(false);
    // Without the title the grid takes the whole 419×255 control except a 2 px margin.
    EXPECT_EQ(w->dayGrid()->geometry(), QRect(2, 2, 415, 251));
    EXPECT_FALSE(w->findChild<TUpDown *>("udMonth")->isVisible());
    EXPECT_FALSE(w->findChild<TUpDown *>("udYear")->isVisible());
    // The large year and month are drawn into the layer under the grid.
    w->setShowBackYearMonth(false);
    const QImage bare = w->backgroundLayer();
    w->setShowBackYearMonth(true);
    EXPECT_NE(w->backgroundLayer(), bare);
    const QImage grid = gridImage(*w);
    int pale = 0;
    // Counts grid pixels exactly in ColorBackMonth, which only the large month in the layer
    // supplies.
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            pale += grid.pixelColor(x, y) == w->ColorBackMonth() ? 1 : 0;
    EXPECT_GT(pale, 1000) << "the large month shows through the cells";
}

TEST_F(Control, ShowWeekNumWidensOnlyColumnZero)
{
    make(at(2015, 2, 14));
    TChnDayGrid *grid = w->dayGrid();
    // There are nine columns: week numbers, seven days and a filler.
    std::array<int, 9> before{};
    for (int c = 0; c < 9; ++c)
        before[static_cast<std::size_t>(c)] = grid->columnWidth(c);
    EXPECT_TRUE(inkIn(gridImage(*w), layerUnderGrid(*w), grid->cellRect(0, 1)).isEmpty());
    w->setShowWeekNum(true);
    // Column 0 grows by 12 px at once, while the day columns keep their widths until the next
    // layout.
    EXPECT_EQ(grid->columnWidth(0), before[0] + 12);
    for (int c = 1; c < 9; ++c)
        EXPECT_EQ(grid->columnWidth(c), before[static_cast<std::size_t>(c)]);
    EXPECT_FALSE(inkIn(gridImage(*w), layerUnderGrid(*w), grid->cellRect(0, 1)).isEmpty())
        << "week 5 is labelled";
    w->resize(420, 255); // the next layout divides the day columns again
    // At width 420 the day columns are re-divided: (405 - 18) / 7 - 1 = 387 / 7 - 1 = 55 - 1 = 54.
    EXPECT_EQ(grid->columnWidth(1), (405 - 18) / 7 - 1);
}

QImage pureBlueCorner()
{
    // A 40×30 red picture with two pure blue pixels, at (0, 0) and (10, 10).
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 0, 0));
    picture.setPixelColor(0, 0, Qt::blue);
    picture.setPixelColor(10, 10, Qt::blue);
    return picture;
}

TEST_F(Control, ABackgroundPictureBlendsExceptWhereItHasTheKeyColour)
{
    make(at(2015, 2, 14));
    w->setStretch(false);
    w->setShowBackYearMonth(false);
    // With no stretch and no large year, the bare layer is white at (5, 5).
    const QImage bare = w->backgroundLayer();
    w->setBackGround(pureBlueCorner());
    const QImage blended = w->backgroundLayer();
    // At 50 percent, white 255 and red 200 average to 227 and white and 0 to 127, with the halves
    // rounded down.
    EXPECT_EQ(blended.pixelColor(5, 5), QColor(227, 127, 127)); // white and red, half each
    // The blue pixel at (10, 10) lets the layer show through unchanged.
    EXPECT_EQ(blended.pixelColor(10, 10), bare.pixelColor(10, 10));
    EXPECT_EQ(blended.pixelColor(100, 100), bare.pixelColor(100, 100)); // not covered
    // Both alpha 0 and alpha 100 must leave the layer identical to the bare one.
    for (int alpha : {0, 100}) {
        w->setAlphaBlend(alpha);
        EXPECT_EQ(w->backgroundLayer(), bare) << alpha;
    }
    // Stretched, the picture covers the control's height.
    w->setAlphaBlend(50);
    w->setStretch(true);
    // Stretched, the picture reaches y = 250, far below its own 30 rows, with the same
    // half-and-half colour.
    EXPECT_EQ(w->backgroundLayer().pixelColor(5, 250), QColor(227, 127, 127));
    // An empty picture restores the bare layer.
    w->setBackGround(QImage());
    EXPECT_EQ(w->backgroundLayer(), bare);
}

// --- pictures for a person to look at -------------------------------------------------------

struct SnapshotCase {
    const char *name;
    QDate date;
    QSize size;
};

class Snapshot : public Control, public ::testing::WithParamInterface<SnapshotCase>
{};

// Writes pictures into the build folder; asserts only that the control drew its month.
TEST_P(Snapshot, GrabsTheMonth)
{
    const SnapshotCase &c = GetParam();
    // Resized after make(), like DayCellInk, so each size is laid out afresh.
    make(QDateTime(c.date, QTime(0, 0)));
    w->resize(c.size);
    const QImage image = w->grab().toImage();
    // The folder comes from the TEVUNA_SNAPSHOT_DIR macro and is created if missing.
    QDir().mkpath(QStringLiteral(TEVUNA_SNAPSHOT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/%1.png").arg(c.name)));
    // Pixel by pixel, three times larger, to see clipped or touching glyphs.
    EXPECT_TRUE(image.scaled(image.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(QStringLiteral(TEVUNA_SNAPSHOT_DIR "/%1_x3.png").arg(c.name)));
    // The grab must match the requested size, and the date must survive the resize.
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(w->DateTime().date(), c.date);
}

// Julian dates, the 1582 switch, year 1, 2500 and several sizes, for checking by eye.
INSTANTIATE_TEST_SUITE_P(
    Months, Snapshot,
    ::testing::Values(SnapshotCase{"feb2015", QDate(2015, 2, 14), QSize(419, 255)},
                      SnapshotCase{"mar2013", QDate(2013, 3, 31), QSize(419, 255)},
                      SnapshotCase{"mar2023_leap", QDate(2023, 3, 22), QSize(419, 255)},
                      SnapshotCase{"jan0001", QDate(1, 1, 1), QSize(419, 255)},
                      SnapshotCase{"dec2100", QDate(2100, 12, 31), QSize(419, 255)},
                      SnapshotCase{"mar2300_leap", QDate(2300, 3, 22), QSize(419, 255)},
                      SnapshotCase{"dec2500", QDate(2500, 12, 31), QSize(419, 255)},
                      SnapshotCase{"feb2015_large", QDate(2015, 2, 14), QSize(1200, 800)},
                      SnapshotCase{"mar2023_wide", QDate(2023, 3, 22), QSize(800, 255)},
                      SnapshotCase{"jan0001_created", QDate(1, 1, 1), QSize(313, 253)},
                      SnapshotCase{"oct1582", QDate(1582, 10, 15), QSize(419, 255)},
                      SnapshotCase{"feb1500_julian", julian(1500, 2, 29), QSize(419, 255)}),
    [](const ::testing::TestParamInfo<SnapshotCase> &p) { return std::string(p.param.name); });

} // namespace
} // namespace tevuna
