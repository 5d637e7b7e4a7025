// The memos beyond the window through the options menu and the command line: export and
// import, search, restore from a daily copy, the login entry, and the card that follows the
// day at midnight.
#include "app/Application.h"
#include "base/Clock.h"
#include "base/DateText.h"
#include "base/Gbk.h"
#include "base/LineFile.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/MemoDocument.h"
#include "notes/MemoSearchWindow.h"
#include "notes/uDM.h"
#include "process/Autostart.h"
#include "process/Commands.h"
#include "support/TestSupport.h"
#include "tasks/NotesTasks.h"
#include "wallpaper/desktop/DesktopWallpaper.h"
#include "window/uMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tevuna;

namespace {

// Counts each call to set in an int owned by the test and reports success, so a test reads how
// many times a card was put on the desktop from that counter alone.
class CountingDesktop : public DesktopWallpaper
{
public:
    // The pointer is kept, not copied: the counter must stay valid for as long as set can be
    // called. The fixture points it at its own applied field.
    explicit CountingDesktop(int *count) : m_count(count) {}
    bool set(const QString &, QString *) override
    {
        ++*m_count;
        return true;
    }
    bool needsFreshPath() const override { return false; }

private:
    int *m_count;
};

// Starts a full Application in a temporary home with a fixed clock, a counting desktop and a
// scripted path dialog, then shows the main window so that key presses and menu actions reach it.
class NotesMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::reporter().clear();
        // The clock goes in before the Application is built, so everything it reads at start sees
        // 2026-12-12 09:00 until a test calls clock.set.
        Clock::install(&clock);
        // Both settings files are written before start so that the Application finds them in the
        // test home when it starts.
        home.writeFile(QStringLiteral("Data/FormSize.ini"), "1\r\n750\r\n500\r\n0\r\n0\r\n");
        home.writeFile(QStringLiteral("Data/configSetBg.ini"), "0\r\n");
        app = std::make_unique<Application>();
        // A failed start stops SetUp here, and the test body does not run.
        ASSERT_TRUE(app->start());
        // The desktop is replaced after start, so from here on each card applied raises applied by
        // one.
        app->setDesktop(std::make_unique<CountingDesktop>(&applied));
        w = app->mainForm();
        // Every path question is recorded in asked and answered with chosenPath. The tests clear
        // chosenPath to play a cancelled dialog.
        w->chooseNotesPath = [this](TMainFrm::NotesPath kind) {
            asked << kind;
            return chosenPath;
        };
        w->show();
        QApplication::setActiveWindow(w);
    }
    // Only the clock is uninstalled here; the Application is destroyed along with the fixture.
    void TearDown() override { Clock::install(nullptr); }

    // Writes a memo straight through the data module, bypassing the box. The memo is encoded as a
    // memo document from plain text, so stored() reads the same text back.
    void store(const QDate &date, const QString &text)
    {
        QTextDocument document;
        document.setPlainText(text);
        // An ASSERT inside a void helper only leaves the helper; the test goes on with a fatal
        // failure recorded.
        ASSERT_TRUE(app->dataModule()->saveMemoData(dateKey(date), memodoc::encode(document)));
    }
    QString stored(const QDate &date)
    {
        QByteArray bytes;
        // EXPECT rather than ASSERT: a failed load is recorded, and the plain text of whatever
        // bytes were left is returned.
        EXPECT_TRUE(app->dataModule()->loadMemoData(dateKey(date), &bytes));
        return memodoc::plainText(bytes);
    }
    // Latin by key presses, Chinese as an input method commits it.
    void typeInBox(const QString &text)
    {
        // Focus goes to the box first, so the key events and commits land in it.
        w->rdtAbc->setFocus();
        for (const QChar c : text) {
            // Characters below 0x80 are typed as key clicks. Each other character is sent as its
            // own input-method commit event.
            if (c.unicode() < 0x80) {
                QTest::keyClicks(w->rdtAbc, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(w->rdtAbc, &commit);
            }
        }
    }

    // Each test gets its own temporary home, which holds the Data files, the backups and the
    // imported files.
    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 0))};
    std::unique_ptr<Application> app;
    TMainFrm *w = nullptr;
    int applied = 0;
    QString chosenPath;
    // Records, in order, the kinds of path the window asked for, so a test can check which dialog
    // each action opened.
    QList<TMainFrm::NotesPath> asked;
};

