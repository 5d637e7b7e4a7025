// The main window's calendar beyond its day texts: 休/班 from the user's schedule file and
// an imported holiday calendar, the days that hold a memo, and today.
#include "app/Application.h"
#include "base/Clock.h"
#include "base/Gbk.h"
#include "base/HolidaysFile.h"
#include "base/LineFile.h"
#include "calendarview/ChnCalendarPicker.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "notes/MemoBox.h"
#include "support/TestSupport.h"
#include "sync/HolidaySubscription.h"
#include "window/HolidaySubscriptionDialog.h"
#include "window/WindowHolidaySubscription.h"
#include "window/uMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// SetUp installs the fixed clock and writes the window size file but starts nothing, so each test
// can write its Data files first and then call start(), letting the application read them on
// start.
class CalendarMarks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::reporter().clear();
        Clock::install(&clock);
        home.writeFile(QStringLiteral("Data/FormSize.ini"), "1\r\n750\r\n500\r\n0\r\n0\r\n");
    }
    void TearDown() override { Clock::install(nullptr); }
    void start()
    {
        app = std::make_unique<Application>();
        ASSERT_TRUE(app->start());
        w = app->mainForm();
        w->show();
        QApplication::setActiveWindow(w);
    }
    // Looks through cells 1 to kLastDayCell for the date; a date outside the shown grid yields a
    // default-built static cell, so its marks read as their defaults rather than failing.
    const TDayCell &cellOf(QDate date) const
    {
        const ChnCalendarPickerModel &m = w->ChnCalendar1->model();
        for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
            if (m.cell(i).HasDate && m.cell(i).Date == date)
                return m.cell(i);
        }
        static const TDayCell none;
        return none;
    }
    // Selecting the date first brings its month into the grid, so cellOf can find it.
    calendar::RestKind restOf(int y, int m, int d)
    {
        w->ChnCalendar1->setDateTime(QDateTime(QDate(y, m, d), QTime(12, 0)));
        return cellOf(QDate(y, m, d)).Rest;
    }
    // Decodes the lines and joins them again with CRLF plus a final CRLF, so comparisons are made
    // on text whatever the file's encoding; a missing file gives an empty string.
    QString holidaysFile() const
    {
        QFile f(home.path(QStringLiteral("Data/Holidays.ini")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return holidays::decodeLines(f.readAll()).join(QStringLiteral("\r\n")) +
               QStringLiteral("\r\n");
    }
    // Sample files are read from the source tree that TEVUNA_SOURCE_DIR names.
    static QString sample(const char *name)
    {
        return QDir(qEnvironmentVariable("TEVUNA_SOURCE_DIR"))
            .filePath(QStringLiteral("tests/base/data/") + QString::fromLatin1(name));
    }

    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 2, 10), QTime(9, 0))};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
};

TEST_F(CalendarMarks, TheUsersFileAddsAYearOverridesADayAndNamesItsBadLineWithoutStopping)
{
    // GBK-encoded: the first line adds a day in 2027, the second overrides a shipped day, and the
    // third has month 13, which must be reported by its line number as a notice without stopping
    // the start.
    home.writeFile(QStringLiteral("Data/Holidays.ini"),
                   gbk::encode(QStringLiteral("20270211,休,春节\r\n20260214,休,改成休息\r\n"
                                              "2026-13-01,休,坏\r\n")));
    start();
    ASSERT_EQ(test::reporter().notices.size(), 1);
    EXPECT_TRUE(test::reporter().notices[0].contains(QStringLiteral("第 3 行")))
        << test::reporter().notices[0].toStdString();
    EXPECT_TRUE(test::reporter().messages.isEmpty()) << "nothing blocks the start";
    EXPECT_EQ(cellOf(QDate(2026, 2, 14)).Rest, calendar::RestKind::Rest) << "the user's line wins";
    // 2026-02-28 is marked Work by the shipped table, since the user's file does not mention it.
    EXPECT_EQ(cellOf(QDate(2026, 2, 28)).Rest, calendar::RestKind::Work) << "shipped";
    EXPECT_EQ(restOf(2027, 2, 11), calendar::RestKind::Rest);

    // Edited while the program runs: read again when the user comes back to the window.
    home.writeFile(QStringLiteral("Data/Holidays.ini"),
                   gbk::encode(QStringLiteral("20270211,班,春节\r\n")));
    // An activation change is what makes the window read the file again; the rewritten, valid file
    // adds no second notice.
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(w, &activation);
    EXPECT_EQ(cellOf(QDate(2027, 2, 11)).Rest, calendar::RestKind::Work);
    EXPECT_EQ(test::reporter().notices.size(), 1) << "a good file is not reported";
}

