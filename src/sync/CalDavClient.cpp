// The CalDAV requests over Qt Network, inside the network module (sync/NetworkModule.h);
// CalDavClient hands its calls here.
#include "sync/CalDavClient.h"

#include "sync/DavXml.h"
#include "sync/LocalHost.h"
#include "sync/NetworkModule.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <utility>

namespace tevuna::sync {

namespace {

// Defined inside the anonymous namespace, so this category is local to this file. By default it
// lets warnings through and drops info and debug lines.
Q_LOGGING_CATEGORY(lcNotes, "tevuna.notes", QtWarningMsg)

using Kind = Failure::Kind;
using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

// Multiget asks for at most this many resources at once.
constexpr int kMultigetBatch = 100;
// A server that keeps redirecting is not followed for ever.
constexpr int kMaxRedirects = 5;
// How long one request may take in all, however steadily its answer trickles in; the
// environment variable shortens it for tests.
int requestDeadlineMs()
{
    // A value that is unset, not a number, zero or negative falls back to 60000 ms. For example
    // "abc" gives 60000 and "500" gives 500.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TEVUNA_SYNC_DEADLINE_MS", &ok);
    return ok && ms > 0 ? ms : 60000;
}
// Sync-collection answers cut short by the server (507) are continued at most this often.
constexpr int kMaxSyncRounds = 1000;

// Put in front of every XML body sent below.
const QByteArray kXmlHead = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
const QByteArray kXmlType = QByteArrayLiteral("application/xml; charset=utf-8");

// Everything discovery needs from any collection it visits, asked for in one go.
const QByteArray kPropfindAll =
    kXmlHead +
    QByteArrayLiteral(
        "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop>"
        "<D:resourcetype/><D:current-user-principal/><C:calendar-home-set/><D:displayname/>"
        "<C:supported-calendar-component-set/><D:supported-report-set/>"
        "</D:prop></D:propfind>");
// resourcetype is asked for so that listEtags can skip sub-collections. getetag gives each
// member's version.
const QByteArray kPropfindEtags =
    kXmlHead +
    QByteArrayLiteral(
        "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/></D:prop></D:propfind>");

// toHtmlEscaped escapes <, >, & and ", so a calendar name, token or href cannot break the XML body
// it is put into.
QByteArray xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Keeps the scheme, host, port and user of base, swaps in the path, and drops query and fragment.
// TolerantMode takes an already percent-encoded href as it is.
QUrl urlAt(const QUrl &base, const QString &path)
{
    QUrl url = base;
    url.setPath(path, QUrl::TolerantMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl asCollection(QUrl url)
{
    // The trailing slash is what the membership tests compare against: "/cal/work" becomes
    // "/cal/work/".
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::TolerantMode);
    return url;
}

QString collectionPath(const QUrl &url)
{
    return dav::canonicalPath(asCollection(url).path(QUrl::FullyEncoded), url);
}

// The path of a resource given as an href (starting with '/') or as a name in the calendar.
QString resourcePath(const QUrl &calendar, const QString &href)
{
    // A bare name is percent-encoded and put under the calendar's own path by net::hrefIn.
    return href.startsWith(QLatin1Char('/')) ? dav::canonicalPath(href, calendar)
                                             : net::hrefIn(calendar, href);
}

// Whether an href of an answer on `collection` names one of its members. Whatever else a
// server lists is none of the sync's business: it is logged and never read, written or
// removed.
bool member(const QString &collection, const dav::Response &r)
{
    // elsewhere is set by the parser for an href on another server; such an href never counts as a
    // member, whatever its path.
    if (!r.elsewhere && dav::inCollection(r.href, collection))
        return true;
    qCWarning(lcNotes).noquote() << "sync: ignored" << r.href
                                 << (r.elsewhere ? "on another server than" : "outside")
                                 << collection;
    return false;
}

QString lastSegment(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/cal/My%20Work/" gives "My Work". A path with no non-empty segment, such as "/", is
    // returned as it is.
    return parts.isEmpty() ? path : QUrl::fromPercentEncoding(parts.last().toUtf8());
}

// Why a connection failed, in the words a user knows.
QString connectionTrouble(QNetworkReply::NetworkError error)
{
    // Errors not listed all fall to the generic text.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到这个主机");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器断开了连接");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器不通");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("网络不通");
    default:
        return QStringLiteral("网络出错");
    }
}

// The host and, when one was given, the port: "127.0.0.1:5232", "[::1]:5232".
QString placeOf(const QUrl &url)
{
    // An IPv6 host is put in brackets so that its colons are not read as a port. The port appears
    // only when the URL names one, since port() is -1 otherwise.
    const QString host = url.host().contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + url.host() + QLatin1Char(']')
                             : url.host();
    return url.port() >= 0 ? host + QLatin1Char(':') + QString::number(url.port()) : host;
}

QString messageOf(Kind kind, const QUrl &url, int status, const QString &trouble)
{
    // h stands in for a missing host in every message. Only Offline uses placeOf, which includes
    // the port.
    const QString h = url.host().isEmpty() ? QStringLiteral("（无地址）") : url.host();
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Offline:
        return url.host().isEmpty()
                   ? QStringLiteral("无法连接服务器：%1。").arg(trouble)
                   : QStringLiteral("无法连接到 %1：%2。").arg(placeOf(url), trouble);
    case Kind::Timeout:
        return QStringLiteral("服务器“%1”没有及时回应。").arg(h);
    case Kind::Insecure:
        return QStringLiteral("为保护密码，只能通过 https 连接服务器“%1”。").arg(h);
    case Kind::Certificate:
        return QStringLiteral("服务器“%1”的证书无法验证，已拒绝连接。").arg(h);
    case Kind::Unauthorized:
        return QStringLiteral("服务器“%1”拒绝了用户名或密码。").arg(h);
    case Kind::NotFound:
        return QStringLiteral("服务器“%1”上找不到这个日历或记事。").arg(h);
    case Kind::Precondition:
        return QStringLiteral("服务器“%1”上的这条记事已在别处改过。").arg(h);
    case Kind::InvalidToken:
        return QStringLiteral("服务器“%1”不再认得上次同步的位置，需要重新比较全部记事。").arg(h);
    case Kind::TooLarge:
        return QStringLiteral("服务器“%1”的回答过大，已拒收。").arg(h);
    case Kind::Server:
        return QStringLiteral("服务器“%1”出错（HTTP %2）。").arg(h).arg(status);
    case Kind::Protocol:
        // A status above zero means the server refused the request itself. Zero means the answer
        // came but could not be used as CalDAV.
        return status > 0
                   ? QStringLiteral("服务器“%1”不接受这个请求（HTTP %2）。").arg(h).arg(status)
                   : QStringLiteral("服务器“%1”的回答不是可用的 CalDAV 日历。").arg(h);
    case Kind::Stopped:
        return QStringLiteral("与服务器“%1”的同步已停止。").arg(h);
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

// What an HTTP request brought back.
struct Answer {
    // Kept so that failByStatus can tell a PROPFIND or REPORT apart from a write.
    QByteArray verb;
    int status = 0;
    QByteArray body;
    QByteArray etag;
    QUrl url; // where it came from in the end, after redirects
};

// Each public method clears the last failure first. On any false return, failure() holds the kind,
// status and a user-facing message.
class QtCalDav final : public net::CalDav
{
public:
    explicit QtCalDav(Account account);
    ~QtCalDav() override;

    void setStop(const std::atomic<bool> *stop) override;
    void setTimeout(int milliseconds) override;
    const Failure &failure() const override;
    bool discover(std::vector<CalendarInfo> *calendars) override;
    bool makeCalendar(const QString &name, CalendarInfo *created) override;
    using Changes = CalDavClient::Changes;
    bool syncCollection(const QUrl &calendar, const QByteArray &token, Changes *changes) override;
    bool listEtags(const QUrl &calendar, std::vector<Resource> *resources) override;
    bool scales(const QUrl &calendar, QStringList *scales) override;
    bool multiget(const QUrl &calendar, const QStringList &hrefs,
                  std::vector<Resource> *resources) override;
    bool put(const QUrl &calendar, const QString &href, const QByteArray &ics,
             const QByteArray &etag, QByteArray *newEtag) override;
    bool remove(const QUrl &calendar, const QString &href, const QByteArray &etag) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace

// Shared by all calls on one account, so the home found by discover() serves later calls to
// makeCalendar().
struct QtCalDav::Private {
    Account account;
    Failure failure;
    // Not owned. It is read before each hop and polled every 50 ms while an answer is awaited.
    const std::atomic<bool> *stop = nullptr;
    // timeoutMs bounds a stall between transfers (Qt's transfer timeout). deadlineMs bounds the
    // whole request, however steadily data keeps arriving.
    int timeoutMs = kRequestTimeoutMs;
    int deadlineMs = requestDeadlineMs();
    // Read by discover(): a refused redirect is never a reason to try the next place.
    bool redirectRefused = false; // the last failure was a redirect not followed
    std::unique_ptr<QNetworkAccessManager> manager;
    QThread *managerThread = nullptr;
    QUrl home; // the calendar home, once discovered

    // Always returns false, so callers can end with return fail(...).
    bool fail(Kind kind, const QUrl &url, int status = 0, const QString &fingerprint = {},
              const QString &trouble = QStringLiteral("网络出错"))
    {
        failure = Failure{kind, status, messageOf(kind, url, status, trouble), fingerprint};
        return false;
    }
    // An answer no calendar server gives: a web server, or one that speaks only WebDAV.
    bool notCalDav(const QUrl &url, int status = 0)
    {
        failure = Failure{Kind::Protocol,
                          status,
                          QStringLiteral("服务器“%1”不是 CalDAV 日历服务器。").arg(url.host()),
                          {}};
        return false;
    }
    // The failure an answer with any status but the one wanted means.
    bool failByStatus(const Answer &answer)
    {
        // The order matters. A 401 with an empty password gets its own message before the general
        // 401. Then a DAV query answered 405, 501 or even 2xx means no CalDAV server. 2xx lands
        // here only because callers come here when 207 did not come.
        const int status = answer.status;
        if (status == 401 && account.password.isEmpty()) {
            fail(Kind::Unauthorized, answer.url, status);
            failure.message =
                QStringLiteral("服务器“%1”要求登录，但密码是空的。").arg(answer.url.host());
            return false;
        }
        if (status == 401)
            return fail(Kind::Unauthorized, answer.url, status);
        // A server that does not know the method, or answers it as a plain page.
        const bool davQuery = answer.verb == "PROPFIND" || answer.verb == "REPORT";
        if (davQuery && (status == 405 || status == 501 || (status >= 200 && status < 300)))
            return notCalDav(answer.url, status);
        // Then 404/410 map to NotFound, 412 to Precondition and 5xx to Server. Anything else, such
        // as 403 or an unfollowed 3xx, ends as Protocol.
        if (status == 404 || status == 410)
            return fail(Kind::NotFound, answer.url, status);
        if (status == 412)
            return fail(Kind::Precondition, answer.url, status);
        if (status >= 500)
            return fail(Kind::Server, answer.url, status);
        return fail(Kind::Protocol, answer.url, status);
    }
    bool stopped() const { return stop != nullptr && stop->load(); }
    // Writes and removals only ever go to a member of the calendar.
    bool ours(const QUrl &calendar, const QUrl &url)
    {
        // Both sides are canonical paths, so an href that climbs out with ".." or differs only in
        // encoding is compared as it resolves.
        const QString self = collectionPath(calendar);
        const QString path = dav::canonicalPath(url.path(QUrl::FullyEncoded), url);
        if (dav::inCollection(path, self))
            return true;
        qCWarning(lcNotes) << "sync: not written, outside" << self << ":" << path;
        fail(Kind::Protocol, url);
        failure.message = QStringLiteral("“%1”不在服务器“%2”上的这个日历里，没有改动它。")
                              .arg(path, placeOf(url));
        return false;
    }

    QNetworkAccessManager &network()
    {
        // A QNetworkAccessManager may only be used from its own thread. A call from another thread
        // replaces it with a new one for that thread.
        if (!manager || managerThread != QThread::currentThread()) {
            manager = std::make_unique<QNetworkAccessManager>();
            managerThread = QThread::currentThread();
        }
        return *manager;
    }

    // With `within`, a redirect is followed only to that collection or one of its members.
    bool send(const QByteArray &verb, QUrl url, const Headers &headers, const QByteArray &body,
              Answer *answer, const QString &within = {});
    bool exchange(QNetworkReply &reply, Answer *answer, QString *fingerprint, Kind *ours);
    bool propfind(const QUrl &url, int depth, const QByteArray &body, dav::Multistatus *out,
                  QUrl *answeredFrom = nullptr, const QString &within = {});
    bool report(const QUrl &url, int depth, const QByteArray &body, Answer *answer);
    bool discover(std::vector<CalendarInfo> *calendars);
    void calendarsAt(const dav::Multistatus &listing, const QUrl &base, const QString &exclude,
                     std::vector<CalendarInfo> *calendars) const;
};

// One request, following redirects; true when an HTTP answer came, whatever its status.
bool QtCalDav::Private::send(const QByteArray &verb, QUrl url, const Headers &headers,
                             const QByteArray &body, Answer *answer, const QString &within)
{
    const QString accountHost = account.server.host();
    // Reset on every send, so the flag describes only this request.
    redirectRefused = false;
    // hop counts redirects followed. Each one goes through the same checks at the top again.
    for (int hop = 0;; ++hop) {
        if (stopped())
            return fail(Kind::Stopped, url);
        // https is allowed to any host. Plain http is allowed only to this machine. http elsewhere
        // fails as Insecure, and any other scheme as Protocol.
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1StringView("https") &&
            !(scheme == QLatin1StringView("http") && isLocalHost(url.host())))
            return fail(scheme == QLatin1StringView("http") ? Kind::Insecure : Kind::Protocol, url);

        QNetworkRequest request(url);
        // Manual policy, so that every redirect target passes through the scheme, host and
        // collection checks here instead of being followed by Qt.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(timeoutMs);
        // Basic at once: both kinds of server take it, and it saves a 401 round per request.
        // The password goes only to the host the user named, never to one redirected to.
        if (url.host().compare(accountHost, Qt::CaseInsensitive) == 0 && !account.user.isEmpty())
            request.setRawHeader(
                "Authorization",
                "Basic " +
                    (account.user + QLatin1Char(':') + account.password).toUtf8().toBase64());
        // Only a body gets the XML type. The caller's headers are set afterwards, so PUT's
        // text/calendar Content-Type takes its place.
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, kXmlType);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);

        // Owned here and deleted at the end of this hop, which also drops the authentication
        // connection made below with it as context.
        std::unique_ptr<QNetworkReply> reply(network().sendCustomRequest(request, verb, body));
        // A server that wants another login (Digest) challenges the Basic above. Answered
        // once: a refused password then ends as a 401 rather than a new try for ever. The
        // request is already https or to this machine, where either login may go.
        bool challenged = false;
        // The manager is shared, so the handler checks that the request asking is this reply and
        // goes to the account's host.
        QObject::connect(&network(), &QNetworkAccessManager::authenticationRequired, reply.get(),
                         [&, accountHost](QNetworkReply *asking, QAuthenticator *login) {
                             if (asking != reply.get() || challenged || account.user.isEmpty() ||
                                 asking->url().host().compare(accountHost, Qt::CaseInsensitive) !=
                                     0)
                                 return;
                             // Set before answering, so a second challenge on the same reply gets
                             // no credentials and ends as 401.
                             challenged = true;
                             // Qt hashes and encodes both as Latin-1; servers expect UTF-8.
                             login->setUser(QString::fromLatin1(account.user.toUtf8()));
                             login->setPassword(QString::fromLatin1(account.password.toUtf8()));
                         });
        QString fingerprint;
        Kind ours = Kind::None;
        *answer = Answer{};
        // The answer is cleared on every hop, and url is this hop's, so the final answer names
        // where it came from after redirects.
        answer->verb = verb;
        answer->url = url;
        const bool answered = exchange(*reply, answer, &fingerprint, &ours);
        // The deadline's message states the limit in whole seconds, rounded up and at least one:
        // 60000 ms gives 60, 1500 ms gives 2.
        if (ours == Kind::Timeout) {
            fail(ours, url);
            failure.message = QStringLiteral("服务器“%1”在 %2 秒内没有答完，已停止。")
                                  .arg(placeOf(url))
                                  .arg(qMax(1, (deadlineMs + 999) / 1000));
            return false;
        }
        if (ours != Kind::None)
            return fail(ours, url);
        // No whole answer: Qt's transfer timeout aborts as OperationCanceledError and so is
        // reported as Timeout too.
        if (!answered) {
            const QNetworkReply::NetworkError error = reply->error();
            if (error == QNetworkReply::OperationCanceledError ||
                error == QNetworkReply::TimeoutError)
                return fail(Kind::Timeout, url);
            // The fingerprint goes out with the failure. A digest later listed in
            // account.trustedCertificates is let through by exchange().
            if (error == QNetworkReply::SslHandshakeFailedError)
                return fail(Kind::Certificate, url, 0, fingerprint);
            if (error == QNetworkReply::ProtocolFailure ||
                error == QNetworkReply::TooManyRedirectsError ||
                error == QNetworkReply::InsecureRedirectError)
                return fail(Kind::Protocol, url);
            return fail(Kind::Offline, url, 0, {}, connectionTrouble(error));
        }
        // A redirect status without a Location header is handed back as an ordinary answer.
        const int status = answer->status;
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        const QByteArray location = reply->rawHeader("Location");
        if (!redirect || location.isEmpty())
            return true;
        // Hop 0 is the first request, so up to five redirects are followed and a sixth fails.
        if (hop >= kMaxRedirects)
            return fail(Kind::Protocol, url, status);
        // Location may be relative and is resolved against this hop's URL.
        const QUrl next = url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
        // Leaving https for anything else is refused outright, before any request goes to the new
        // target.
        if (scheme == QLatin1StringView("https") &&
            next.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) != 0)
            return fail(Kind::Insecure, next);
        // Another server (host, port or scheme) never gets the request: it may be anyone's.
        const int defaultPort = scheme == QLatin1StringView("https") ? 443 : 80;
        // (Plain http to another machine is refused as such at the top.)
        const bool plainElsewhere =
            next.scheme().compare(QLatin1StringView("http"), Qt::CaseInsensitive) == 0 &&
            !isLocalHost(next.host());
        if (!plainElsewhere && (next.host().compare(url.host(), Qt::CaseInsensitive) != 0 ||
                                next.port(defaultPort) != url.port(defaultPort) ||
                                next.scheme().compare(scheme, Qt::CaseInsensitive) != 0)) {
            qCWarning(lcNotes) << "sync: redirect not followed:" << url << "to" << next;
            fail(Kind::Protocol, next, status);
            redirectRefused = true;
            failure.message = QStringLiteral("服务器把请求转到了另一台主机“%1”，为了安全没有跟随。")
                                  .arg(placeOf(next));
            return false;
        }
        // The target must be the collection itself or a member of it, compared as canonical paths.
        if (!within.isEmpty() && !plainElsewhere) {
            const QString path = dav::canonicalPath(next.path(QUrl::FullyEncoded), next);
            if (path != within && !dav::inCollection(path, within)) {
                qCWarning(lcNotes) << "sync: redirect out of" << within << "not followed:" << next;
                fail(Kind::Protocol, next, status);
                redirectRefused = true;
                failure.message =
                    QStringLiteral("服务器“%1”把请求转到了这个日历以外（%2），为了安全没有跟随。")
                        .arg(placeOf(next), path);
                return false;
            }
        }
        // Loops to send the same verb, headers and body to the new target.
        url = next;
    }
}

