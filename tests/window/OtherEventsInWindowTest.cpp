// Another calendar's events in the main window: their leaves and tooltips in the month, the
// line under the calendar, search, 复制到记事 from the day's menu (the shown day and another),
// and the card with its setting.
#include "app/Application.h"
#include "base/Clock.h"
#include "calendarview/ChnCalendarPicker.h"
#include "calendarview/ChnCalendarPicker_p.h"
#include "notes/MemoBox.h"
#include "notes/MemoDocument.h"
#include "notes/MemoSearchWindow.h"
#include "notes/uDM.h"
#include "process/Commands.h"
#include "support/TestSupport.h"
#include "tasks/NotesTasks.h"
#include "window/WindowSync.h"
#include "window/uMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

QByteArray event(const QByteArray &lines)
{
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//phone//EN\nBEGIN:VEVENT\n"
                      "DTSTAMP:20260201T000000Z\n" +
                      lines + "END:VEVENT\nEND:VCALENDAR\n";
    text.replace("\n", "\r\n");
    return text;
}

class OtherEventsInWindow : public ::testing::Test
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
        // What a sync round stores: the phone's events, as the server sent them.
        ASSERT_TRUE(dm.OpenDatabase());
        ASSERT_TRUE(dm.saveOtherEvent(
            {QStringLiteral("/cal/dentist.ics"), "\"1\"",
             event("UID:dentist@phone\nDTSTART:20260212T100000\nDTEND:20260212T110000\n"
                   "SUMMARY:看牙医\nLOCATION:人民医院口腔科\nDESCRIPTION:带医保卡\n")}));
        ASSERT_TRUE(dm.saveOtherEvent(
            {QStringLiteral("/cal/meeting.ics"), "\"1\"",
             event("UID:meeting@phone\nDTSTART:20260213T140000\nSUMMARY:例会\n")}));
        emit w->windowSync->roundEnded();
    }
    void TearDown() override
    {
        app.reset();
        Clock::install(nullptr);
    }
    const TDayCell *cellOf(const QDate &date) const
    {
        const ChnCalendarPickerModel &m = w->ChnCalendar1->model();
        for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
            if (m.cell(i).HasDate && m.cell(i).Date == date)
                return &m.cell(i);
        }
        return nullptr;
    }
    // The day's menu as a right click opens it; its 复制到记事 entries.
    QList<QAction *> copyEntries(const QDate &date)
    {
        TChnDayGrid *grid = w->ChnCalendar1->dayGrid();
        const ChnCalendarPickerModel &m = w->ChnCalendar1->model();
        for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
            if (m.cell(i).Date == date) {
                const QPoint pos = grid->cellRect((i - 1) % 7 + 1, (i - 1) / 7 + 1).center();
                QContextMenuEvent e(QContextMenuEvent::Mouse, pos, grid->mapToGlobal(pos));
                QApplication::sendEvent(grid, &e);
            }
        }
        QList<QAction *> entries;
        for (QAction *a : w->pmCalendarDay->actions()) {
            if (a->objectName() == QLatin1String("N_DayCopyEvent"))
                entries << a;
        }
        w->pmCalendarDay->close();
        return entries;
    }
    QString storedMemo(const QDate &date)
    {
        QByteArray document;
        EXPECT_TRUE(dm.loadMemoData(date.toString(QStringLiteral("yyyyMMdd")), &document));
        return memodoc::plainText(document);
    }
    int blueOnCard()
    {
        w->runRequest(commandOfRequest(QStringLiteral("apply")));
        const QImage card(home.path(QStringLiteral("source/DeskTopBG/Content.bmp")));
        EXPECT_FALSE(card.isNull());
        int blue = 0;
        for (int y = 180; y < 260; ++y) {
            for (int x = 10; x < 220; ++x) {
                const QRgb px = card.pixel(x, y);
                blue += qBlue(px) - qRed(px) > 60 && qBlue(px) - qGreen(px) > 20;
            }
        }
        return blue;
    }

    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 2, 12), QTime(9, 0))};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
    TDM dm;
};

