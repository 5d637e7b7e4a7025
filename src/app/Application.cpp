/*
 * Holds the notes database module, the windows, the desktop wallpaper target and the notes tasks
 * for the life of the process. start opens the notes, then builds the main window, the background
 * settings form and the desktop, and hands them to the main window. runWithoutWindow opens the
 * notes and makes only what its command needs. The picture selection and information windows are
 * made on first request, and teardown resets the windows before the tasks and the data module they
 * were built on.
 */
#include "app/Application.h"

#include "app/WorkingFiles.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/Reporter.h"
#include "notes/uDM.h"
#include "tasks/NotesTasks.h"
#include "tasks/SyncTasks.h"
#include "wallpaper/desktop/DesktopWallpaper.h"
#include "wallpaper/uDeskBGSet.h"
#include "wallpaper/uGlobal.h"
#include "wallpaper/uInfoFrm.h"
#include "wallpaper/uPicSel.h"
#include "window/uMain.h"

namespace tevuna {

namespace {

// The wallpaper windows say what the user must read; the application shows it.
template <typename Window> void showErrorsOf(Window *window)
{
    // Each error the window emits is passed to reportError.
    QObject::connect(window, &Window::errorForUser, [](const QString &text) { reportError(text); });
}

} // namespace

Application::Application() = default;

// The tasks were built on *m_dm, so they go before it.
Application::~Application()
{
    // Windows first, then the data module, which closes the database.
    m_inforFrm.reset();
    m_picSelFrm.reset();
    m_mainForm.reset();
    m_tasks.reset();
    m_dm.reset();
    startupStep("application ended");
}

bool Application::openNotes(QString *message)
{
    // The working files are prepared before the database is opened.
    prepareWorkingFiles();
    m_dm = std::make_unique<TDM>();
    return m_dm->OpenDatabase(message);
}

void Application::connectCompositionParts()
{
    // The desktop pointer may be null when a windowless command other than Apply built the tasks.
    // Callers must already have m_mainForm and m_deskBGSet, which are dereferenced here.
    m_tasks = std::make_unique<NotesTasks>(*m_dm, *m_deskBGSet, m_desktop.get());
    m_mainForm->setCompositionParts(
        m_deskBGSet.get(), [this] { return picSelFrm(); }, [this] { return inforFrm(); },
        m_desktop.get(), m_tasks.get());
}

bool Application::start()
{
    QString message;
    // On failure the message is shown and no window is created.
    if (!openNotes(&message)) {
        Reporter::current().message(message);
        return false;
    }
    startupStep("notes opened");
    m_mainForm = std::make_unique<TMainFrm>(*m_dm);
    startupStep("main window created");
    m_deskBGSet = std::make_unique<TDeskBGSetFrm>();
    m_desktop = createDesktopWallpaper();
    connectCompositionParts();
    return true;
}

TaskOutcome Application::runWithoutWindow(const Command &command)
{
    CapturedReports reports;
    QString message;
    if (!openNotes(&message))
        return {false, QStringLiteral("打不开记事数据库。%1").arg(message)};
    // Sync and its setup return before any wallpaper part is made.
    if (command.kind == Command::Kind::Sync)
        return syncOnce(*m_dm);
    if (command.kind == Command::Kind::SyncSetup)
        return setUpSync(*m_dm, SyncServer::calDav(), command.path, command.user, command.password);
    m_deskBGSet = std::make_unique<TDeskBGSetFrm>();
    // Only Apply gets a desktop; other commands pass a null one.
    if (command.kind == Command::Kind::Apply)
        m_desktop = createDesktopWallpaper();
    m_tasks = std::make_unique<NotesTasks>(*m_dm, *m_deskBGSet, m_desktop.get());
    const QDateTime now = Clock::current().now();
    int picIndex = 0;
    if (command.kind == Command::Kind::Apply) {
        QString currentPicName;
        LoadList(false, currentPicName, picIndex);
        // The rotation goes on where the last apply left it, if the list is still that list.
        const DailyApplyRecord record = readDailyApplyRecord();
        const int entries = int(wallpaperGlobals().picList.size());
        // If the record says 5 entries with the next at 3 and the list still has 5, the index is
        // 3. If the list now has 4 entries, the index from LoadList stays.
        if (record.listEntries == entries && record.nextPicIndex >= 0 &&
            record.nextPicIndex < entries)
            picIndex = record.nextPicIndex;
        // Started at login each day, it also keeps the day's copy of the notes.
        m_tasks->makeDailyCopy(now.date());
    }
    return m_tasks->run(command, now, &picIndex);
}

TPicSelFrm *Application::picSelFrm()
{
    // Without a main window, as in runWithoutWindow, this stays null.
    if (!m_picSelFrm && m_mainForm) {
        m_picSelFrm = std::make_unique<TPicSelFrm>(m_mainForm.get());
        showErrorsOf(m_picSelFrm.get());
        QObject::connect(m_picSelFrm.get(), &TPicSelFrm::messageForUser,
                         [](const QString &text) { Reporter::current().message(text); });
    }
    return m_picSelFrm.get();
}

TInforFrm *Application::inforFrm()
{
    if (!m_inforFrm && m_mainForm) {
        m_inforFrm = std::make_unique<TInforFrm>(m_mainForm.get());
        showErrorsOf(m_inforFrm.get());
    }
    return m_inforFrm.get();
}

void Application::setDesktop(std::unique_ptr<DesktopWallpaper> desktop)
{
    m_desktop = std::move(desktop);
    // The tasks are rebuilt for the new desktop, so this needs start to have made the main window
    // and settings form.
    connectCompositionParts();
}

} // namespace tevuna