// Runs the reply to its end; false when no whole HTTP answer came (`ours` says when that was
// this side's doing).
bool QtCalDav::Private::exchange(QNetworkReply &reply, Answer *answer, QString *fingerprint,
                                 Kind *ours)
{
    // The answer in the pieces it came in: a refused answer never needs one block of its size.
    QList<QByteArray> pieces;
    // Bytes read so far, compared with kMaxAnswerBytes before each piece is kept.
    qint64 total = 0;
    // The first reason wins. abort() makes the reply emit finished, which ends the loop.
    const auto stopWith = [&](Kind kind) {
        if (*ours == Kind::None) {
            *ours = kind;
            reply.abort();
        }
    };
    const auto drain = [&] {
        while (*ours == Kind::None && reply.bytesAvailable() > 0) {
            // Reads at most 1 MiB at a time. Once the total passes the limit, all pieces are
            // dropped and the rest is never read.
            QByteArray piece = reply.read(qMin<qint64>(reply.bytesAvailable(), 1 << 20));
            total += piece.size();
            if (total > kMaxAnswerBytes) {
                pieces.clear();
                stopWith(Kind::TooLarge);
                return;
            }
            pieces << std::move(piece);
        }
    };
    // Bounds what Qt buffers between drains to 1 MiB, so the size check runs before a large answer
    // piles up.
    reply.setReadBufferSize(1 << 20);

    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::readyRead, &loop, drain);
    // A declared Content-Length over the limit stops the reply before any body arrives.
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxAnswerBytes)
            stopWith(Kind::TooLarge);
    });
    QObject::connect(&reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
        QSslCertificate certificate = reply.sslConfiguration().peerCertificate();
        if (certificate.isNull() && !errors.isEmpty())
            certificate = errors.first().certificate();
        const QString digest =
            QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
        // A certificate is accepted only when its SHA-256 hex digest is in the account's trusted
        // list. Otherwise the errors stand, the handshake fails and the digest is kept for the
        // failure.
        if (!certificate.isNull() && account.trustedCertificates.contains(digest))
            reply.ignoreSslErrors(errors);
        else
            *fingerprint = certificate.isNull() ? QString() : digest;
    });
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Runs over the whole exchange, unlike the transfer timeout, which restarts with every byte
    // received.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stopWith(Kind::Timeout); });
    deadline.start(deadlineMs);
    QTimer poll;
    // Without a stop flag no poll runs and only the deadline, the transfer timeout or the end of
    // the reply ends the wait.
    if (stop != nullptr) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stopped())
                stopWith(Kind::Stopped);
        });
        poll.start(50);
    }
    // A reply already finished has emitted finished, and exec() would then wait for a signal that
    // never comes.
    if (!reply.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Picks up bytes that arrived with the last signal.
    drain();
    if (*ours != Kind::None)
        return false;

    // Errors 1 to 199 are network-level and proxy errors, so the answer is not whole. HTTP errors
    // such as 404 still yield their status here.
    const int error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 100 are the connection's: the answer, if any, is not whole.
    if ((error > 0 && error < 200) || !status.isValid())
        return false;
    answer->status = status.toInt();
    // Raw header, kept as sent, quotes included, so it can be sent back as-is in If-Match.
    answer->etag = reply.rawHeader("ETag");
    // Reserves the full size once and then joins the pieces.
    answer->body.reserve(total);
    for (const QByteArray &piece : std::as_const(pieces))
        answer->body += piece;
    return true;
}

