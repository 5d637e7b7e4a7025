// The memos beyond the window: search over all of them, export and import, the daily copies
// and their restore, and the wallpaper that follows the day (at midnight and at login).
#include "window/uMain.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "base/Reporter.h"
#include "base/WindowPlace.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/MemoSearchWindow.h"
#include "notes/OtherEventList.h"
#include "notes/YearlyDayList.h"
#include "process/Autostart.h"
#include "tasks/NotesTasks.h"
#include "window/WindowReminders.h"
#include "window/WindowSync.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace tevuna {

namespace {

void tell(const TaskOutcome &outcome)
{
    if (outcome.ok)
        Reporter::current().message(outcome.message);
    else
        reportError(outcome.message);
}

// The search stays beside the window, so the calendar and the memo box stay in view and in
// reach: right of it, else left of it, else narrowed over its left panel (the start page).
void placeBesideWindow(QWidget *window, const QRect &main, const QRect &screen)
{
    constexpr int kGap = 8;
    constexpr int kLeftPanelWidth = 300;
    constexpr int kLeftPanelTop = 80;
    const QSize size = window->size();
    if (screen.isEmpty() || main.right() + kGap + size.width() <= screen.right()) {
        window->move(main.right() + kGap, main.top());
    } else if (main.left() - kGap - size.width() >= screen.left()) {
        window->move(main.left() - kGap - size.width(), main.top());
    } else {
        window->resize(kLeftPanelWidth, size.height());
        window->move(main.left() + 5, main.top() + kLeftPanelTop);
    }
}

// A copy as the restore list shows it: when it was made, how many memos it holds and the date
// of the newest, so the user can tell which one holds what was lost. Reads the copy once; its
// contents are kept for the restore's count of what would go (none when it cannot be read).
QString copyLabel(const backup::Copy &copy, std::optional<backup::Contents> *kept)
{
    backup::Contents contents;
    QString error;
    if (!backup::contentsOfCopy(copy.path, &contents, &error))
        return QStringLiteral("%1（无法读取：%2）").arg(backup::copyName(copy), error);
    *kept = contents;
    if (contents.keys.isEmpty())
        return QStringLiteral("%1（没有记事）").arg(backup::copyName(copy));
    return QStringLiteral("%1（%2 天的记事，最新的是 %3）")
        .arg(backup::copyName(copy))
        .arg(contents.keys.size())
        .arg(contents.newest.toString(QStringLiteral("yyyy年M月d日")));
}

} // namespace

void TMainFrm::addNotesEntries(QMenu *menu)
{
    N_SearchMemo = menu->addAction(QStringLiteral("查找记事…"));
    N_SearchMemo->setObjectName(QStringLiteral("N_SearchMemo"));
    // Ctrl+F works with the menu closed; the menu keeps its width, so it still drops from the
    // label's corner.
    auto *find = new QAction(this);
    find->setObjectName(QStringLiteral("N_SearchMemoShortcut"));
    find->setShortcut(QKeySequence::Find);
    addAction(find);
    connect(find, &QAction::triggered, this, &TMainFrm::N_SearchMemoClick);
    N_MemoExchange = menu->addMenu(QStringLiteral("导出和导入记事"));
    N_MemoExchange->setObjectName(QStringLiteral("N_MemoExchange"));
    N_MemoExchange->menuAction()->setObjectName(QStringLiteral("N_MemoExchange"));
    N_ExportMemoFile = N_MemoExchange->addAction(QStringLiteral("导出为日历文件(.ics)…"));
    N_ExportMemoFile->setObjectName(QStringLiteral("N_ExportMemoFile"));
    N_ExportMemoFolder =
        N_MemoExchange->addAction(QStringLiteral("导出到文件夹（每天一个 .md 文件）…"));
    N_ExportMemoFolder->setObjectName(QStringLiteral("N_ExportMemoFolder"));
    N_MemoExchange->addSeparator();
    N_ImportMemoFile = N_MemoExchange->addAction(QStringLiteral("从日历文件或 .md 文件导入…"));
    N_ImportMemoFile->setObjectName(QStringLiteral("N_ImportMemoFile"));
    N_ImportMemoFolder = N_MemoExchange->addAction(QStringLiteral("从文件夹导入…"));
    N_ImportMemoFolder->setObjectName(QStringLiteral("N_ImportMemoFolder"));
    N_RestoreBackup = menu->addAction(QStringLiteral("从备份恢复记事…"));
    N_RestoreBackup->setObjectName(QStringLiteral("N_RestoreBackup"));

    connect(N_SearchMemo, &QAction::triggered, this, &TMainFrm::N_SearchMemoClick);
    connect(N_ExportMemoFile, &QAction::triggered, this, &TMainFrm::N_ExportMemoFileClick);
    connect(N_ExportMemoFolder, &QAction::triggered, this, &TMainFrm::N_ExportMemoFolderClick);
    connect(N_ImportMemoFile, &QAction::triggered, this, &TMainFrm::N_ImportMemoFileClick);
    connect(N_ImportMemoFolder, &QAction::triggered, this, &TMainFrm::N_ImportMemoFolderClick);
    connect(N_RestoreBackup, &QAction::triggered, this, &TMainFrm::N_RestoreBackupClick);
    chooseNotesPath = [this](NotesPath kind) -> QString {
        switch (kind) {
        case NotesPath::ExportFile: {
            QString path = QFileDialog::getSaveFileName(
                this, QStringLiteral("导出记事"), QDir::home().filePath(QStringLiteral("记事.ics")),
                QStringLiteral("iCalendar 日历 (*.ics)"));
            if (!path.isEmpty() &&
                QFileInfo(path).suffix().compare(QLatin1String("ics"), Qt::CaseInsensitive) != 0)
                path += QStringLiteral(".ics");
            return path;
        }
        case NotesPath::ExportFolder:
            return QFileDialog::getExistingDirectory(this, QStringLiteral("导出记事到文件夹"));
        case NotesPath::ImportFile:
            return QFileDialog::getOpenFileName(
                this, QStringLiteral("导入记事"), QString(),
                QStringLiteral("日历或记事文件 (*.ics *.ICS *.md *.MD);;所有文件 (*)"));
        case NotesPath::ImportFolder:
            return QFileDialog::getExistingDirectory(this, QStringLiteral("从文件夹导入记事"));
        }
        return {};
    };
    chooseBackup = [this](const QList<backup::Copy> &copies, const QStringList &labels) -> QString {
        bool ok = false;
        const QString chosen = QInputDialog::getItem(
            this, QStringLiteral("从备份恢复记事"),
            QStringLiteral("选择一个备份。现在的记事会先另存一份，不会丢失。"), labels, 0, false,
            &ok);
        const qsizetype at = labels.indexOf(chosen);
        return ok && at >= 0 ? copies[at].path : QString();
    };
}

