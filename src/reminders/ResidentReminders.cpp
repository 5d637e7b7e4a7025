#include "reminders/ResidentReminders.h"

#include "base/AppFolder.h"
#include "base/Log.h"
#include "base/Privacy.h"
#include "notes/uDM.h"
#include "process/LocalChannel.h"
#include "process/TerminationSignals.h"
#include "reminders/Notifier.h"
#include "reminders/ReminderAlarm.h"
#include "reminders/Reminders.h"

#include <QCoreApplication>
#ifdef Q_OS_WIN
#include <QApplication>
#endif
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstdio>
#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace tevuna::resident {

namespace {

const QString kLockName = QStringLiteral("tevuna-remind.lock");
// The window's own lock (SingleInstance).
const QString kWindowLockName = QStringLiteral("tevuna.lock");
const QByteArray kStop = "stop";
const QByteArray kStopped = "stopped";
// A window that is ending still holds its lock for a moment after it started this one.
constexpr int kWindowEndWaitMs = 10000;
constexpr int kRetryPauseMs = 100;
// How long the window, starting, waits for a running one to let go of the reminders.
constexpr int kStopTimeoutMs = 3000;

QString channelName(const QString &dataFolder)
{
    QString folder = QFileInfo(dataFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(dataFolder).absolutePath());
    return QStringLiteral("tevuna-remind-") +
           QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16));
}

// Whether a window (or a task) holds the folder. Taking its lock for a moment is harmless: a
// start that meets it held tries again.
bool windowHoldsFolder(const QString &dataFolder)
{
    QLockFile lock(QDir(dataFolder).filePath(kWindowLockName));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

void say(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

int run(int &argc, char **argv)
{
#ifdef Q_OS_LINUX
    // Found from the running program's own file: beside it in a build, in libexec when
    // installed.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString folder = self.canonicalPath();
    // It opens the window with this program.
    const QByteArray program = QFile::encodeName(self.canonicalFilePath());
    for (const QString &candidate : {folder + QStringLiteral("/tevuna-remind"),
                                     folder + QStringLiteral("/../libexec/tevuna/tevuna-remind")}) {
        const QByteArray path = QFile::encodeName(candidate);
        if (folder.isEmpty() || ::access(path.constData(), X_OK) != 0)
            continue;
        char *arguments[] = {const_cast<char *>(path.constData()),
                             const_cast<char *>(program.constData()), nullptr};
        ::execv(path.constData(), arguments);
        qCWarning(lcNotes) << "cannot start" << candidate << errno;
    }
#endif
    return serve(argc, argv);
}

int serve(int &argc, char **argv)
{
#ifdef Q_OS_WIN
    // The reminders show from the notification area, which needs widgets.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setApplicationName(QString::fromLatin1(appfolder::kApplicationName));
    const QString dataFolder = appfolder::path(QStringLiteral("Data"));
    privacy::keepPrivate(dataFolder);

    QLockFile lock(QDir(dataFolder).filePath(kLockName));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        say("Tevuna桌面日历的提醒已经在运行。\n");
        return 0;
    }
    std::unique_ptr<Reminders> reminders;
    // Listening before looking for the window: a window that starts from now on finds us.
    LocalChannelServer channel([&reminders](const QByteArray &line) {
        if (line != kStop)
            return QByteArray();
        // Nothing more is shown from the moment the answer goes.
        reminders.reset();
        QCoreApplication::quit();
        return kStopped;
    });
    const QString name = channelName(dataFolder);
    if (!channel.listen(name, dataFolder))
        qCWarning(lcNotes) << "the window cannot reach the reminders on" << name;
    const QDeadlineTimer windowEnd(kWindowEndWaitMs);
    while (windowHoldsFolder(dataFolder)) {
        if (windowEnd.hasExpired()) {
            say("Tevuna桌面日历的窗口正在运行，由窗口提醒。\n");
            return 0;
        }
        QThread::msleep(kRetryPauseMs);
    }

    TDM dm;
    QString message;
    if (!dm.OpenDatabase(&message)) {
        std::fputs((message + QLatin1Char('\n')).toUtf8().constData(), stderr);
        return 1;
    }
    std::vector<yearly::YearlyDay> days;
    if (!dm.loadYearlyDays(&days, &message)) {
        std::fputs((message + QLatin1Char('\n')).toUtf8().constData(), stderr);
        return 1;
    }
    // The program with the window: the one this one was started from, when it is a program
    // of its own.
    const QString windowProgram = argc > 1 && QFileInfo(QFile::decodeName(argv[1])).isExecutable()
                                      ? QFile::decodeName(argv[1])
                                      : QCoreApplication::applicationFilePath();
    reminders = std::make_unique<Reminders>(dm, createReminderAlarm(), createNotifier());
    QObject::connect(reminders.get(), &Reminders::dayRequested, [windowProgram](const QDate &day) {
        // The window, as it starts, ends this process and gives the reminders itself.
        QProcess::startDetached(windowProgram,
                                {QStringLiteral("--day"), day.toString(Qt::ISODate)});
    });
    reminders->setDays(std::move(days));
    reminders->setReadDaysEachLook(true);
    if (!reminders->schedule().hasReminders()) {
        say("没有要提醒的日子。\n");
        return 0;
    }
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     &QCoreApplication::quit);
    say("Tevuna桌面日历正在等待提醒。\n");
    const int status = QCoreApplication::exec();
    reminders.reset();
    channel.close();
    return status;
}

void stopRunning(const QString &dataFolder)
{
    QLockFile lock(QDir(dataFolder).filePath(kLockName));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return;
    }
    QByteArray answer;
    const Delivery delivery = sendToLocalChannel(channelName(dataFolder), dataFolder, kStop + '\n',
                                                 kStopTimeoutMs, &answer, kStopTimeoutMs);
    if (delivery != Delivery::Done || answer != kStopped)
        qCInfo(lcNotes) << "the reminders without a window did not answer";
}

bool startDetached()
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--remind")});
}

} // namespace tevuna::resident