// Each table row maps arguments to an expected kind and path. Relative paths are joined to cwd,
// and a trailing slash is dropped: "/tmp/notes dir/" becomes "/tmp/notes dir".
TEST(CommandLine, ReadsEachTaskAndTellsWhatItCannotRead)
{
    // The base for relative paths: "记事.ics" resolves to "/home/user/记事.ics".
    const QString cwd = QStringLiteral("/home/user");
    const struct {
        QStringList arguments;
        Command::Kind kind;
        const char *path;
    } cases[] = {
        {{}, Command::Kind::Window, ""},
        {{"--apply"}, Command::Kind::Apply, ""},
        {{"--export", "记事.ics"}, Command::Kind::Export, "/home/user/记事.ics"},
        {{"--import", "/tmp/notes dir/"}, Command::Kind::Import, "/tmp/notes dir"},
        {{"--help"}, Command::Kind::Help, ""},
        {{"--apply", "now"}, Command::Kind::Invalid, ""},
        {{"--export"}, Command::Kind::Invalid, ""},
        {{"--import", "a", "b"}, Command::Kind::Invalid, ""},
        {{"--colour"}, Command::Kind::Invalid, ""},
    };
    for (const auto &c : cases) {
        const Command command = parseCommand(c.arguments, cwd);
        EXPECT_EQ(command.kind, c.kind) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(command.path, QString::fromUtf8(c.path));
        // Every invalid command carries the usage text, so the user learns what is accepted.
        if (c.kind == Command::Kind::Invalid) {
            EXPECT_TRUE(command.text.contains(QStringLiteral("用法：")))
                << command.text.toStdString();
        }
        // What a later start hands the running window comes out as the same command.
        if (c.kind == Command::Kind::Apply || c.kind == Command::Kind::Export ||
            c.kind == Command::Kind::Import) {
            // Only Apply, Export and Import are handed to a running window, so only these go
            // through requestLine and back.
            const Command back = commandOfRequest(requestLine(command));
            EXPECT_EQ(back.kind, command.kind);
            EXPECT_EQ(back.path, command.path);
        }
    }
    // An export request with an empty path, and a word the parser does not know, both fall back to
    // Window.
    EXPECT_EQ(commandOfRequest(QStringLiteral("export\t")).kind, Command::Kind::Window);
    EXPECT_EQ(commandOfRequest(QStringLiteral("activate")).kind, Command::Kind::Window);
    // The answer line keeps to one line: "两行\n文字" comes back as "两行 文字".
    const TaskOutcome answer = outcomeOfAnswer(answerLine({true, QStringLiteral("两行\n文字")}));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.message, QStringLiteral("两行 文字"));
    EXPECT_FALSE(outcomeOfAnswer(QStringLiteral("garbage")).ok);
}