TEST_F(CalendarMarks, ImportingAHolidayCalendarWritesOnlyNewDaysAndShowsThemAtOnce)
{
    start();
    // Each trigger takes the next path in order: the same calendar twice, then a non-calendar
    // file, then an empty string, which acts as a cancelled dialog.
    QStringList chosen{sample("icalendar_written.ics"), sample("icalendar_written.ics"),
                       sample("chinese-days-LICENSE"), QString()};
    // Replaces the file dialog so the import runs without user interaction.
    w->chooseHolidayCalendar = [&chosen] { return chosen.takeFirst(); };

    w->N_ImportHolidays->trigger();
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().messages[0].startsWith(
        QStringLiteral("已从“icalendar_written.ics”导入 18 天节假日安排：休 17 天，班 1 天。")))
        << test::reporter().messages[0].toStdString();
    EXPECT_TRUE(test::reporter().messages[0].contains(QStringLiteral("1 个日程没有标明")));
    const QString file = holidaysFile();
    // Each expected line is wrapped in CRLF so it only matches whole lines of the file.
    EXPECT_TRUE(file.contains(QStringLiteral("\r\n20270206,休,春节\r\n"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("\r\n20270220,班,春节\r\n")));
    EXPECT_TRUE(file.contains(QStringLiteral("\r\n20271001,休,国庆节\r\n")));
    EXPECT_EQ(restOf(2027, 2, 20), calendar::RestKind::Work);
    EXPECT_EQ(cellOf(QDate(2027, 2, 6)).RestName, QStringLiteral("春节"));

    // The same calendar again adds nothing; a file that is no calendar is refused; a cancelled
    // dialog does nothing.
    w->N_ImportHolidays->trigger();
    // A second import of the same calendar finds every day already present and leaves the file
    // byte-for-byte the same.
    EXPECT_TRUE(test::reporter().messages.value(1).contains(QStringLiteral("无需导入")));
    EXPECT_EQ(holidaysFile(), file);
    w->N_ImportHolidays->trigger();
    EXPECT_TRUE(test::reporter().messages.value(2).contains(QStringLiteral("不是 iCalendar")));
    w->N_ImportHolidays->trigger();
    // The cancelled dialog adds no fourth message and writes nothing.
    EXPECT_EQ(test::reporter().messages.size(), 3);
    EXPECT_EQ(holidaysFile(), file);
}