bool QtCalDav::Private::propfind(const QUrl &url, int depth, const QByteArray &body,
                                 dav::Multistatus *out, QUrl *answeredFrom, const QString &within)
{
    // Any status but 207 is mapped by failByStatus. The body is parsed against the final URL, so
    // relative hrefs resolve where the answer came from.
    Answer answer;
    if (!send("PROPFIND", url, {{"Depth", QByteArray::number(depth)}}, body, &answer, within))
        return false;
    if (answer.status != 207)
        return failByStatus(answer);
    if (answeredFrom != nullptr)
        *answeredFrom = answer.url;
    if (!dav::parseMultistatus(answer.body, answer.url, out))
        return fail(Kind::Protocol, answer.url);
    return true;
}

// Passing the calendar's own path keeps a redirect from leading the report out of that calendar.
bool QtCalDav::Private::report(const QUrl &url, int depth, const QByteArray &body, Answer *answer)
{
    // Reports are only ever made on the calendar.
    return send("REPORT", url, {{"Depth", QByteArray::number(depth)}}, body, answer,
                collectionPath(url));
}

// Skips responses that are not calendars, the excluded href (the home itself), and those on other
// servers. A calendar that lists its components without VEVENT is skipped too. One that lists none
// is kept.
void QtCalDav::Private::calendarsAt(const dav::Multistatus &listing, const QUrl &base,
                                    const QString &exclude,
                                    std::vector<CalendarInfo> *calendars) const
{
    for (const dav::Response &r : listing.responses) {
        if (!r.calendar || r.href == exclude || r.elsewhere)
            continue;
        if (r.componentsGiven && !r.components.contains(QLatin1StringView("VEVENT")))
            continue;
        CalendarInfo info;
        // The URL is built on the answering server's base and always ends with a slash.
        info.url = asCollection(urlAt(base, r.href));
        info.name = r.displayName.isEmpty() ? lastSegment(r.href) : r.displayName;
        info.syncCollection = r.syncCollection;
        calendars->push_back(std::move(info));
    }
}