TEST_F(NotesMenu, ExportTakesWhatWasJustTypedAndImportAddsToTheShownMemo)
{
    // The typed text is never saved by the test; the export must pick it up from the box.
    typeInBox(QStringLiteral("typed just now"));
    chosenPath = home.path(QStringLiteral("out.ics"));
    w->N_ExportMemoFile->trigger();
    EXPECT_EQ(asked.value(0), TMainFrm::NotesPath::ExportFile);
    EXPECT_TRUE(home.readFile(QStringLiteral("out.ics")).contains("SUMMARY:typed just now"));
    // The export reports exactly one message and no error. Later checks count on top of this one.
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().errors.isEmpty());

    // Files are named by date. The 12th is the shown day, and its import lands after the typed
    // text on a new line; the 20th gets a new memo.
    home.writeFile(QStringLiteral("in/2026-12-12.md"), "从手机来的记事\n");
    home.writeFile(QStringLiteral("in/2026-12-20.md"), "下周的事\n");
    chosenPath = home.path(QStringLiteral("in"));
    w->N_ImportMemoFolder->trigger();
    EXPECT_EQ(asked.value(1), TMainFrm::NotesPath::ImportFolder);
    EXPECT_EQ(stored(QDate(2026, 12, 12)), QStringLiteral("typed just now\n从手机来的记事"));
    // The box shows the stored memo as loaded, not as an edit waiting to be saved.
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("typed just now\n从手机来的记事"));
    EXPECT_FALSE(w->rdtAbc->document()->isModified());
    EXPECT_FALSE(w->rdtAbc->document()->isUndoAvailable());
    // The calendar marks the day that got its first memo.
    bool marked = false;
    // Walks day cells 1 to kLastDayCell. The |= keeps the result true once the cell for the 20th
    // shows a memo.
    for (int i = 1; i <= ChnCalendarPickerModel::kLastDayCell; ++i) {
        const TDayCell &cell = w->ChnCalendar1->model().cell(i);
        marked |= cell.HasDate && cell.Date == QDate(2026, 12, 20) && cell.HasMemo;
    }
    EXPECT_TRUE(marked);
    // The import adds the second message.
    EXPECT_EQ(test::reporter().messages.size(), 2);

    // A cancelled dialog does nothing.
    chosenPath.clear();
    // With chosenPath empty the dialog counts as cancelled: there is no message, and the 20th
    // keeps its memo.
    w->N_ImportMemoFile->trigger();
    EXPECT_EQ(test::reporter().messages.size(), 2);
    EXPECT_EQ(stored(QDate(2026, 12, 20)), QStringLiteral("下周的事"));
}

TEST_F(NotesMenu, SearchFindsEveryMemoAndAClickGoesToItsDate)
{
    // The memos differ in case ("Passport", "passport"). Together with the typed, unsaved text on
    // the 12th, the search for "PASSPORT" expects three hits, so it ignores case and includes the
    // box's text.
    store(QDate(2026, 11, 3), QStringLiteral("体检\n带上 Passport 复印件"));
    store(QDate(2025, 1, 9), QStringLiteral("续签passport"));
    typeInBox(QStringLiteral("passport 照片"));
    // Ctrl+F on the window, with the options menu closed.
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(w->memoSearch, nullptr);
    ASSERT_TRUE(w->memoSearch->isVisible());
    QTest::keyClicks(w->memoSearch->edtSearch, QStringLiteral("PASSPORT"));
    QListWidget *list = w->memoSearch->lstHits;
    // The first search reads the memos on another thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 3; })) << list->count();
    // 12 December 2026 is a Saturday (六). The checks expect it first and 3 November second.
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("2026年12月12日（六）")));
    EXPECT_TRUE(list->item(1)->text().endsWith(QStringLiteral("带上 Passport 复印件")));
    // A screenshot is saved only when the environment variable names a folder that can be created.
    const QString folder = qEnvironmentVariable("TEVUNA_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->memoSearch->grab().save(QDir(folder).filePath(QStringLiteral("memo_search.png")), "PNG");

    const QRect row = list->visualItemRect(list->item(1));
    // Clicking the second row moves the calendar to 3 November and loads its memo. The typed text
    // on the 12th must be saved on the way.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(w->ChnCalendar1->DateTime().date(), QDate(2026, 11, 3));
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("体检\n带上 Passport 复印件"));
    EXPECT_EQ(stored(QDate(2026, 12, 12)), QStringLiteral("passport 照片"));

    // Chinese comes from the input method as committed text.
    w->memoSearch->edtSearch->selectAll();
    // insert replaces the selection much as committed text would. The memos were already read by
    // the first search, so the list is empty at once, with no wait.
    w->memoSearch->edtSearch->insert(QStringLiteral("没有的"));
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(w->memoSearch->lblCount->text().startsWith(QStringLiteral("没有找到")));
}