TEST_F(OtherEventsInWindow, MarkedNamedSearchedCopiedAndOnTheCard)
{
    const QDate dentist(2026, 2, 12), meeting(2026, 2, 13);
    ASSERT_TRUE(cellOf(dentist));
    EXPECT_EQ(cellOf(dentist)->OtherEvents,
              QStringList{QStringLiteral("10:00 看牙医（人民医院口腔科）")});
    EXPECT_EQ(cellOf(meeting)->OtherEvents, QStringList{QStringLiteral("14:00 例会")});
    EXPECT_TRUE(cellOf(QDate(2026, 2, 11))->OtherEvents.isEmpty());

    // The line under the calendar names the chosen day's events (today's, at first).
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2026, 2, 11), QTime(0, 0)));
    EXPECT_FALSE(w->ChnCalendar1->note().contains(QStringLiteral("日程")));
    w->ChnCalendar1->setDateTime(QDateTime(dentist, QTime(0, 0)));
    EXPECT_TRUE(
        w->ChnCalendar1->note().contains(QStringLiteral("日程：10:00 看牙医（人民医院口腔科）")))
        << w->ChnCalendar1->note().toStdString();

    // Search finds the event by its description, as one of its day.
    w->N_SearchMemoClick();
    ASSERT_TRUE(w->memoSearch);
    w->memoSearch->edtSearch->setText(QStringLiteral("医保卡"));
    ASSERT_GE(w->memoSearch->lstHits->count(), 1);
    EXPECT_TRUE(
        w->memoSearch->lstHits->item(0)->text().startsWith(QStringLiteral("2026年2月12日（四）")))
        << w->memoSearch->lstHits->item(0)->text().toStdString();
    EXPECT_TRUE(
        w->memoSearch->lstHits->item(0)->text().endsWith(QStringLiteral("日程：看牙医　带医保卡")))
        << w->memoSearch->lstHits->item(0)->text().toStdString();
    // Once the memos are read too, the count line names the event.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return w->memoSearch->lblCount->text().contains(QStringLiteral("1 个日程"));
    })) << w->memoSearch->lblCount->text().toStdString();
    const QString folder = qEnvironmentVariable("TEVUNA_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->memoSearch->grab().save(QDir(folder).filePath(QStringLiteral("search_event.png")));
    w->memoSearch->close();

    // The shown day: into the memo box, saved; the event stays.
    w->rdtAbc->setPlainText(QStringLiteral("挂号"));
    const QList<QAction *> here = copyEntries(dentist);
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(here[0]->text(), QStringLiteral("复制到记事：10:00 看牙医"));
    here[0]->trigger();
    EXPECT_EQ(w->rdtAbc->toPlainText(),
              QStringLiteral("挂号\n10:00 看牙医（人民医院口腔科）\n带医保卡"));
    EXPECT_EQ(storedMemo(dentist), w->rdtAbc->toPlainText());
    EXPECT_EQ(cellOf(dentist)->OtherEvents.size(), 1);

    // Another day: into its stored memo, which the box shows when that day is chosen.
    const QList<QAction *> there = copyEntries(meeting);
    ASSERT_EQ(there.size(), 1);
    there[0]->trigger();
    EXPECT_EQ(storedMemo(meeting), QStringLiteral("14:00 例会"));
    EXPECT_TRUE(cellOf(meeting)->HasMemo);
    EXPECT_EQ(w->ChnCalendar1->DateTime().date(), dentist) << "the chosen day stays";
    w->ChnCalendar1->setDateTime(QDateTime(meeting, QTime(0, 0)));
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("14:00 例会"));

    // Today's card lists its events above the memo unless the setting is off.
    w->ChnCalendar1->setDateTime(QDateTime(dentist, QTime(0, 0)));
    EXPECT_GT(blueOnCard(), 50);
    ASSERT_TRUE(w->N_CardEvents);
    emit w->N_SettingsMenu->aboutToShow();
    EXPECT_TRUE(w->N_CardEvents->isChecked());
    w->N_CardEvents->trigger();
    EXPECT_FALSE(cardShowsOtherEvents());
    EXPECT_EQ(blueOnCard(), 0);

    // A sync round that found them gone takes them off the month.
    ASSERT_TRUE(dm.removeOtherEvent(QStringLiteral("/cal/dentist.ics")));
    emit w->windowSync->roundEnded();
    EXPECT_TRUE(cellOf(dentist)->OtherEvents.isEmpty());
}

} // namespace