// Looks in turn at the typed URL (first only if it has a path beyond "/"), then
// /.well-known/caldav, then the typed URL if not yet tried, then the principal's
// calendar-home-set, and finally lists the home at depth 1.
bool QtCalDav::Private::discover(std::vector<CalendarInfo> *calendars)
{
    calendars->clear();
    QUrl typed = account.server;
    if (typed.scheme().isEmpty())
        typed = QUrl(QStringLiteral("https://") + account.server.toString());
    if (!typed.isValid() || typed.host().isEmpty())
        return fail(Kind::Protocol, typed);
    if (typed.path().isEmpty())
        typed.setPath(QStringLiteral("/"));

    // Only a missing or odd answer sends discovery on to the next place to look.
    const auto soft = [this] {
        // NotFound or Protocol means this place had nothing, so the next is tried. Other failures,
        // and any refused redirect, end discovery.
        return !redirectRefused &&
               (failure.kind == Kind::NotFound || failure.kind == Kind::Protocol);
    };
    QString principal;
    QStringList homes;
    QUrl from = typed;
    bool typedTried = false;
    bool typedIsCollection = false;
    QUrl typedAnswered;
    // Fills principal, homes and from as it goes, so later steps build on whatever the typed URL
    // revealed.
    const auto tryTyped = [&]() -> int { // 1: a calendar, 0: go on, -1: fail
        typedTried = true;
        dav::Multistatus ms;
        if (!propfind(typed, 0, kPropfindAll, &ms, &typedAnswered))
            return soft() ? 0 : -1;
        if (ms.responses.empty())
            return 0;
        const dav::Response &self = ms.responses.front();
        if (self.calendar) {
            calendarsAt(ms, typedAnswered, QString(), calendars);
            if (calendars->empty())
                return 0;
            // A calendar typed directly makes its parent the home: "/cal/user/work/" gives
            // "/cal/user/".
            home =
                asCollection(urlAt(typedAnswered, self.href)).resolved(QUrl(QStringLiteral("..")));
            return 1;
        }
        // Remembered so that a typed collection can serve as the home when nothing names one.
        typedIsCollection = self.collection;
        principal = self.principal;
        homes = self.calendarHomes;
        from = typedAnswered;
        return 0;
    };

    // A bare server address goes to well-known first.
    if (typed.path() != QLatin1StringView("/")) {
        const int found = tryTyped();
        if (found != 0)
            return found > 0;
    }
    if (principal.isEmpty() && homes.isEmpty()) {
        QUrl wellKnown = typed;
        wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
        dav::Multistatus ms;
        QUrl answered;
        if (propfind(wellKnown, 0, kPropfindAll, &ms, &answered)) {
            if (!ms.responses.empty()) {
                principal = ms.responses.front().principal;
                homes = ms.responses.front().calendarHomes;
                from = answered;
            }
        } else if (!soft()) {
            // Only soft failures let discovery go on past well-known.
            return false;
        }
    }
    if (principal.isEmpty() && homes.isEmpty() && !typedTried) {
        const int found = tryTyped();
        if (found != 0)
            return found > 0;
    }
    // A principal with no homes yet is asked for them. A failure here is final, not soft.
    if (homes.isEmpty() && !principal.isEmpty()) {
        dav::Multistatus ms;
        const QUrl at = urlAt(from, principal);
        QUrl answered;
        if (!propfind(at, 0, kPropfindAll, &ms, &answered))
            return false;
        if (!ms.responses.empty())
            homes = ms.responses.front().calendarHomes;
        from = answered;
    }
    // Prefers the first named home, then a typed collection. Without either, the server is not
    // CalDAV.
    QUrl homeUrl;
    if (!homes.isEmpty())
        homeUrl = asCollection(urlAt(from, homes.first()));
    else if (typedIsCollection)
        homeUrl = asCollection(typedAnswered);
    else
        return notCalDav(typed);

    dav::Multistatus listing;
    QUrl answered;
    if (!propfind(homeUrl, 1, kPropfindAll, &listing, &answered))
        return false;
    // The home is the answering URL, so a redirected home is the one remembered, and its own entry
    // is left out of the list.
    home = asCollection(answered);
    calendarsAt(listing, home, collectionPath(home), calendars);
    return true;
}