// A long line is shortened with "…" to the list's width, never scrolled sideways, and the
// match is marked where the user can see it, also at the end of a long line.
TEST_F(NotesMenu, SearchResultsFitTheListAndMarkTheMatch)
{
    // The match sits at the end of a long line, so the row's shortening must keep it visible.
    store(QDate(2026, 11, 3),
          QStringLiteral("周末的安排很多很多很多很多很多很多很多很多很多很多，最后别忘了去取护照"));
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(w->memoSearch, nullptr);
    // A narrow window forces the line to be shortened.
    w->memoSearch->resize(300, 360);
    w->memoSearch->edtSearch->insert(QStringLiteral("护照"));
    QListWidget *list = w->memoSearch->lstHits;
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; })) << list->count();
    // Lets the layout and the scroll bar catch up before the sideways range is checked.
    QApplication::processEvents();
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";

    // The grab shows what the list shows: a match marked in it is in view.
    const QImage shot = list->viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QRect row = list->visualItemRect(list->item(0));
    int marked = 0;
    // QRect::bottom is inclusive, hence the +1. With ratio 2, a row from 0 to 19 scans device rows
    // 0 to 39.
    for (int y = int(row.top() * ratio); y < int((row.bottom() + 1) * ratio); ++y)
        for (int x = 0; x < shot.width(); ++x)
            marked += shot.pixelColor(x, y) == QColor(255, 226, 122);
    // The threshold scales with area: at ratio 2 more than 200 highlight pixels are needed.
    EXPECT_GT(marked, 50 * ratio * ratio) << "the match is not marked in the visible row";
    const QString folder = qEnvironmentVariable("TEVUNA_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->memoSearch->grab().save(QDir(folder).filePath(QStringLiteral("memo_search_narrow.png")),
                                   "PNG");
}

