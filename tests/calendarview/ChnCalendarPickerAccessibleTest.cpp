// What a screen reader is told of the calendar: every day said whole, the grid a table of its
// 42 cells with the chosen one selected, a cell's press choosing its day; and the pictures
// and labels made buttons.
#include "calendarview/ChnCalendarPicker.h"

#include "base/Accessible.h"
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tevuna {
namespace {

int cellOf(const ChnCalendarPickerModel &m, const QDate &date)
{
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i)
        if (m.cell(i).HasDate && m.cell(i).Date == date)
            return i;
    return 0;
}

struct Spoken {
    QDate date;
    const char *expected; // the whole name, or its start where it ends in "…"
};

class SpokenDay : public ::testing::TestWithParam<Spoken>
{};

TEST_P(SpokenDay, SaysTheDayAsAPersonWould)
{
    const Spoken &c = GetParam();
    ChnCalendarPickerModel m;
    m.setToday(QDate(2000, 1, 1));
    ASSERT_TRUE(m.setDateTime(QDateTime(c.date, QTime(0, 0))));
    const QString said = m.spokenCell(cellOf(m, c.date));
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.endsWith(QStringLiteral("…")))
        EXPECT_TRUE(said.startsWith(expected.chopped(1))) << said.toStdString();
    else
        EXPECT_EQ(said, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Days, SpokenDay,
    ::testing::Values(Spoken{QDate(2026, 12, 14), "2026年12月14日 星期一，农历冬月初六"},
                      Spoken{QDate(2026, 12, 22), "2026年12月22日 星期二，农历冬月十四，冬至"},
                      // The new moon's day shows the month; it is said with its day.
                      Spoken{QDate(2026, 2, 17), "2026年2月17日 星期二，农历正月初一，春节"},
                      Spoken{QDate(2026, 10, 1), "2026年10月1日 星期四，农历八月廿一，国庆节"},
                      // A leap month is drawn short and said whole.
                      Spoken{QDate(2025, 7, 25), "2025年7月25日 星期五，农历闰六月初一"},
                      // Before the reform the day is said by its Julian labels.
                      Spoken{QDate(1582, 10, 14), "1582年10月4日 星期四，农历…"}));

TEST(SpokenCell, AddsTheMemoTheYearlyDaysAndTodayAndNamesTheInformationCells)
{
    ChnCalendarPickerModel m;
    const QDate day(2026, 12, 14);
    m.setToday(day);
    ASSERT_TRUE(m.setDateTime(QDateTime(day, QTime(0, 0))));
    m.setMemoDates({day});
    m.setYearlyDays({{day, {QStringLiteral("妈妈生日")}}});
    EXPECT_EQ(m.spokenCell(cellOf(m, day)),
              QStringLiteral("2026年12月14日 星期一，农历冬月初六，有记事，妈妈生日，今天"));
    // Before the 1st and after the last day: nothing to say; the information cells their text.
    EXPECT_EQ(m.spokenCell(1), QString());
    EXPECT_EQ(m.spokenCell(ChnCalendarPickerModel::kLastDayCell), QString());
    EXPECT_EQ(m.spokenCell(ChnCalendarPickerModel::kAnimalYear), QStringLiteral("马年"));
}

class AccessibleCalendar : public ::testing::Test
{
protected:
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
};

TEST_F(AccessibleCalendar, TheGridIsATableOfNamedCellsWhosePressChoosesTheDay)
{
    TChnCalendar w;
    w.setDateTime(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    w.resize(419, 255);
    w.show();
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(w.dayGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    EXPECT_EQ(grid->text(QAccessible::Name), QStringLiteral("2026年12月 日历"));
    ASSERT_EQ(grid->childCount(), 42);
    const int chosen = w.model().chosenCell();
    for (int i = 0; i < 42; ++i) {
        QAccessibleInterface *cell = grid->child(i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), w.model().spokenCell(i + 1));
        EXPECT_EQ(cell->state().selected, i + 1 == chosen) << i;
        EXPECT_EQ(grid->indexOfChild(cell), i);
    }

    // The 20th chosen through its cell's press action, as a screen reader does it.
    QAccessibleInterface *twentieth = grid->child(cellOf(w.model(), QDate(2026, 12, 20)) - 1);
    ASSERT_NE(twentieth->actionInterface(), nullptr);
    twentieth->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents(); // the press comes after the answer to the reader
    EXPECT_EQ(w.DateTime().date(), QDate(2026, 12, 20));
    EXPECT_TRUE(twentieth->state().selected);
    // An empty cell has nothing to press.
    EXPECT_TRUE(grid->child(41 - 4)->actionInterface()->actionNames().isEmpty());

    // Another month: the same cells say the new days, the table its month.
    w.setDateTime(QDateTime(QDate(2027, 2, 6), QTime(0, 0)));
    EXPECT_EQ(grid->text(QAccessible::Name), QStringLiteral("2027年2月 日历"));
    EXPECT_TRUE(grid->child(cellOf(w.model(), QDate(2027, 2, 6)) - 1)
                    ->text(QAccessible::Name)
                    .startsWith(QStringLiteral("2027年2月6日 星期六，农历")));
}

TEST_F(AccessibleCalendar, TheTitleNamesItsArrowsAndMenus)
{
    TChnCalendar w;
    w.setShowTitle(true);
    w.setDateTime(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    QStringList names;
    for (QWidget *stop : w.tabStops())
        names << stop->accessibleName();
    EXPECT_EQ(names, (QStringList{"12月，选择月份", "上一个月", "下一个月", "2026年，选择年份",
                                  "上一年", "下一年", "今天", QString()}));
    EXPECT_EQ(w.tabStops().last(), w.dayGrid());
}

TEST(ActAsButton, APictureBecomesANamedButtonPressedBySpaceEnterAndItsAction)
{
    QWidget parent;
    auto *picture = new QLabel(QStringLiteral("图"), &parent); // a text makes it known as a label
    int presses = 0;
    actAsButton(picture, QStringLiteral("添加到桌面"), [&presses] { ++presses; });
    parent.show();
    EXPECT_TRUE(actsAsButton(picture));
    EXPECT_EQ(picture->focusPolicy(), Qt::TabFocus);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(picture);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("添加到桌面"));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 0) << "pressed before the reader had its answer";
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 1);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(picture, key);
    EXPECT_EQ(presses, 4);
    QTest::keyClick(picture, Qt::Key_Space, Qt::ControlModifier); // not a press
    QTest::keyClick(picture, Qt::Key_A);
    EXPECT_EQ(presses, 4);
}

} // namespace
} // namespace tevuna