void TMainFrm::N_SearchMemoClick()
{
    const bool first = !memoSearch;
    if (first) {
        memoSearch = new MemoSearchWindow(m_memo.dataModule(), this);
        memoSearch->setYearlyDays(yearlyDays);
        memoSearch->setOtherEvents(otherEvents);
        connect(memoSearch, &MemoSearchWindow::dateChosen, this, [this](const QDate &date) {
            ChnCalendar1->setDateTime(QDateTime(date, ChnCalendar1->DateTime().time()));
        });
    }
    // Placed before it maps, and again once the window manager has mapped it: a window
    // manager may place a new window by its own rules, later than the show returns.
    if (first) {
        placeSearchWindow();
        m_placeSearchWhenMapped = true;
    }
    // What is in the box is found too.
    saveShownMemo(true);
    memoSearch->refresh();
    memoSearch->show();
    if (first) {
        keepWindowPlaceTrue(memoSearch);
        memoSearch->windowHandle()->installEventFilter(this);
    }
    memoSearch->raise();
    memoSearch->activateWindow();
    memoSearch->edtSearch->setFocus();
    memoSearch->edtSearch->selectAll();
}

void TMainFrm::placeSearchWindow()
{
    // The frame as the platform has it now. The widget keeps the frame's margins from the
    // moment the window manager took the window in; under X11 its frame may still have been
    // 1×1 then, and the window then seemed one pixel wide until it was next moved.
    const QWindow *window = windowHandle();
    placeBesideWindow(memoSearch, window ? window->frameGeometry() : frameGeometry(),
                      screen() ? screen()->availableGeometry() : QRect());
}

void TMainFrm::N_ExportMemoFileClick()
{
    exportMemos(NotesPath::ExportFile);
}

void TMainFrm::N_ExportMemoFolderClick()
{
    exportMemos(NotesPath::ExportFolder);
}

void TMainFrm::N_ImportMemoFileClick()
{
    importMemos(NotesPath::ImportFile);
}

void TMainFrm::N_ImportMemoFolderClick()
{
    importMemos(NotesPath::ImportFolder);
}

void TMainFrm::exportMemos(NotesPath kind)
{
    const QString path = chooseNotesPath ? chooseNotesPath(kind) : QString();
    if (path.isEmpty() || !m_tasks)
        return;
    // What was typed a moment ago goes out too.
    saveShownMemo(true);
    tell(m_tasks->exportNotes(path, Clock::current().now()));
}

void TMainFrm::importMemos(NotesPath kind)
{
    const QString path = chooseNotesPath ? chooseNotesPath(kind) : QString();
    if (path.isEmpty() || !m_tasks)
        return;
    // The box's text is stored first, so an imported text is added to it, not lost with it.
    saveShownMemo(true);
    const TaskOutcome outcome = m_tasks->importNotes(path);
    notesReplaced();
    tell(outcome);
}