// The program ends while the first search still reads years of memos: its thread stops, and
// the next start opens the notes.
TEST_F(NotesMenu, LeavingWhileTheSearchReadsTheMemosEndsCleanly)
{
    // Writes 3000 days straight into the database, outside the data module. A single immediate
    // transaction keeps this quick, and the busy timeout waits up to 5000 ms if the Application
    // holds a lock.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(TDM::databasePath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO UserCon VALUES(?1, ?2)", -1, &insert, nullptr);
    for (int day = 0; day < 3000; ++day) {
        // The days run from 2010-01-01 onward, keyed the same way as the data module's memos, and
        // each memo is stored as GBK bytes.
        const QByteArray key = dateKey(QDate(2010, 1, 1).addDays(day)).toUtf8();
        const QByteArray memo =
            gbk::encode(QStringLiteral("第%1天\n上午开会，下午整理纪要\n晚上跑步").arg(day));
        // SQLITE_TRANSIENT makes SQLite copy the buffers, because key and memo go out of scope at
        // the end of each iteration.
        sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, memo.constData(), int(memo.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // Resetting lets one prepared statement serve all 3000 rows.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(w->memoSearch, nullptr);
    w->memoSearch->edtSearch->insert(QStringLiteral("纪要"));
    // An empty list right after the insert shows the search was still reading when the program
    // ends.
    ASSERT_EQ(w->memoSearch->lstHits->count(), 0)
        << "the memos were read before the window went on";
    // The Application goes away mid-read. w would dangle, so it is cleared.
    app.reset();
    w = nullptr;
    // Flushes posted events such as deferred deletions before the next start.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // A fresh start that can save a memo shows the database was left usable.
    app = std::make_unique<Application>();
    ASSERT_TRUE(app->start());
    EXPECT_TRUE(app->dataModule()->saveMemoData(dateKey(QDate(2026, 12, 12)), "x"));
}

TEST_F(NotesMenu, ARestoreBringsBackTheCopyAndKeepsTheNotesOfNowAside)
{
    // With no copy made yet, restore reports a single message and offers nothing.
    w->N_RestoreBackup->trigger();
    ASSERT_EQ(test::reporter().messages.size(), 1);
    EXPECT_TRUE(test::reporter().messages[0].startsWith(QStringLiteral("还没有记事的备份")));

    store(QDate(2026, 12, 12), QStringLiteral("周六的计划"));
    // The copy holds only 周六的计划. The text typed after it is an edit that exists only in the box.
    w->makeDailyCopy();
    typeInBox(QStringLiteral(" 改过了，改了好几处"));
    QList<backup::Copy> offered;
    QStringList labels;
    // Picks the first copy offered, keeping the list and its labels for checks.
    w->chooseBackup = [&](const QList<backup::Copy> &copies, const QStringList &names) {
        offered = copies;
        labels = names;
        return copies.value(0).path;
    };
    // The time 10:30 sets the name of the notes kept aside: …-20261212-103000.db.
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(10, 30)));
    w->N_RestoreBackup->trigger();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].date, QDate(2026, 12, 12));
    EXPECT_EQ(labels, QStringList{backup::copyName(offered[0]) +
                                  QStringLiteral("（1 天的记事，最新的是 2026年12月12日）")});
    // The copy holds every day now stored, so there is nothing to warn about.
    EXPECT_TRUE(test::reporter().questions.isEmpty()) << "no memo is dropped: nothing to ask";
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("周六的计划"));
    // The caret was at the end of a longer text: it stays within the restored one.
    EXPECT_EQ(w->rdtAbc->textCursor().position(), 5);
    EXPECT_EQ(stored(QDate(2026, 12, 12)), QStringLiteral("周六的计划"));
    EXPECT_TRUE(test::reporter().errors.isEmpty())
        << test::reporter().errors.join(' ').toStdString();
    // The edit typed before the restore is in the notes kept aside.
    const QString aside =
        home.path(QStringLiteral("Data/backup/UserData-before-restore-20261212-103000.db"));
    ASSERT_TRUE(QFile::exists(aside));
    // Opens the set-aside file on its own. "20261212" is the key form used for that date. Both
    // strings are present because the edit was saved into the notes before they were set aside.
    TDM old(aside);
    ASSERT_TRUE(old.OpenDatabase());
    QByteArray bytes;
    ASSERT_TRUE(old.loadMemoData(QStringLiteral("20261212"), &bytes));
    EXPECT_TRUE(memodoc::plainText(bytes).contains(QStringLiteral("改过了")));
    EXPECT_TRUE(memodoc::plainText(bytes).contains(QStringLiteral("周六的计划")));
}