// A year after every known schedule says so under the calendar, until its schedule arrives.
TEST_F(CalendarMarks, AYearWithoutAScheduleSaysSoQuietly)
{
    start();
    // One year past the last year in the built-in table: its 31 December has no note, its 1
    // January has one.
    const int next = calendar::RestTableLastYear() + 1;
    w->ChnCalendar1->setDateTime(QDateTime(QDate(next - 1, 12, 31), QTime(12, 0)));
    EXPECT_EQ(w->ChnCalendar1->note(), QString());
    w->ChnCalendar1->setDateTime(QDateTime(QDate(next, 1, 1), QTime(12, 0)));
    EXPECT_EQ(w->ChnCalendar1->note(),
              QStringLiteral("%1 年放假安排未收录：选项 ▸ 节假日 ▸ 订阅节假日日历…（也可导入）")
                  .arg(next));
    auto *note = w->ChnCalendar1->findChild<QLabel *>(QStringLiteral("lblNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    // The note has to fit inside the calendar's width.
    EXPECT_LE(note->geometry().right(), w->ChnCalendar1->width());
    // A screenshot is saved only when TEVUNA_SCREENSHOT_DIR is set and the folder can be made.
    const QString folder = qEnvironmentVariable("TEVUNA_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(QDir(folder).filePath(QStringLiteral("rest_note.png")), "PNG");

    // The user's own schedule of that year makes it known.
    home.writeFile(QStringLiteral("Data/Holidays.ini"),
                   QStringLiteral("%1,休,元旦\r\n").arg(next * 10000 + 101).toUtf8());
    w->refreshHolidays();
    EXPECT_EQ(w->ChnCalendar1->note(), QString());
    EXPECT_FALSE(note->isVisible());
}

TEST_F(CalendarMarks, EditingCreatesTheFileWithItsExplanationAndOpensIt)
{
    start();
    QList<QUrl> opened;
    bool editor = true;
    // Replaces opening the file in an editor; the returned value lets the test pretend that an
    // editor did or did not take the file.
    w->openUrl = [&](const QUrl &url) {
        opened << url;
        return editor;
    };
    w->N_EditHolidays->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), home.path(QStringLiteral("Data/Holidays.ini")));
    // Made for a person to edit: UTF-8, as the editors of Linux read it.
    const QByteArray bytes = home.readFile(QStringLiteral("Data/Holidays.ini"));
    EXPECT_TRUE(bytes.startsWith(QStringLiteral("# 节假日安排").toUtf8())) << bytes.toStdString();
    // The freshly made file, explanation included, has to read back with no problems.
    EXPECT_TRUE(holidays::read(holidays::filePath()).problems.isEmpty());
    EXPECT_TRUE(test::reporter().messages.isEmpty());

    // No program takes text files: the user hears where the file is.
    editor = false;
    w->N_EditHolidays->trigger();
    ASSERT_EQ(test::reporter().messages.size(), 1);
    // When no program opens the file, the message names its path with native separators.
    EXPECT_TRUE(test::reporter().messages[0].contains(
        QDir::toNativeSeparators(home.path(QStringLiteral("Data/Holidays.ini")))));
}

TEST_F(CalendarMarks, ADayIsMarkedOnceItsMemoIsSavedAndUnmarkedOnceEmptied)
{
    start();
    const QDate today(2026, 2, 10);
    EXPECT_FALSE(cellOf(today).HasMemo);
    w->rdtAbc->setFocus();
    w->rdtAbc->insertAtCaret(QStringLiteral("元宵节前买灯笼"));
    // Moving focus from the memo box to the day grid is what saves the memo and sets the day's
    // mark.
    w->ChnCalendar1->dayGrid()->setFocus(); // leaving the box saves
    EXPECT_TRUE(cellOf(today).HasMemo);
    EXPECT_EQ(w->ChnCalendar1->model().cell(w->ChnCalendar1->model().todayCell()).Date, today);

    // Another day chosen: today keeps its mark and its memo dot.
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2026, 2, 20), QTime(0, 0)));
    EXPECT_TRUE(cellOf(today).HasMemo);
    // With another day chosen, today's cell and the chosen cell are different cells.
    EXPECT_NE(w->ChnCalendar1->model().todayCell(), w->ChnCalendar1->model().chosenCell());

    // Back, emptied and left: the mark goes.
    w->ChnCalendar1->setDateTime(QDateTime(today, QTime(0, 0)));
    w->rdtAbc->setFocus();
    w->rdtAbc->selectAll();
    // Deleting all the text and then leaving the box saves an empty memo, which removes the mark.
    QTest::keyClick(w->rdtAbc, Qt::Key_Delete);
    w->ChnCalendar1->dayGrid()->setFocus();
    EXPECT_FALSE(cellOf(today).HasMemo);
}

} // namespace

