/*
 * Sets up a sync account and runs single sync rounds outside the scheduler. setUpSync turns the
 * typed address into a URL. It then finds or makes the calendar named by syncCalendarName()
 * through a SyncServer on a worker thread via runOffThread(), and stores the password before the
 * settings. runSyncRound opens its own TDM on the database path and hands the stop flag to the
 * client and to the database's waits. syncOnce runs one round on the caller's thread with the
 * stored account and password.
 */
#include "tasks/SyncTasks.h"

#include "notes/uDM.h"
#include "sync/PasswordStore.h"
#include "sync/ServerAddress.h"

#include <QEventLoop>

#include <thread>

namespace tevuna {

QString syncCalendarName()
{
    return QStringLiteral("Tevuna记事");
}

SyncServer SyncServer::calDav()
{
    SyncServer server;
    // Each call builds its own client on the account and hands it the stop flag; *failure is
    // filled only when the call fails.
    server.discover = [](const sync::Account &account, const std::atomic<bool> &stop,
                         std::vector<sync::CalendarInfo> *calendars, sync::Failure *failure) {
        sync::CalDavClient client(account);
        client.setStop(&stop);
        const bool ok = client.discover(calendars);
        if (!ok)
            *failure = client.failure();
        return ok;
    };
    server.makeCalendar = [](const sync::Account &account, const std::atomic<bool> &stop,
                             const QString &name, sync::CalendarInfo *created,
                             sync::Failure *failure) {
        sync::CalDavClient client(account);
        client.setStop(&stop);
        std::vector<sync::CalendarInfo> calendars;
        // Discovery runs first and its list is dropped. The && makes makeCalendar run only after a
        // successful discovery, and a failure of either is reported.
        const bool ok = client.discover(&calendars) && client.makeCalendar(name, created);
        if (!ok)
            *failure = client.failure();
        return ok;
    };
    return server;
}

sync::Account accountOf(const sync::Settings &settings, const QString &password)
{
    return {settings.server, settings.user, password, settings.trustedCertificates};
}

bool findOrMakeSyncCalendar(const SyncServer &server, const sync::Account &account,
                            const std::atomic<bool> &stop, sync::CalendarInfo *calendar,
                            sync::Failure *failure)
{
    std::vector<sync::CalendarInfo> calendars;
    if (!server.discover(account, stop, &calendars, failure))
        return false;
    // The first calendar with exactly this name wins; a failed discovery returns without trying to
    // create one.
    for (const sync::CalendarInfo &found : calendars) {
        if (found.name == syncCalendarName()) {
            *calendar = found;
            return true;
        }
    }
    return server.makeCalendar(account, stop, syncCalendarName(), calendar, failure);
}

void runOffThread(const std::function<void()> &work)
{
    QEventLoop loop;
    // Capturing by reference is safe because the worker is joined before this returns.
    std::thread worker([&] {
        work();
        // Queued: the loop may not have started yet, and then quits as soon as it does.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

TaskOutcome setUpSync(TDM &dm, const SyncServer &server, const QString &address,
                      const QString &user, const QString &password)
{
    QString why;
    const QUrl url = sync::serverUrlFromTyped(address, &why);
    if (url.isEmpty())
        return {false, QStringLiteral("没有设置同步：%1").arg(why)};
    // No trusted certificates are given at setup, and the settings stored below leave them empty
    // too.
    sync::Account account{url, user, password, {}};
    sync::CalendarInfo calendar;
    sync::Failure failure;
    bool found = false;
    // Never set here, so the calls are not ended early.
    const std::atomic<bool> stop{false};
    runOffThread(
        [&] { found = findOrMakeSyncCalendar(server, account, stop, &calendar, &failure); });
    if (!found)
        return {false, QStringLiteral("没有设置同步：%1").arg(failure.message)};
    // The password first: an account stored without it could not sync.
    const sync::PasswordResult kept = sync::writePassword(url, user, password);
    if (!kept.ok())
        return {false, QStringLiteral("没有设置同步：%1").arg(kept.message)};
    sync::Settings settings;
    settings.server = url;
    settings.user = user;
    settings.calendar = calendar.url;
    settings.calendarName = calendar.name;
    QString error;
    if (!sync::writeSettings(dm, settings, &error))
        return {false, QStringLiteral("没有设置同步：%1").arg(error)};
    // Success names the server's host and the calendar found or made.
    return {true, QStringLiteral("已设置同步：%1 上的日历“%2”。").arg(url.host(), calendar.name)};
}

TaskOutcome setUpSync(TDM &dm, const SyncServer &server, const QUrl &url, const QString &user,
                      const QString &password)
{
    // The URL goes back through the typed-address path as text.
    return setUpSync(dm, server, url.toString(), user, password);
}

sync::RoundResult runSyncRound(const QString &databasePath, const sync::Settings &settings,
                               const QString &password, const std::atomic<bool> &stop)
{
    sync::RoundResult result;
    TDM dm(databasePath);
    QString error;
    if (!dm.OpenDatabase(&error)) {
        result.message = QStringLiteral("出错：%1").arg(error);
        // An open failure is reported as a Protocol failure, so the scheduler counts it as a
        // failure and backs off rather than showing it as offline.
        result.failure.kind = sync::Failure::Kind::Protocol;
        result.failure.message = error;
        return result;
    }
    // The window saves through its own connection meanwhile; a save of a long memo may hold
    // the file for longer than the window itself would wait.
    dm.waitAsOnItsOwnThread(&stop);
    sync::CalDavClient client(accountOf(settings, password));
    client.setStop(&stop);
    return sync::SyncEngine(dm, client, settings).run();
}

TaskOutcome syncOnce(TDM &dm)
{
    sync::Settings settings;
    QString error;
    // Settings, configuration and password are each checked before any network call, each with its
    // own message.
    if (!sync::readSettings(dm, &settings, &error))
        return {false, QStringLiteral("读不出同步设置：%1").arg(error)};
    if (!settings.configured())
        return {false, QStringLiteral("还没有设置同步帐户：请在“选项→同步…”中设置，"
                                      "或运行 tevuna --sync-setup 地址 用户名。")};
    QString password;
    const sync::PasswordResult read = sync::readPassword(settings.server, settings.user, &password);
    if (!read.ok())
        return {false, QStringLiteral("没有同步：%1").arg(read.message)};
    // This client gets no stop flag, and the round runs on the caller's thread and database; only
    // ok and message are passed on.
    sync::CalDavClient client(accountOf(settings, password));
    const sync::RoundResult result = sync::SyncEngine(dm, client, settings).run();
    return {result.ok, result.message};
}

} // namespace tevuna