// The day's copy is made at start-up, before the day's edits: restoring it would drop the
// memos written since. The user hears how many first, and the notes kept aside are in the
// same list, so a restore is undone from it.
TEST_F(NotesMenu, ARestoreThatDropsMemosAsksFirstAndCanBeUndoneFromTheList)
{
    // The copy is made while only the 12th exists. The 13th and 14th come after it, so restoring
    // the copy would drop 2 days.
    store(QDate(2026, 12, 12), QStringLiteral("周六的计划"));
    w->makeDailyCopy();
    store(QDate(2026, 12, 13), QStringLiteral("周日"));
    store(QDate(2026, 12, 14), QStringLiteral("周一"));
    QStringList labels;
    // When take matches no label, the first copy offered is chosen.
    QString take; // the label of the copy to choose
    w->chooseBackup = [&](const QList<backup::Copy> &copies, const QStringList &names) {
        labels = names;
        const qsizetype at = names.indexOf(take);
        return at >= 0 ? copies[at].path : copies.value(0).path;
    };
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(20, 15)));
    // The reporter's default answer is no.
    w->N_RestoreBackup->trigger(); // answered no
    ASSERT_EQ(test::reporter().questions.size(), 1);
    EXPECT_TRUE(test::reporter().questions[0].contains(QStringLiteral("2 天的记事")))
        << test::reporter().questions[0].toStdString();
    EXPECT_EQ(stored(QDate(2026, 12, 14)), QStringLiteral("周一")) << "no means no restore";
    // Answering no also leaves no set-aside file behind.
    EXPECT_FALSE(QDir(home.path(QStringLiteral("Data/backup")))
                     .entryList({QStringLiteral("*before-restore*")})
                     .size());

    test::reporter().clear();
    // Answering yes restores the copy, and the 14th's memo is gone.
    test::reporter().answer = true;
    w->N_RestoreBackup->trigger();
    EXPECT_EQ(stored(QDate(2026, 12, 14)), QString());
    EXPECT_EQ(stored(QDate(2026, 12, 12)), QStringLiteral("周六的计划"));

    // Undone from the list: the notes kept aside come first, named as such.
    test::reporter().clear();
    // take still matches no label, so the first entry is chosen. That entry is the set-aside notes
    // with all 3 days, and restoring them drops nothing, so no question is asked.
    w->N_RestoreBackup->trigger();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_TRUE(labels[0].startsWith(QStringLiteral("恢复前的记事 ")));
    EXPECT_TRUE(labels[0].endsWith(QStringLiteral("（3 天的记事，最新的是 2026年12月14日）")))
        << labels[0].toStdString();
    EXPECT_TRUE(labels[1].endsWith(QStringLiteral("的备份（1 天的记事，最新的是 2026年12月12日）")))
        << labels[1].toStdString();
    EXPECT_TRUE(test::reporter().questions.isEmpty());
    EXPECT_EQ(stored(QDate(2026, 12, 14)), QStringLiteral("周一"));
    EXPECT_EQ(stored(QDate(2026, 12, 13)), QStringLiteral("周日"));
}

TEST_F(NotesMenu, TheDailyWallpaperOptionWritesAndRemovesTheLoginEntry)
{
    const QString folder = home.path(QStringLiteral("autostart"));
    // The command path has a space and non-ASCII characters, and the environment value has a %, so
    // the checks cover quoting and escaping in the Exec line.
    w->autostart =
        std::make_unique<XdgAutostart>(folder, QStringLiteral("/opt/Tevuna 日历/tevuna"),
                                       QStringList{QStringLiteral("TEVUNA_HOME=/data/100%")});
    // Opening the menu lets it refresh the check mark from the login entry; none is there yet.
    w->N_SettingsMenu->popup(w->mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(w->N_DailyApply->isChecked());
    w->N_SettingsMenu->hide();
    w->N_DailyApply->trigger();
    EXPECT_TRUE(w->N_DailyApply->isChecked());
    const QByteArray entry = home.readFile(QStringLiteral("autostart/tevuna-apply.desktop"));
    // The % is doubled and the path quoted, as the desktop-entry Exec format needs.
    EXPECT_TRUE(
        entry.contains("\nExec=env TEVUNA_HOME=/data/100%% \"/opt/Tevuna 日历/tevuna\" --apply\n"))
        << entry.toStdString();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\n"));
    // A second trigger unchecks the option and deletes the file.
    w->N_DailyApply->trigger();
    EXPECT_FALSE(w->N_DailyApply->isChecked());
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("autostart/tevuna-apply.desktop"))));
    EXPECT_TRUE(test::reporter().errors.isEmpty());
}