QtCalDav::QtCalDav(Account account) : d(std::make_unique<Private>())
{
    d->account = std::move(account);
}

QtCalDav::~QtCalDav() = default;

void QtCalDav::setStop(const std::atomic<bool> *stop)
{
    d->stop = stop;
}

void QtCalDav::setTimeout(int milliseconds)
{
    d->timeoutMs = milliseconds;
}

const Failure &QtCalDav::failure() const
{
    return d->failure;
}

bool QtCalDav::discover(std::vector<CalendarInfo> *calendars)
{
    d->failure = {};
    return d->discover(calendars);
}

bool QtCalDav::makeCalendar(const QString &name, CalendarInfo *created)
{
    d->failure = {};
    // Without a known home there is nowhere to create the calendar, so discovery runs first and
    // its failure is returned.
    if (d->home.isEmpty()) {
        std::vector<CalendarInfo> calendars;
        if (!d->discover(&calendars))
            return false;
    }
    // A name of our own making: the display name may be anything, the path stays plain.
    QUrl url = d->home;
    // The new collection is the home's canonical path plus a fresh UUID and a slash, so it cannot
    // collide with an existing name.
    url.setPath(collectionPath(d->home) + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                    QLatin1Char('/'),
                QUrl::TolerantMode);
    const QByteArray body =
        kXmlHead +
        "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
        "<D:displayname>" +
        xmlEscaped(name) +
        "</D:displayname><C:supported-calendar-component-set><C:comp name=\"VEVENT\"/>"
        "</C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>";
    Answer answer;
    // No within path is given. Only the host and scheme checks in send() bound its redirects.
    if (!d->send("MKCALENDAR", url, {}, body, &answer))
        return false;
    // Any 2xx counts as created.
    if (answer.status < 200 || answer.status >= 300)
        return d->failByStatus(answer);

    // Ask what it became: whether it offers sync-collection is the server's to say.
    dav::Multistatus ms;
    // The server's own answer decides the name, the components and whether sync-collection is
    // offered.
    if (!d->propfind(url, 0, kPropfindAll, &ms))
        return false;
    std::vector<CalendarInfo> made;
    d->calendarsAt(ms, url, QString(), &made);
    if (made.empty())
        return d->fail(Kind::Protocol, url);
    *created = made.front();
    // calendarsAt already falls back to the last path segment, so this covers only an empty one.
    if (created->name.isEmpty())
        created->name = name;
    return true;
}

