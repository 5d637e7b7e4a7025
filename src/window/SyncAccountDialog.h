#pragma once

#include "sync/SyncEngine.h"
#include "tasks/SyncTasks.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tevuna {

class TDM;

// 同步…: the server address, the user name and the password; 连接 asks the server for the
// account's calendars (off the window's thread) to pick one, or the program's own calendar
// made on saving. 保存 stores the account (the password in the secret store), only once 连接
// succeeded with exactly what the fields hold; 停止同步 forgets it. Every failure goes through the
// reporter; the window stays open with what was typed.
class SyncAccountDialog : public QDialog
{
    Q_OBJECT

public:
    // The account stored now (if any) and its password, when this run knows it.
    SyncAccountDialog(TDM &dm, const sync::Settings &current, const QString &password,
                      QWidget *parent = nullptr);
    // Ends a request under way and waits for it.
    ~SyncAccountDialog() override;

    // The server; tests put their own.
    SyncServer server = SyncServer::calDav();
    // Keeps the password (the secret store); tests put their own. False with the message when
    // it could not be kept there, and noStore when no store answers at all.
    std::function<bool(const QUrl &, const QString &user, const QString &password, bool *noStore,
                       QString *message)>
        keepPassword;
    std::function<void(const QUrl &, const QString &user)> forgetPassword;

    void btnSyncConnectClick();
    void btnSyncSaveClick();
    void btnSyncForgetClick();

    // After 保存: the stored account and its password (for this run when no store kept it).
    sync::Settings settings() const { return m_settings; }
    QString password() const;
    // After 保存, whether the password is only known to this run.
    bool passwordOnlyInMemory() const { return m_onlyInMemory; }
    // After 停止同步 (the dialog ends rejected then too).
    bool forgotten() const { return m_forgotten; }
    // A request to the server is under way.
    bool busy() const { return m_worker.joinable(); }

    QLineEdit *edtSyncServer = nullptr;
    QLineEdit *edtSyncUser = nullptr;
    QLineEdit *edtSyncPassword = nullptr;
    QPushButton *btnSyncConnect = nullptr;
    QComboBox *cmbSyncCalendar = nullptr;
    QLabel *lblSyncAccountState = nullptr;
    QPushButton *btnSyncSave = nullptr;
    QPushButton *btnSyncForget = nullptr;
    QPushButton *btnSyncCancel = nullptr;

signals:
    // A request to the server ended (tests wait for it).
    void serverAnswered();

private:
    sync::Account account() const;
    // Whether 连接 succeeded for exactly what the fields hold now, and a calendar is chosen.
    bool verified() const;
    void fieldEdited();
    // Runs the request on the worker thread; `done` runs here with its outcome.
    void ask(std::function<bool(const sync::Account &, const std::atomic<bool> &, sync::Failure *)>
                 request,
             std::function<void()> done);
    void answered(bool ok, const sync::Failure &failure, const std::function<void()> &done,
                  const std::function<void()> &retry);
    void setBusy(bool busy, const QString &doing = {});
    void fillCalendars();
    void store(const sync::CalendarInfo &calendar);

    TDM &m_dm;
    sync::Settings m_settings;
    QStringList m_trusted;
    std::vector<sync::CalendarInfo> m_calendars;
    sync::CalendarInfo m_made;
    // What the last successful 连接 asked with: only that can be saved.
    std::optional<sync::Account> m_verified;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    bool m_onlyInMemory = false;
    bool m_forgotten = false;
};

} // namespace tevuna
