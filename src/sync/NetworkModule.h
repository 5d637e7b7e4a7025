#pragma once

// What needs Qt Network and QtKeychain (and the Kerberos, proxy and resolver libraries they
// bring) lives in a module of its own, tevuna-network, loaded the first time a request, a
// download, a password or an address check needs it: the program starts without them, so the
// window's first frame never waits for their loading, and a user who neither syncs nor
// subscribes never loads them at all. CalDavClient, the password store and the holiday
// subscription reach it through the table below; on Windows the table is built in.
#include "sync/CalDavClient.h"
#include "sync/PasswordStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;

namespace tevuna::sync::net {

// The requests of one CalDavClient.
class CalDav
{
public:
    virtual ~CalDav() = default;
    virtual void setStop(const std::atomic<bool> *stop) = 0;
    virtual void setTimeout(int milliseconds) = 0;
    virtual const Failure &failure() const = 0;
    virtual bool discover(std::vector<CalendarInfo> *calendars) = 0;
    virtual bool makeCalendar(const QString &name, CalendarInfo *created) = 0;
    virtual bool syncCollection(const QUrl &calendar, const QByteArray &token,
                                CalDavClient::Changes *changes) = 0;
    virtual bool listEtags(const QUrl &calendar, std::vector<Resource> *resources) = 0;
    virtual bool scales(const QUrl &calendar, QStringList *scales) = 0;
    virtual bool multiget(const QUrl &calendar, const QStringList &hrefs,
                          std::vector<Resource> *resources) = 0;
    virtual bool put(const QUrl &calendar, const QString &href, const QByteArray &ics,
                     const QByteArray &etag, QByteArray *newEtag) = 0;
    virtual bool remove(const QUrl &calendar, const QString &href, const QByteArray &etag) = 0;
};

// A GET of a file (a holiday calendar), read up to a limit as it arrives.
struct DownloadRequest {
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int maxRedirects = 0;
    int timeoutMs = 0;
    qint64 maxBytes = 0;
    // Asked for every redirect, from the address being fetched to `to`; false ends the
    // download with `refused`.
    std::function<bool(const QUrl &from, const QUrl &to)> allowRedirect;
};

struct DownloadAnswer {
    // Why no answer came, told apart as the user is told.
    enum class Error {
        None,
        Unreachable, // refused, closed, no such host, no network
        Timeout,     // silent too long, or cancelled
        Certificate, // the certificate does not verify
        Other,       // anything else: status and errorString say more
    };
    Error error = Error::None;
    bool refused = false;  // a redirect was refused
    bool tooLarge = false; // announced or grew beyond maxBytes
    int status = 0;        // the HTTP status, when there was one
    QByteArray body;
    QByteArray etag;
    QByteArray lastModified;
    QString errorString; // the network library's own words
};

// A download under way; destroying it ends it without calling back.
class Download
{
public:
    virtual ~Download() = default;
};

// The module's table. `done` of a download is called on the caller's thread, from its event
// loop, never from within download().
struct Functions {
    std::unique_ptr<CalDav> (*calDav)(Account account);
    QString (*resourceHref)(const QUrl &calendar, const QString &name);
    // sync/LocalHost.h, with address literals read as the network library reads them.
    bool (*isLocalHost)(const QString &host);
    std::unique_ptr<Download> (*download)(const DownloadRequest &request,
                                          std::function<void(const DownloadAnswer &)> done);
    PasswordResult (*readPassword)(const QUrl &server, const QString &user, QString *password);
    PasswordResult (*writePassword)(const QUrl &server, const QString &user,
                                    const QString &password);
    void (*readPasswordLater)(const QUrl &server, const QString &user, QObject *context,
                              std::function<void(const PasswordResult &, const QString &)> done);
    PasswordResult (*removePassword)(const QUrl &server, const QString &user);
};

// The table, the module loaded on the first call (from any thread); null when it cannot be
// loaded, with *why in Chinese.
const Functions *functions(QString *why = nullptr);

// Inside the module.
std::unique_ptr<CalDav> qtCalDav(Account account);
QString hrefIn(const QUrl &calendar, const QString &name);
std::unique_ptr<Download> qtDownload(const DownloadRequest &request,
                                     std::function<void(const DownloadAnswer &)> done);
const Functions &table();

} // namespace tevuna::sync::net

namespace tevuna::sync::keychain {

// The password store through QtKeychain, inside the module (see sync/PasswordStore.h).
PasswordResult readPassword(const QUrl &server, const QString &user, QString *password);
PasswordResult writePassword(const QUrl &server, const QString &user, const QString &password);
void readPasswordLater(const QUrl &server, const QString &user, QObject *context,
                       std::function<void(const PasswordResult &, const QString &)> done);
PasswordResult removePassword(const QUrl &server, const QString &user);

} // namespace tevuna::sync::keychain