namespace {
// An empty token asks for the whole collection from the start. Level 1 means members only.
QByteArray syncBody(const QByteArray &token)
{
    return kXmlHead + "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" +
           xmlEscaped(QString::fromUtf8(token)) +
           "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop>"
           "</D:sync-collection>";
}
} // namespace

// A 507 on the calendar's own entry means the answer was cut short. The report is then repeated
// with the new token, up to kMaxSyncRounds times, and the changes of all rounds are merged. After
// that many cut rounds the changes so far are returned with the last token.
bool QtCalDav::syncCollection(const QUrl &calendar, const QByteArray &token, Changes *changes)
{
    d->failure = {};
    *changes = {};
    const QUrl url = asCollection(calendar);
    const QString self = collectionPath(url);
    // Maps an href to its index in changes->changed, so one resource that changes across rounds
    // ends as one entry with its latest etag.
    QHash<QString, size_t> changedAt;
    QByteArray next = token;
    for (int round = 0; round < kMaxSyncRounds; ++round) {
        const QByteArray body = syncBody(next);
        Answer answer;
        if (!d->report(url, 0, body, &answer))
            return false;
        if (answer.status != 207) {
            // Either a named valid-sync-token precondition or a 4xx other than 401 on a non-empty
            // token means InvalidToken. A 401 stays a login failure, and a 4xx on an empty token
            // goes to failByStatus.
            const bool precondition = (answer.status == 403 || answer.status == 409) &&
                                      dav::namesPrecondition(answer.body, u"valid-sync-token");
            // Some servers answer an unknown token with a plain 4xx.
            const bool staleToken = !next.isEmpty() && answer.status >= 400 &&
                                    answer.status < 500 && answer.status != 401;
            if (precondition || staleToken)
                return d->fail(Kind::InvalidToken, url, answer.status);
            // Some break down on a token they do not know (Xandikos: 500). Whether it was the
            // token shows when the same report from the start succeeds.
            if (answer.status >= 500 && !next.isEmpty()) {
                // Retried from the start: a 207 then shows that the earlier 5xx was caused by the
                // token.
                Answer probe;
                if (!d->report(url, 0, syncBody({}), &probe))
                    return false;
                if (probe.status == 207)
                    return d->fail(Kind::InvalidToken, url, answer.status);
            }
            return d->failByStatus(answer);
        }
        dav::Multistatus ms;
        if (!dav::parseMultistatus(answer.body, answer.url, &ms))
            return d->fail(Kind::Protocol, url);
        bool truncated = false;
        for (dav::Response &r : ms.responses) {
            // The calendar's own entry carries only the truncation status, never a change.
            if (r.href == self && !r.elsewhere) {
                truncated = truncated || r.status == 507;
                continue;
            }
            if (!member(self, r))
                continue;
            const auto at = changedAt.constFind(r.href);
            // A resource changed in an earlier round and removed now keeps its slot with an empty
            // etag. Those entries are erased after the loop.
            if (r.status == 404 || r.status == 410) {
                if (at != changedAt.constEnd()) {
                    changes->changed[*at].etag.clear();
                    changedAt.erase(at);
                }
                changes->removed << r.href;
            } else if (r.hasEtag && !r.collection) {
                changes->removed.removeAll(r.href);
                if (at != changedAt.constEnd()) {
                    changes->changed[*at].etag = r.etag;
                } else {
                    changedAt.insert(r.href, changes->changed.size());
                    changes->changed.push_back(Resource{r.href, r.etag, {}});
                }
            }
        }
        // Without a new token the next sync could not continue, so the answer is rejected.
        if (ms.syncToken.isEmpty())
            return d->fail(Kind::Protocol, url);
        next = ms.syncToken;
        if (!truncated)
            break;
    }
    // Those removed after a change in an earlier part of a cut answer.
    std::erase_if(changes->changed, [](const Resource &r) { return r.etag.isEmpty(); });
    changes->token = next;
    return true;
}

