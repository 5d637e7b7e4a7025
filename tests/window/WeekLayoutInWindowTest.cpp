// The week's layout in the main window: 选项 ▸ 设置 ▸ 每周从星期一开始 and 显示周数, kept in
// Data/WeekLayout.ini and read again at the next start.
#include "app/Application.h"
#include "base/Clock.h"
#include "base/WeekLayout.h"
#include "calendarview/ChnCalendarPicker.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "process/Commands.h"
#include "support/TestSupport.h"
#include "wallpaper/uDeskBGSet.h"
#include "window/uMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Each test gets its own temporary home and a clock fixed at Monday 2026-12-28, 09:00. start() is
// kept apart from SetUp so a test can write files such as Data/WeekLayout.ini before the
// application reads them.
class WeekLayoutInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::reporter().clear();
        Clock::install(&clock);
        home.writeFile(QStringLiteral("Data/FormSize.ini"), "1\r\n750\r\n500\r\n0\r\n0\r\n");
    }
    void TearDown() override
    {
        // The application is destroyed before the clock is uninstalled, so it never runs without
        // the fixed clock.
        app.reset();
        Clock::install(nullptr);
    }
    void start()
    {
        app = std::make_unique<Application>();
        ASSERT_TRUE(app->start());
        w = app->mainForm();
        w->show();
    }
    // The day columns and the week-number column fill the grid's width with the filler.
    void expectColumnsFillTheGrid() const
    {
        TChnDayGrid *grid = w->ChnCalendar1->dayGrid();
        int sum = 0;
        // The grid has nine columns: column 0 for week numbers, 1..7 for the days and 8 as the
        // filler. Their widths must add up to the grid's width exactly, with at least 7 pixels
        // left to the filler.
        for (int c = 0; c <= 8; ++c)
            sum += grid->columnWidth(c);
        EXPECT_EQ(sum, grid->width());
        EXPECT_GE(grid->columnWidth(8), 7);
    }

    // The header and the month of the card the apply draws, as drawn with weeks from Monday
    // or from Sunday.
    bool cardMonthStartsOnMonday()
    {
        // The apply request redraws Content.bmp from the current settings. Its month area is then
        // compared with two reference drawings of the fixed day, one starting weeks on Monday and
        // one on Sunday.
        w->runRequest(commandOfRequest(QStringLiteral("apply")));
        const QImage card = QImage(home.path(QStringLiteral("source/DeskTopBG/Content.bmp")))
                                .convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(card.isNull());
        const QRect month(1, 28, 228, 140);
        const auto monthOf = [&](bool mondayFirst) {
            return drawContentImage({}, QDate(2026, 12, 28), {}, 1, {}, mondayFirst)
                .convertToFormat(QImage::Format_RGB32)
                .copy(month);
        };
        const QImage shown = card.copy(month);
        // The result returned below is meaningful only if the card matches one of the two layouts.
        EXPECT_TRUE(shown == monthOf(true) || shown == monthOf(false));
        return shown == monthOf(true);
    }

    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 12, 28), QTime(9, 0))};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
};

TEST_F(WeekLayoutInWindow, TheEntriesKeepTheChoiceAndLayTheMonthOutAtOnce)
{
    start();
    EXPECT_FALSE(w->ChnCalendar1->MondayFirst());
    EXPECT_FALSE(w->ChnCalendar1->ShowWeekNum());
    // Emitting aboutToShow makes the menu set its check marks from the current choice before they
    // are read.
    emit w->N_SettingsMenu->aboutToShow();
    EXPECT_FALSE(w->N_MondayFirst->isChecked());
    EXPECT_FALSE(w->N_WeekNumbers->isChecked());

    w->N_MondayFirst->trigger();
    // The file holds two CRLF-ended lines, Monday-first and then week numbers, each as 1 or 0.
    EXPECT_EQ(home.readFile(QStringLiteral("Data/WeekLayout.ini")), "1\r\n0\r\n");
    EXPECT_TRUE(w->ChnCalendar1->MondayFirst());
    EXPECT_EQ(w->ChnCalendar1->DateTime().date(), QDate(2026, 12, 28)) << "the day stays";
    // December 2026 starts on a Tuesday, so Monday the 28th opens the fifth Monday-first row: rows
    // 1..4 start Nov 30, Dec 7, 14 and 21.
    EXPECT_EQ(w->ChnCalendar1->dayGrid()->currentCell(), QPoint(1, 5)); // Monday, fifth row
    EXPECT_TRUE(cardMonthStartsOnMonday());

    w->N_WeekNumbers->trigger();
    EXPECT_EQ(home.readFile(QStringLiteral("Data/WeekLayout.ini")), "1\r\n1\r\n");
    EXPECT_TRUE(w->ChnCalendar1->ShowWeekNum());
    EXPECT_EQ(w->ChnCalendar1->dayGrid()->columnWidth(0), 18);
    expectColumnsFillTheGrid();
    EXPECT_TRUE(test::reporter().errors.isEmpty())
        << test::reporter().errors.join('\n').toStdString();

    w->N_MondayFirst->trigger();
    EXPECT_EQ(readWeekLayout(), (WeekLayout{false, true}));
    EXPECT_FALSE(w->ChnCalendar1->MondayFirst());
    // With Sunday first, the fifth row starts on Sunday the 27th, which moves Monday to column 2.
    EXPECT_EQ(w->ChnCalendar1->dayGrid()->currentCell(), QPoint(2, 5)); // Monday, Sunday first
    EXPECT_FALSE(cardMonthStartsOnMonday());
}

TEST_F(WeekLayoutInWindow, TheNextStartReadsTheFile)
{
    home.writeFile(QStringLiteral("Data/WeekLayout.ini"), "1\r\n1\r\n");
    start();
    EXPECT_TRUE(w->ChnCalendar1->MondayFirst());
    EXPECT_TRUE(w->ChnCalendar1->ShowWeekNum());
    // 2026 starts on a Thursday, so it has 53 ISO weeks, and the row of the 28th is week 53.
    EXPECT_EQ(w->ChnCalendar1->model().weekNum(5), QStringLiteral("53"));
    expectColumnsFillTheGrid();
    emit w->N_SettingsMenu->aboutToShow();
    EXPECT_TRUE(w->N_MondayFirst->isChecked());
    EXPECT_TRUE(w->N_WeekNumbers->isChecked());
}

// A choice that cannot be kept is said so, and the entry shows what the file still holds.
TEST_F(WeekLayoutInWindow, AChoiceThatCannotBeKeptIsReportedAndUndone)
{
    start();
    // A directory made at the file's path makes the write fail.
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("Data/WeekLayout.ini"))));
    w->N_MondayFirst->trigger();
    ASSERT_EQ(test::reporter().errors.size(), 1);
    EXPECT_TRUE(test::reporter().errors[0].startsWith(QStringLiteral("没能记下这个设置")));
    // After the failure, the check mark goes back to what the file still holds, which is the
    // default of 0.
    EXPECT_FALSE(w->N_MondayFirst->isChecked());
    EXPECT_FALSE(w->ChnCalendar1->MondayFirst());
}

} // namespace
