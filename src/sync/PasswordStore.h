#pragma once

// The account's password in the desktop's secret store (GNOME Keyring, KWallet, the Windows
// credential store) through QtKeychain, never in a file of ours. Blocking: each call runs its
// own event loop until the store answers. QtKeychain queues its jobs on the thread that used it
// first: use it from the main thread only.
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace tevuna::sync {

struct PasswordResult {
    enum class Kind {
        Ok,
        NotFound, // the store answers but holds no password for the account
        NoStore,  // no secret store answers (none installed, none running, locked away)
        Failed,   // the store answered with an error
    };
    Kind kind = Kind::Failed;
    // One Chinese line for the user when not Ok.
    QString message;
    bool ok() const { return kind == Kind::Ok; }
};

// The entries are kept per server and user, so two accounts never share a password.
PasswordResult readPassword(const QUrl &server, const QString &user, QString *password);
PasswordResult writePassword(const QUrl &server, const QString &user, const QString &password);
// Without waiting: `done` is called on context's thread once the store answered (never when
// context is gone by then).
void readPasswordLater(const QUrl &server, const QString &user, QObject *context,
                       std::function<void(const PasswordResult &, const QString &)> done);
// A password already gone counts as removed.
PasswordResult removePassword(const QUrl &server, const QString &user);

} // namespace tevuna::sync
