#pragma once

#include "process/Commands.h"
#include "sync/CalDavClient.h"
#include "sync/SyncEngine.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <vector>

namespace tevuna {

class TDM;

// The calendar the program makes on the server when the account has none of its own.
QString syncCalendarName();

// What setting up an account asks of the server; each call blocks (run it off the window's
// thread) and ends at once when `stop` is set. Tests put a server of their own in its place.
struct SyncServer {
    using Discover = std::function<bool(const sync::Account &, const std::atomic<bool> &,
                                        std::vector<sync::CalendarInfo> *, sync::Failure *)>;
    using MakeCalendar =
        std::function<bool(const sync::Account &, const std::atomic<bool> &, const QString &name,
                           sync::CalendarInfo *, sync::Failure *)>;
    Discover discover;
    MakeCalendar makeCalendar;
    // The CalDAV server the account names.
    static SyncServer calDav();
};

sync::Account accountOf(const sync::Settings &settings, const QString &password);

// The account's calendar named syncCalendarName(), made when there is none.
bool findOrMakeSyncCalendar(const SyncServer &server, const sync::Account &account,
                            const std::atomic<bool> &stop, sync::CalendarInfo *calendar,
                            sync::Failure *failure);

// Runs `work` on a thread of its own while this thread's event loop goes on, and returns
// when it is done.
void runOffThread(const std::function<void()> &work);

// `tevuna --sync-setup ADDRESS USER`: finds or makes the calendar, stores the account in the
// notes and the password in the secret store. The address as typed (sync/ServerAddress.h).
TaskOutcome setUpSync(TDM &dm, const SyncServer &server, const QString &address,
                      const QString &user, const QString &password);
// The same with an address already made a URL (one without a scheme may have lost its text).
TaskOutcome setUpSync(TDM &dm, const SyncServer &server, const QUrl &url, const QString &user,
                      const QString &password);
// `tevuna --sync` without a window: one round with the stored account.
TaskOutcome syncOnce(TDM &dm);
// One round on this thread, through a connection and a client of its own.
sync::RoundResult runSyncRound(const QString &databasePath, const sync::Settings &settings,
                               const QString &password, const std::atomic<bool> &stop);

} // namespace tevuna
