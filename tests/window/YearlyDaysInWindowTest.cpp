// The yearly days in the main window: added from a day's menu in the calendar and from the memo
// box's menu, listed from the options menu, marked in the month, named under the calendar and
// on the card of the day.
#include "app/Application.h"
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "notes/MemoBox.h"
#include "notes/YearlyDayDialog.h"
#include "notes/YearlyDayList.h"
#include "notes/YearlyDaysWindow.h"
#include "process/Commands.h"
#include "support/TestSupport.h"
#include "window/uMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

class YearlyDaysInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::reporter().clear();
        Clock::install(&clock);
        home.writeFile(QStringLiteral("Data/FormSize.ini"), "1\r\n750\r\n500\r\n0\r\n0\r\n");
        app = std::make_unique<Application>();
        ASSERT_TRUE(app->start());
        w = app->mainForm();
        w->show();
        QApplication::setActiveWindow(w);
    }
    void TearDown() override
    {
        app.reset();
        Clock::install(nullptr);
    }
    // The texts of the days of the shown month that carry a yearly day.
    QStringList marked() const
    {
        QStringList texts;
        const ChnCalendarPickerModel &m = w->ChnCalendar1->model();
        for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
            if (m.cell(i).HasDate && !m.cell(i).YearlyDays.isEmpty())
                texts << m.cell(i).Date.toString(Qt::ISODate) + QLatin1Char(' ') +
                             m.cell(i).YearlyDays.join(QLatin1Char('|'));
        }
        return texts;
    }
    // A right click on a day of the shown month.
    void rightClick(const QDate &date)
    {
        TChnDayGrid *grid = w->ChnCalendar1->dayGrid();
        const ChnCalendarPickerModel &m = w->ChnCalendar1->model();
        for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
            if (m.cell(i).Date == date) {
                const QPoint pos = grid->cellRect((i - 1) % 7 + 1, (i - 1) / 7 + 1).center();
                QContextMenuEvent event(QContextMenuEvent::Mouse, pos, grid->mapToGlobal(pos));
                QApplication::sendEvent(grid, &event);
                return;
            }
        }
        ADD_FAILURE() << "no cell for " << date.toString(Qt::ISODate).toStdString();
    }
    static QAction *action(QMenu *menu, const char *name)
    {
        for (QAction *a : menu->actions()) {
            if (a->objectName() == QLatin1String(name))
                return a;
        }
        return nullptr;
    }
    YearlyDayDialog *openDialog() const
    {
        for (YearlyDayDialog *d : w->findChildren<YearlyDayDialog *>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 2, 10), QTime(9, 0))};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
};

TEST_F(YearlyDaysInWindow, ADayAddedFromItsMenuIsMarkedNamedAndOnTheCard)
{
    rightClick(QDate(2026, 2, 10));
    ASSERT_TRUE(w->pmCalendarDay->isVisible());
    QAction *add = action(w->pmCalendarDay, "N_DayYearlyDay");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), QStringLiteral("每年的这一天…"));
    add->trigger();
    w->pmCalendarDay->close();
    YearlyDayDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->edtName->setText(QStringLiteral("妈妈生日"));
    dialog->btnOK->click();
    QApplication::processEvents();

    ASSERT_EQ(w->yearlyDays->days().size(), 1u);
    const QStringList marks = marked();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_TRUE(marks[0].startsWith(QStringLiteral("2026-02-10 妈妈生日（农历腊月")))
        << marks[0].toStdString();
    EXPECT_TRUE(w->ChnCalendar1->note().startsWith(QStringLiteral("今天：妈妈生日（农历腊月")))
        << w->ChnCalendar1->note().toStdString();

    // A year on, on another Gregorian day, counted.
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2027, 1, 15), QTime(0, 0)));
    QStringList nextYear = marked();
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2027, 2, 15), QTime(0, 0)));
    nextYear += marked();
    ASSERT_EQ(nextYear.size(), 1);
    EXPECT_TRUE(nextYear[0].contains(QStringLiteral("第 1 年"))) << nextYear[0].toStdString();
    // On that day, the line under the calendar names it too, not only today's days.
    const QDate nextDate = QDate::fromString(nextYear[0].left(10), QStringLiteral("yyyy-MM-dd"));
    w->ChnCalendar1->setDateTime(QDateTime(nextDate, QTime(0, 0)));
    EXPECT_TRUE(w->ChnCalendar1->note().contains(
        nextDate.toString(QStringLiteral("　yyyy年M月d日：妈妈生日（农历腊月"))))
        << w->ChnCalendar1->note().toStdString();

    // The card of the day (as `tevuna --apply` draws it) lists it above the memo in its colour.
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2026, 2, 10), QTime(0, 0)));
    w->runRequest(commandOfRequest(QStringLiteral("apply")));
    const QImage card(home.path(QStringLiteral("source/DeskTopBG/Content.bmp")));
    ASSERT_FALSE(card.isNull());
    int coloured = 0;
    for (int y = 180; y < 200; ++y) {
        for (int x = 10; x < 220; ++x) {
            const QRgb px = card.pixel(x, y);
            coloured += qRed(px) - qGreen(px) > 60 && qRed(px) - qBlue(px) > 20;
        }
    }
    EXPECT_GT(coloured, 50);
}

TEST_F(YearlyDaysInWindow, TheMemoBoxsMenuAndTheOptionsMenuReachTheDialogAndTheList)
{
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2026, 3, 8), QTime(0, 0)));
    QAction *memoAdd = action(w->rdtAbc->pmDeskTopMonCal, "N_MemoYearlyDay");
    ASSERT_TRUE(memoAdd);
    memoAdd->trigger();
    YearlyDayDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->yearlyDay().firstYear, 2026);
    dialog->rbGregorian->click();
    EXPECT_EQ(dialog->lblDate->text(), QStringLiteral("3月8日")) << "the memo box's day";
    dialog->edtName->setText(QStringLiteral("结婚纪念日"));
    dialog->btnOK->click();
    QApplication::processEvents();
    EXPECT_EQ(marked(), QStringList{QStringLiteral("2026-03-08 结婚纪念日（3月8日）")});

    QAction *list = action(w->popSysset, "N_YearlyDays");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(), QStringLiteral("每年的日子…"));
    list->trigger();
    ASSERT_TRUE(w->yearlyDaysWindow && w->yearlyDaysWindow->isVisible());
    // Over the main window, as its dialogs open, not at the screen's edge.
    const QPoint offset =
        w->yearlyDaysWindow->frameGeometry().center() - w->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    QTreeWidget *rows = w->yearlyDaysWindow->lstDays;
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    // 添加… starts on the calendar's chosen day, which the user may change in the dialog.
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2026, 4, 24), QTime(0, 0)));
    YearlyDayDialog *added = w->yearlyDaysWindow->addNew();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->lblDate->text(), QStringLiteral("农历三月初八"));
    added->close();
    // A click on the row shows its next occurrence.
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2026, 2, 10), QTime(0, 0)));
    emit rows->itemClicked(rows->topLevelItem(0), 0);
    EXPECT_EQ(w->ChnCalendar1->DateTime().date(), QDate(2026, 3, 8));
    rows->setCurrentItem(rows->topLevelItem(0));
    test::reporter().answer = true;
    w->yearlyDaysWindow->btnDelete->click();
    EXPECT_EQ(test::reporter().questions.size(), 1);
    EXPECT_TRUE(w->yearlyDays->days().empty());
    EXPECT_TRUE(marked().isEmpty()) << "the mark goes with the day";
    EXPECT_TRUE(test::reporter().errors.isEmpty());
}

} // namespace