TEST_F(NotesMenu, AtMidnightTheNewDaysCardReplacesTheOneTheUserApplied)
{
    store(QDate(2026, 12, 13), QStringLiteral("周日：爬山"));
    // Not applied on the 12th: midnight changes nothing on the desktop.
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 30)));
    w->tmrDateTimer();
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("Data/backup/UserData-20261213.db"))));

    // Applying by hand records the 13th as the day applied.
    w->imgAppToDeskClick();
    ASSERT_EQ(applied, 1);
    EXPECT_EQ(readDailyApplyRecord().day, QDate(2026, 12, 13));
    // Because the 13th was applied, midnight applies the 14th's card and updates the record, with
    // no message or notice.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(0, 1)));
    w->tmrDateTimer();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(readDailyApplyRecord().day, QDate(2026, 12, 14));
    EXPECT_TRUE(test::reporter().messages.isEmpty());
    EXPECT_TRUE(test::reporter().notices.isEmpty())
        << test::reporter().notices.join(' ').toStdString();
    // Every day after goes on by itself.
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(0, 1)));
    w->tmrDateTimer();
    EXPECT_EQ(applied, 3);
}

TEST_F(NotesMenu, ARequestOfALaterStartIsAnsweredWithoutAMessageBox)
{
    typeInBox(QStringLiteral("在窗口里"));
    home.writeFile(QStringLiteral("2026-12-12.md"), "命令行导入\n");
    // runRequest returns an outcome instead of showing a message box. The import is appended to
    // the typed text on the shown day.
    const TaskOutcome outcome = w->runRequest(
        commandOfRequest(QStringLiteral("import\t") + home.path(QStringLiteral("2026-12-12.md"))));
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(w->rdtAbc->toPlainText(), QStringLiteral("在窗口里\n命令行导入"));
    EXPECT_TRUE(test::reporter().messages.isEmpty());
    const TaskOutcome apply = w->runRequest(commandOfRequest(QStringLiteral("apply")));
    EXPECT_TRUE(apply.ok) << apply.message.toStdString();
    EXPECT_EQ(applied, 1);
    // A request line the window cannot act on reports failure.
    EXPECT_FALSE(w->runRequest(commandOfRequest(QStringLiteral("nonsense"))).ok);
}

TEST_F(NotesMenu, AnExportRunsBesideTheEventLoopAndSaysSoMeanwhile)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("一年的记事"));
    const QByteArray bytes = memodoc::encode(document);
    // 2000 stored days make the export long enough for the timer to fire during it.
    for (int day = 0; day < 2000; ++day)
        ASSERT_TRUE(
            app->dataModule()->saveMemoData(dateKey(QDate(2020, 1, 1).addDays(day)), bytes));
    // Posted before the export starts: it runs only if the window's event loop does meanwhile.
    QString noteMeanwhile;
    bool busyPointer = false;
    // A zero timer fires only when events are processed, so it runs only if the event loop turns
    // during runRequest.
    QTimer::singleShot(0, w, [&] {
        noteMeanwhile = w->ChnCalendar1->note();
        busyPointer = QGuiApplication::overrideCursor() != nullptr;
    });
    const TaskOutcome outcome = w->runRequest(
        commandOfRequest(QStringLiteral("export\t") + home.path(QStringLiteral("out.ics"))));
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    // The message counts the days exported.
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("2000 天")))
        << outcome.message.toStdString();
    EXPECT_EQ(noteMeanwhile, QStringLiteral("正在导出记事……"));
    EXPECT_TRUE(busyPointer);
    // Afterwards the busy pointer is gone and the note under the calendar no longer reads 正在导出.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(w->ChnCalendar1->note(), noteMeanwhile);
    EXPECT_FALSE(w->rdtAbc->isReadOnly()) << "an export changes no memo: typing goes on";

    // An import may write into the shown memo: meanwhile the box takes no typing.
    bool readOnlyMeanwhile = false;
    // The same probe for the import also records whether the box was read-only at that moment.
    QTimer::singleShot(0, w, [&] {
        noteMeanwhile = w->ChnCalendar1->note();
        readOnlyMeanwhile = w->rdtAbc->isReadOnly();
    });
    const TaskOutcome in = w->runRequest(
        commandOfRequest(QStringLiteral("import\t") + home.path(QStringLiteral("out.ics"))));
    EXPECT_TRUE(in.ok) << in.message.toStdString();
    EXPECT_EQ(noteMeanwhile, QStringLiteral("正在导入记事……"));
    EXPECT_TRUE(readOnlyMeanwhile);
    // The box takes typing again once the import is done.
    EXPECT_FALSE(w->rdtAbc->isReadOnly());
}

