#pragma once

#include "process/Commands.h"
#include "sync/PasswordStore.h"
#include "sync/SyncEngine.h"
#include "tasks/SyncTasks.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace tevuna {

class SyncAccountDialog;
class TDM;

namespace sync {
class SyncScheduler;
struct SchedulerTimes;
} // namespace sync

// The sync while the window runs: the options menu's 同步…, the rounds (on a thread of their
// own, with a connection of their own) at start, after a change and on a timer, and the
// quiet line that says how it stands. Nothing is read before start(), and nothing at all
// when no account is set up.
class WindowSync : public QObject
{
    Q_OBJECT

public:
    // Adds 同步… to the menu and the state line to the window (hidden until there is an
    // account).
    WindowSync(TDM &dm, QMenu *options, QWidget *window, QObject *parent = nullptr);
    WindowSync(TDM &dm, QMenu *options, QWidget *window, const sync::SchedulerTimes &times,
               QObject *parent = nullptr);
    ~WindowSync() override;

    // Once the window's first frame is up: reads the account and, with one, syncs.
    void start();
    // Opens the account window (it deletes itself when closed).
    SyncAccountDialog *N_SyncClick();
    // A memo or a yearly day was saved here.
    void changedHere();
    // `tevuna --sync` and `--sync-setup` handed over by a later start.
    TaskOutcome runRequest(const Command &command);
    // Ends the round under way and waits for it (the program ends).
    void stop();

    QAction *N_Sync = nullptr;
    QLabel *lblSyncState = nullptr;
    sync::SyncScheduler *scheduler = nullptr;
    QPointer<SyncAccountDialog> accountDialog;

    // Asks for the account's password when no secret store holds it (once a run); empty
    // when the user would not say. Tests put their own.
    std::function<QString(const sync::Settings &, const QString &why)> askPassword;
    // Reads the password from the secret store without waiting; tests put their own.
    std::function<void(const sync::Settings &,
                       std::function<void(const sync::PasswordResult &, const QString &)>)>
        readPassword;
    // The server the account window and --sync-setup talk to; tests put their own.
    SyncServer server = SyncServer::calDav();
    // One round, on the worker thread; tests put their own.
    std::function<sync::RoundResult(const QString &databasePath, const sync::Settings &,
                                    const QString &password, const std::atomic<bool> &stop)>
        round;

signals:
    // A round changed memos or yearly days here; the dates where both texts were kept.
    void notesChanged(const QStringList &bothKept);
    // A round ended, or sync was turned off: another calendar's events may have changed.
    void roundEnded();

private:
    void build(QMenu *options, QWidget *window);
    void passwordRead(const sync::Settings &settings, const sync::PasswordResult &result,
                      const QString &password);
    void begin(const sync::Settings &settings, const QString &password);
    // The line shows the state in words it has room for, the whole of it in its tooltip.
    void showState(const QString &text);
    void showPending();
    void roundFinished(const sync::RoundResult &result);
    void accountDialogDone();

    TDM &m_dm;
    QWidget *m_window;
    sync::Settings m_settings;
    // Known to this run only: read from the store or typed once.
    QString m_password;
    bool m_asked = false;
    QString m_state;
};

} // namespace tevuna