void TMainFrm::N_RestoreBackupClick()
{
    if (!m_tasks)
        return;
    const QList<backup::Copy> copies = backup::allCopies(backup::folder());
    if (copies.isEmpty()) {
        Reporter::current().message(
            QStringLiteral(
                "还没有记事的备份。程序每天会自动备份一次记事，最近 %1 天的备份都会保留。")
                .arg(backup::kDailyCopies));
        return;
    }
    QStringList labels;
    QList<std::optional<backup::Contents>> contents(copies.size());
    for (qsizetype i = 0; i < copies.size(); ++i)
        labels << copyLabel(copies[i], &contents[i]);
    const QString path = chooseBackup ? chooseBackup(copies, labels) : QString();
    const auto chosen =
        std::find_if(copies.cbegin(), copies.cend(),
                     [&path](const backup::Copy &copy) { return copy.path == path; });
    if (path.isEmpty() || chosen == copies.cend())
        return;
    // The text in the box belongs to the notes kept aside.
    saveShownMemo(true);
    // A copy made before the day's edits holds fewer memos than the notes of now: the user
    // hears how many would go before anything is replaced.
    const std::optional<backup::Contents> &then = contents[chosen - copies.cbegin()];
    backup::Contents now;
    if (then && backup::contentsOfNotes(m_memo.dataModule(), &now, nullptr)) {
        const qsizetype dropped = (now.keys - then->keys).size();
        if (dropped > 0 &&
            !Reporter::current().ask(
                QStringLiteral("“%1”里没有现在记事中的 %2 天的记事，恢复后它们将不在记事里"
                               "（它们会留在恢复前另存的记事中）。仍要恢复吗？")
                    .arg(backup::copyName(*chosen))
                    .arg(dropped),
                QStringLiteral("恢复"), QStringLiteral("不恢复")))
            return;
    }
    const TaskOutcome outcome = m_tasks->restoreCopy(*chosen, Clock::current().now());
    notesReplaced();
    tell(outcome);
}

void TMainFrm::N_DailyApplyClick()
{
    if (!autostart)
        return;
    QString error;
    if (!autostart->setEnabled(N_DailyApply->isChecked(), &error))
        reportError(error);
    N_DailyApply->setChecked(autostart->isEnabled());
}

void TMainFrm::showDay(const QDate &day)
{
    if (day.isValid())
        ChnCalendar1->setDateTime(QDateTime(day, ChnCalendar1->DateTime().time()));
    showNormal();
    raise();
    activateWindow();
}

void TMainFrm::notesReplaced()
{
    // The shown memo is read again only when it changed, so what the user typed stays theirs
    // to undo; read again, it keeps the caret and the view where the user was.
    if (!m_memo.storedUnchanged()) {
        const MemoPlace place = memoPlace();
        LoadMemo();
        restoreMemoPlace(place);
    }
    refreshMemoMarks();
    QString error;
    if (!yearlyDays->reload(&error))
        qCInfo(lcNotes) << "cannot read the yearly days" << error;
    if (!otherEvents->reload(&error))
        qCInfo(lcNotes) << "cannot read the other calendar's events" << error;
    if (memoSearch && memoSearch->isVisible())
        memoSearch->refresh();
}

void TMainFrm::notesSynced()
{
    if (rdtAbc->document()->isModified()) {
        refreshMemoMarks();
        return;
    }
    notesReplaced();
}

TaskOutcome TMainFrm::runRequest(const Command &command)
{
    if (!m_tasks || command.kind == Command::Kind::Window)
        return {false, QStringLiteral("正在运行的Tevuna桌面日历不能完成这个请求。")};
    // The later start waits for the answer: nothing done for it may wait on the user.
    const bool background =
        command.kind == Command::Kind::Export || command.kind == Command::Kind::Import;
    TaskOutcome outcome;
    {
        CapturedReports reports;
        saveShownMemo(true);
        if (!background)
            outcome = m_tasks->run(command, Clock::current().now(), &m_picIndex);
    }
    // Meanwhile the window is the user's: what they do there is told to them as always.
    if (background)
        outcome = m_tasks->run(command, Clock::current().now(), &m_picIndex);
    if (command.kind == Command::Kind::Import) {
        CapturedReports reports;
        notesReplaced();
    }
    return outcome;
}

void TMainFrm::showNotesWork(const QString &doing, bool changesNotes)
{
    if (changesNotes)
        rdtAbc->setReadOnly(!doing.isEmpty());
    if (doing.isEmpty()) {
        QGuiApplication::restoreOverrideCursor();
        refreshRestNote();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    if (ChnCalendar1)
        ChnCalendar1->setNote(doing);
}

void TMainFrm::makeDailyCopy()
{
    const QDate today = Clock::current().now().date();
    if (!m_tasks || m_copiedDay == today)
        return;
    m_copiedDay = today;
    const TaskOutcome outcome = m_tasks->makeDailyCopy(today);
    if (!outcome.ok)
        Reporter::current().notice(outcome.message);
}

void TMainFrm::dayChanged(const QDate &previous)
{
    makeDailyCopy();
    if (!m_tasks || !previous.isValid() || readDailyApplyRecord().day != previous)
        return;
    // The user put the card of the day that ended onto the desktop: the new day's replaces it,
    // without asking again.
    saveShownMemo(true);
    const TaskOutcome outcome = m_tasks->applyDay(Clock::current().now(), &m_picIndex);
    if (!outcome.ok)
        Reporter::current().notice(
            QStringLiteral("没能把新一天的记事卡片设为桌面壁纸：%1").arg(outcome.message));
}

} // namespace tevuna
