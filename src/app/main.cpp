#include "app/Application.h"
#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/Fonts.h"
#include "base/Log.h"
#include "base/Privacy.h"
#include "base/QtTranslation.h"
#include "base/Reporter.h"
#include "calendar/CnCalendar.h"
#include "notes/NotesBackup.h"
#include "process/Commands.h"
#include "process/SingleInstance.h"
#include "process/TerminationSignals.h"
#include "reminders/ResidentReminders.h"
#include "window/WindowReminders.h"
#include "window/WindowSync.h"
#include "window/uMain.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// An error that no handler catches reaches the default error report instead of ending the
// program: the user reads what went wrong and goes on.
class TevunaApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const tevuna::AppError &e) {
            tevuna::reportError(e.text());
        } catch (const std::exception &e) {
            tevuna::reportError(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

// TEVUNA_SCREENSHOT=<file.png>: once the main window has been painted, save a picture of it
// and end without saving anything. Used by the start script on machines without a display.
// The moment of the first frame (milliseconds since the epoch) and the memory then go to
// standard output as one line, for the start-up benchmark.
class ScreenshotOnFirstPaint : public QObject
{
public:
    ScreenshotOnFirstPaint(QWidget *window, QString path)
        : m_window(window), m_path(std::move(path))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, this, [this] {
                tevuna::startupStep("first frame shown");
                const tevuna::MemoryFigures memory = tevuna::memoryFigures();
                std::printf("first-frame %lld peak-kib %lld anon-kib %lld file-kib %lld\n",
                            QDateTime::currentMSecsSinceEpoch(), memory.peak, memory.anonymous,
                            memory.files);
                std::fflush(stdout);
                // The picture also shows what comes just after the first frame (the web
                // panel's page), as a user sees the window a moment later.
                QTimer::singleShot(0, this, [this] {
                    const bool ok = m_window->grab().save(m_path, "PNG");
                    QCoreApplication::exit(ok ? 0 : 3);
                });
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    QString m_path;
    bool m_done = false;
};

// The one line a task leaves for the user: on standard output when it went well, on standard
// error when not; the exit status says which.
int finish(const tevuna::TaskOutcome &outcome)
{
    const QByteArray line = outcome.message.toUtf8() + '\n';
    std::fputs(line.constData(), outcome.ok ? stdout : stderr);
    return outcome.ok ? 0 : 1;
}

// One line of standard input, without echo when it is a terminal: the account's password.
QString readPasswordLine()
{
#ifndef Q_OS_WIN
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fputs("密码：", stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
#endif
    std::string line;
    std::getline(std::cin, line);
#ifndef Q_OS_WIN
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
#endif
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// How long a later start waits for the running window to finish its task, and for a task
// without a window to end: a large picture and a slow desktop take seconds, never minutes.
constexpr int kTaskAnswerTimeoutMs = 120000;
constexpr int kFolderWaitMs = 120000;

#ifdef Q_OS_WIN
// A window program has no console of its own: a task typed in one writes its line there. Where
// the output already goes somewhere (a pipe, a file), it stays there.
void useParentConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    const auto unset = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE;
    };
    if (unset(STD_OUTPUT_HANDLE))
        std::freopen("CONOUT$", "w", stdout);
    if (unset(STD_ERROR_HANDLE))
        std::freopen("CONOUT$", "w", stderr);
    if (unset(STD_INPUT_HANDLE))
        std::freopen("CONIN$", "r", stdin);
    // The lines are UTF-8.
    SetConsoleOutputCP(CP_UTF8);
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    tevuna::startupStep("main");
#ifdef Q_OS_WIN
    if (argc > 1)
        useParentConsole();
#endif
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    using tevuna::Command;
    Command command = tevuna::parseCommand(arguments, QDir::currentPath());
    if (command.kind == Command::Kind::SyncSetup)
        command.password = readPasswordLine();
    if (command.kind == Command::Kind::Help || command.kind == Command::Kind::Invalid) {
        const bool help = command.kind == Command::Kind::Help;
        std::fputs(command.text.toUtf8().constData(), help ? stdout : stderr);
        return help ? 0 : 2;
    }
    // Waits for the reminders without a window: no widgets, no fonts, no display.
    if (command.kind == Command::Kind::Remind)
        return tevuna::resident::run(argc, argv);
    // The installer's first step: the program's files cannot be replaced while it runs.
    if (command.kind == Command::Kind::StopReminders) {
        const QCoreApplication core(argc, argv);
        tevuna::resident::stopRunning(tevuna::appfolder::path(QStringLiteral("Data")));
        return 0;
    }
#ifndef Q_OS_WIN
    // A task shows no window: export and import need no display at all, and the apply only
    // the desktop's own, which the back ends reach themselves.
    if (command.kind != Command::Kind::Window && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") &&
        (command.kind != Command::Kind::Apply || (qEnvironmentVariableIsEmpty("DISPLAY") &&
                                                  qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

    // Connecting to the display keeps this thread waiting for a while: meanwhile another core
    // reads the font configuration and fills the calendar's month index (any date does), both
    // needed before the first frame.
    std::thread ahead;
    if (command.kind == Command::Kind::Window) {
        ahead = std::thread([] {
            tevuna::prepareFontConfiguration();
            tevuna::calendar::LunarDate lunar;
            tevuna::calendar::GregorianToLunar(2000, 1, 1, lunar);
        });
    }
    TevunaApplication qapp(argc, argv);
    if (ahead.joinable())
        ahead.join();
    tevuna::startupStep("application object");
    QApplication::setApplicationName(QString::fromLatin1(tevuna::appfolder::kApplicationName));
    QApplication::setApplicationDisplayName(tevuna::applicationTitle());
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tevuna"));
    tevuna::installFontSubstitutions();
    tevuna::installQtTranslation();
    tevuna::startupStep("fonts and translation");

    // Before anything is written there, the lock included. The picture folder holds the card
    // with the memo's text on it.
    tevuna::privacy::keepPrivate(tevuna::appfolder::path(QStringLiteral("Data")));
    tevuna::privacy::keepPrivate(
        tevuna::appfolder::path(QString::fromLatin1(tevuna::appfolder::kPictureDir)));
    // A second start on the same folder would save over the first one's memos: the running
    // window shows itself, or does the task and says how it went.
    const bool task = command.kind != Command::Kind::Window;
    tevuna::SingleInstance instance(tevuna::appfolder::path(QStringLiteral("Data")));
    QString answer;
    switch (instance.begin(tevuna::requestLine(command), &answer, kFolderWaitMs,
                           kTaskAnswerTimeoutMs)) {
    case tevuna::SingleInstance::Start::Editor:
        break;
    case tevuna::SingleInstance::Start::HandedOver:
        return task ? finish(tevuna::outcomeOfAnswer(answer)) : 0;
    case tevuna::SingleInstance::Start::NoAnswer:
        if (task)
            return finish({false, QStringLiteral(
                                      "Tevuna桌面日历正在运行，但没有回应这个请求，请稍后再试。")});
        tevuna::Reporter::current().message(QStringLiteral("Tevuna桌面日历已经在运行。"));
        return 0;
    case tevuna::SingleInstance::Start::Unwritable:
        if (task)
            return finish({false, instance.failure()});
        tevuna::Reporter::current().message(instance.failure());
        return 1;
    }

    // The folder is this start's alone now: a copy of the notes that a killed backup or restore
    // left unfinished is nobody's any more (before the lock, it might be a running one's).
    tevuna::backup::removeLeftovers(tevuna::backup::folder());
    tevuna::startupStep("single instance");
    tevuna::Application app;
    // A task without a window answers no later start: one that comes waits for it to end.
    if (task)
        return finish(app.runWithoutWindow(command));
    if (!app.start())
        return 1;
    tevuna::TMainFrm *main = app.mainForm();
    // The window gives the reminders while it runs, from just after its first frame on.
    main->yearlyReminders->handOver = [] {
        tevuna::resident::stopRunning(tevuna::appfolder::path(QStringLiteral("Data")));
    };
    // kill, a logout without a session manager: what was typed is saved before the end.
    tevuna::TerminationSignals termination;
    QObject::connect(&termination, &tevuna::TerminationSignals::terminationRequested, main,
                     &tevuna::TMainFrm::leave);
    QObject::connect(&instance, &tevuna::SingleInstance::activationRequested, main, [main] {
        main->showNormal();
        main->raise();
        main->activateWindow();
    });
    instance.setRequestHandler([main](const QString &request) {
        const Command handed = tevuna::commandOfRequest(request);
        if (handed.kind == Command::Kind::Sync || handed.kind == Command::Kind::SyncSetup) {
            // What is typed in the window so far goes with the round asked for, as it does
            // with every other request handed over.
            main->SaveMemo();
            return tevuna::answerLine(main->windowSync->runRequest(handed));
        }
        if (handed.kind == Command::Kind::Window && handed.day.isValid()) {
            main->showDay(handed.day);
            return tevuna::answerLine({true, QString()});
        }
        return tevuna::answerLine(main->runRequest(handed));
    });
    // Only now, with every way out in place (the signals above end the program through its
    // event loop, and instance takes the channel with it): a start killed or failing before
    // leaves no socket behind, and a later start meanwhile keeps looking for one.
    instance.listen();
    std::unique_ptr<ScreenshotOnFirstPaint> screenshot;
    const QString shotPath = qEnvironmentVariable("TEVUNA_SCREENSHOT");
    if (!shotPath.isEmpty())
        screenshot = std::make_unique<ScreenshotOnFirstPaint>(main, shotPath);
    tevuna::startupStep("window built");
    main->show();
    // After the first show, which puts the calendar on the clock's day.
    if (command.day.isValid())
        main->showDay(command.day);
    const int status = QApplication::exec();
    tevuna::startupStep("event loop left");
    // Someone must give the reminders now; the new process waits for this one's lock to go.
    if (main->yearlyReminders->remindsAfterLeaving() && !tevuna::resident::startDetached())
        qCWarning(lcNotes) << "cannot start the reminders without a window";
    return status;
}