// A subscribed holiday calendar's copy shows from the first month, under the user's own file;
// its failed fetch is said in the quiet line and the dialog, never in a box.
TEST_F(CalendarMarks, ASubscribedCalendarShowsUnderTheUsersOwnFileUntilItIsDropped)
{
    QFile published(sample("chinese-days-2024-2026.ics"));
    ASSERT_TRUE(published.open(QIODevice::ReadOnly));
    QByteArray copy = published.readAll();
    // The added 2027 event uses an exclusive DTEND, as iCalendar does, so it marks 6 to 13
    // February as rest.
    copy.insert(copy.lastIndexOf("END:VCALENDAR"),
                "BEGIN:VEVENT\r\nUID:2027@test\r\nDTSTART;VALUE=DATE:20270206\r\n"
                "DTEND;VALUE=DATE:20270214\r\nSUMMARY:春节(休)\r\nEND:VEVENT\r\n");
    home.writeFile(QStringLiteral("Data/HolidaySubscription.ics"), copy);
    // The state says the copy was fetched eight days ago and the latest try, just now, failed; it
    // is written where the subscription reads it on start.
    sync::SubscriptionState state;
    state.address = QStringLiteral("https://holidays.example/cn.ics");
    state.etag = "\"1\"";
    state.fetched = clock.now().toUTC().addDays(-8);
    state.tried = clock.now().toUTC();
    state.failure = QStringLiteral("无法连接 holidays.example");
    home.writeFile(QStringLiteral("Data/HolidaySubscription.ini"),
                   linefile::join(sync::stateLines(state)));
    // The user's line turns 8 February into a work day over the subscription's rest day.
    home.writeFile(QStringLiteral("Data/Holidays.ini"), "20270208,班,调休\r\n");
    start();
    EXPECT_EQ(restOf(2027, 2, 7), calendar::RestKind::Rest);
    EXPECT_EQ(restOf(2027, 2, 8), calendar::RestKind::Work);
    EXPECT_TRUE(w->ChnCalendar1->note().contains(QStringLiteral("节假日日历未能更新")))
        << w->ChnCalendar1->note().toStdString();
    // The failed update appears only in the note under the calendar, never as a message box.
    EXPECT_TRUE(test::reporter().messages.isEmpty());

    w->holidaySubscription->N_SubscribeHolidays->trigger();
    auto *dialog = w->findChild<HolidaySubscriptionDialog *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edtAddress->text(), state.address);
    EXPECT_TRUE(dialog->lblState->text().startsWith(
        QStringLiteral("更新失败：无法连接 holidays.example。仍使用")))
        << dialog->lblState->text().toStdString();
    const QString folder = qEnvironmentVariable("TEVUNA_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        dialog->grab().save(QDir(folder).filePath(QStringLiteral("holiday-subscription.png")));

    // Plain http to another machine is refused before anything is fetched.
    dialog->edtAddress->setText(QStringLiteral("http://holidays.example/cn.ics"));
    // Plain http to another host is refused with a message before any fetch, so the subscription
    // never becomes busy.
    dialog->btnSubscribe->click();
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().messages[0].contains(QStringLiteral("不加密")));
    EXPECT_FALSE(w->holidaySubscription->subscription().busy());

    // Dropped when the user confirms: its days go, the user's own stays.
    test::reporter().answer = true;
    dialog->btnUnsubscribe->click();
    EXPECT_EQ(test::reporter().questions.size(), 1);
    // Without the subscription, 7 February has no mark, while the user's own 8 February line still
    // makes it a work day.
    EXPECT_EQ(restOf(2027, 2, 7), calendar::RestKind::None);
    EXPECT_EQ(restOf(2027, 2, 8), calendar::RestKind::Work);
    EXPECT_FALSE(w->ChnCalendar1->note().contains(QStringLiteral("节假日日历未能更新")));
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("Data/HolidaySubscription.ics"))));
}