bool QtCalDav::listEtags(const QUrl &calendar, std::vector<Resource> *resources)
{
    d->failure = {};
    resources->clear();
    const QUrl url = asCollection(calendar);
    dav::Multistatus ms;
    QUrl answered;
    // Redirects may not leave the calendar. self is then taken from the answering URL, since
    // member hrefs are relative to it.
    if (!d->propfind(url, 1, kPropfindEtags, &ms, &answered, collectionPath(url)))
        return false;
    const QString self = collectionPath(answered);
    for (dav::Response &r : ms.responses) {
        if ((r.href == self && !r.elsewhere) || r.collection || !r.hasEtag || !member(self, r))
            continue;
        resources->push_back(Resource{r.href, r.etag, {}});
    }
    return true;
}

bool QtCalDav::scales(const QUrl &calendar, QStringList *scales)
{
    d->failure = {};
    scales->clear();
    dav::Multistatus ms;
    if (!d->propfind(asCollection(calendar), 0,
                     kXmlHead +
                         "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                         "<D:prop><C:supported-rscale-set/></D:prop></D:propfind>",
                     &ms))
        return false;
    // Joins the supported-rscale-set of every response as they come, duplicates included.
    for (const dav::Response &r : ms.responses)
        *scales += r.scales;
    return true;
}