// A later start's import reaches the window while the user types in the middle of a long memo:
// the memo is read again with the imported text at its end, and the user goes on typing where
// they were, with the memo still in view where they had it.
TEST_F(NotesMenu, AnImportHandedOverWhileTypingLeavesTheUserWhereTheyWere)
{
    QStringList lines;
    // 80 lines make the box scroll, so both the caret and the scroll position can be checked.
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    store(QDate(2026, 12, 12), lines.join(QLatin1Char('\n')));
    // Moving to another day and back loads the stored memo into the box.
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    w->ChnCalendar1->setDateTime(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    ASSERT_EQ(w->rdtAbc->toPlainText(), lines.join(QLatin1Char('\n')));
    // Block 39 is 第40行. The caret goes to its end, where 买菜 is typed.
    QTextCursor cursor(w->rdtAbc->document()->findBlockByNumber(39));
    cursor.movePosition(QTextCursor::EndOfBlock);
    w->rdtAbc->setTextCursor(cursor);
    typeInBox(QStringLiteral("买菜"));
    const int caret = w->rdtAbc->textCursor().position();
    const int scrolled = w->rdtAbc->verticalScrollBar()->value();
    // If the box shows every line there is no scroll to keep, and the test would prove nothing.
    ASSERT_GT(scrolled, 0) << "the box is too tall for the test";

    // Another day's import leaves the box alone: what was typed can still be undone.
    home.writeFile(QStringLiteral("2026-12-20.md"), "下周\n");
    // An import for another day must leave the box's undo history alone.
    ASSERT_TRUE(w->runRequest(commandOfRequest(QStringLiteral("import\t") +
                                               home.path(QStringLiteral("2026-12-20.md"))))
                    .ok);
    EXPECT_TRUE(w->rdtAbc->document()->isUndoAvailable());

    home.writeFile(QStringLiteral("2026-12-12.md"), "命令行导入\n");
    const TaskOutcome outcome = w->runRequest(
        commandOfRequest(QStringLiteral("import\t") + home.path(QStringLiteral("2026-12-12.md"))));
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    // The expected memo is the typed edit in place plus the imported line at the end.
    lines[39] += QStringLiteral("买菜");
    lines << QStringLiteral("命令行导入");
    EXPECT_EQ(stored(QDate(2026, 12, 12)), lines.join(QLatin1Char('\n')));
    EXPECT_EQ(w->rdtAbc->toPlainText(), lines.join(QLatin1Char('\n')));
    // Read again, not edited: nothing to save and nothing to undo.
    EXPECT_FALSE(w->rdtAbc->document()->isModified());
    EXPECT_FALSE(w->rdtAbc->document()->isUndoAvailable());
    // The caret and the scroll value match what they were before the import.
    EXPECT_EQ(w->rdtAbc->textCursor().position(), caret);
    EXPECT_FALSE(w->rdtAbc->textCursor().hasSelection());
    EXPECT_EQ(w->rdtAbc->verticalScrollBar()->value(), scrolled);

    // Typing goes on at the old caret, so " 鸡蛋" follows 买菜 in the saved memo.
    typeInBox(QStringLiteral(" 鸡蛋"));
    w->SaveMemo();
    lines[39] += QStringLiteral(" 鸡蛋");
    EXPECT_EQ(stored(QDate(2026, 12, 12)), lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(test::reporter().messages.isEmpty());
}

} // namespace