bool QtCalDav::multiget(const QUrl &calendar, const QStringList &hrefs,
                        std::vector<Resource> *resources)
{
    d->failure = {};
    resources->clear();
    const QUrl url = asCollection(calendar);
    const QString self = collectionPath(url);
    QStringList asked;
    // Hrefs that resolve outside the calendar are logged and never asked for.
    for (const QString &href : hrefs) {
        const QString path = resourcePath(url, href);
        if (dav::inCollection(path, self))
            asked << path;
        else
            qCWarning(lcNotes) << "sync: not fetched, outside" << self << ":" << href;
    }
    // Batches of kMultigetBatch: 250 hrefs become requests of 100, 100 and 50. The first failing
    // batch ends the call, and resources then holds the earlier batches.
    for (qsizetype first = 0; first < asked.size(); first += kMultigetBatch) {
        QByteArray body = kXmlHead + "<C:calendar-multiget xmlns:D=\"DAV:\" "
                                     "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop>"
                                     "<D:getetag/><C:calendar-data/></D:prop>";
        for (qsizetype i = first; i < qMin(asked.size(), first + kMultigetBatch); ++i)
            body += "<D:href>" + xmlEscaped(asked[i]) + "</D:href>";
        body += "</C:calendar-multiget>";
        Answer answer;
        if (!d->report(url, 1, body, &answer))
            return false;
        if (answer.status != 207)
            return d->failByStatus(answer);
        dav::Multistatus ms;
        if (!dav::parseMultistatus(answer.body, answer.url, &ms))
            return d->fail(Kind::Protocol, url);
        for (dav::Response &r : ms.responses) {
            // A status of 0 means the response gave none and is taken as success. Data without
            // 2xx, and non-members, are skipped.
            if (!r.hasCalendarData || (r.status != 0 && (r.status < 200 || r.status >= 300)) ||
                !member(self, r))
                continue;
            // XML reads every line end as LF; iCalendar's are CRLF, as the server keeps them.
            QByteArray data = std::move(r.calendarData);
            // Every line end is first made LF, then all become CRLF, so both kinds end as CRLF
            // without doubling.
            data.replace("\r\n", "\n").replace("\n", "\r\n");
            resources->push_back(Resource{r.href, r.etag, std::move(data)});
        }
    }
    return true;
}

bool QtCalDav::put(const QUrl &calendar, const QString &href, const QByteArray &ics,
                   const QByteArray &etag, QByteArray *newEtag)
{
    d->failure = {};
    const QUrl url = urlAt(calendar, resourcePath(asCollection(calendar), href));
    if (!d->ours(calendar, url))
        return false;
    // An empty etag creates a new resource: If-None-Match * makes the server refuse one that
    // already exists. Otherwise If-Match makes it refuse if the stored version has changed.
    Headers headers{{"Content-Type", "text/calendar; charset=utf-8"}};
    if (etag.isEmpty())
        headers.emplace_back("If-None-Match", "*");
    else
        headers.emplace_back("If-Match", etag);
    Answer answer;
    if (!d->send("PUT", url, headers, ics, &answer, collectionPath(calendar)))
        return false;
    if (answer.status < 200 || answer.status >= 300)
        return d->failByStatus(answer);
    // Empty when the server sent no ETag with its answer.
    if (newEtag != nullptr)
        *newEtag = answer.etag;
    return true;
}

bool QtCalDav::remove(const QUrl &calendar, const QString &href, const QByteArray &etag)
{
    d->failure = {};
    const QUrl url = urlAt(calendar, resourcePath(asCollection(calendar), href));
    if (!d->ours(calendar, url))
        return false;
    Headers headers;
    // Without an etag the delete is unconditional.
    if (!etag.isEmpty())
        headers.emplace_back("If-Match", etag);
    Answer answer;
    if (!d->send("DELETE", url, headers, {}, &answer, collectionPath(calendar)))
        return false;
    // Already gone counts as removed.
    if (answer.status == 404 || answer.status == 410)
        return true;
    // Some servers test If-Match before they look: one already gone is removed all the same.
    Answer probe;
    // The HEAD is sent without a within path. If it fails, the 412 falls through to failByStatus,
    // whose Precondition failure replaces the one the probe left.
    if (answer.status == 412 && d->send("HEAD", url, {}, {}, &probe) &&
        (probe.status == 404 || probe.status == 410))
        return true;
    if (answer.status < 200 || answer.status >= 300)
        return d->failByStatus(answer);
    return true;
}

namespace net {

std::unique_ptr<CalDav> qtCalDav(Account account)
{
    return std::make_unique<QtCalDav>(std::move(account));
}

// "a b.ics" in /cal/work/ gives "/cal/work/a%20b.ics". The name is percent-encoded as a single
// segment, so a slash in it is encoded too.
QString hrefIn(const QUrl &calendar, const QString &name)
{
    return collectionPath(calendar) + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace net

} // namespace tevuna::sync
