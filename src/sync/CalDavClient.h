#pragma once

// The CalDAV requests the sync needs (RFC 4791, RFC 6578, RFC 6764), one at a time and
// blocking: each call runs its own event loop until the answer is in, so the caller is a
// thread of its own (the window's sync thread) or a task without a window.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

namespace tevuna::sync {

// Who connects to what. The password is only held here, never written anywhere.
struct Account {
    QUrl server; // as the user typed it: https://host/ or a full calendar address
    QString user;
    QString password;
    // SHA-256 fingerprints (lower-case hex, no separators) of certificates the user chose to
    // trust although they do not verify.
    QStringList trustedCertificates;
};

struct CalendarInfo {
    QUrl url;                    // the collection, ending in '/'
    QString name;                // its display name, or the last part of its path
    bool syncCollection = false; // it offers RFC 6578 sync-collection reports
};

struct Resource {
    // The path on the server, percent-encoded one way whatever way the server chose (every
    // byte but letters, digits, "-._~" and '/' as %XX), so that hrefs compare as strings.
    QString href;
    QByteArray etag; // with its quotes, as the server gave it
    QByteArray data; // the iCalendar object, when it was asked for
};

// Why a call failed.
struct Failure {
    enum class Kind {
        None,
        Offline,      // the server cannot be reached (no route, refused, name unknown)
        Timeout,      // no answer in time
        Insecure,     // plain http to another machine
        Certificate,  // the certificate does not verify and is not trusted
        Unauthorized, // 401: wrong user or password
        NotFound,     // 404 (or 410)
        Precondition, // 412: the resource is not what If-Match / If-None-Match said
        InvalidToken, // the sync token is no longer valid: list everything again
        TooLarge,     // the answer is larger than kMaxAnswerBytes
        Server,       // 5xx
        Protocol,     // an answer that makes no sense as CalDAV (not a calendar, bad XML...)
        Stopped,      // the caller asked to stop
    };
    Kind kind = Kind::None;
    int status = 0; // the HTTP status, when there was one
    // One line for the user, in Chinese, naming the server (its host).
    QString message;
    // With Certificate: the fingerprint the user may choose to trust (lower-case hex).
    QString fingerprint;
};

// The largest answer read from a server; a larger one is refused as it arrives.
inline constexpr qint64 kMaxAnswerBytes = 32 * 1024 * 1024;
// How long one request may go without any data.
inline constexpr int kRequestTimeoutMs = 30000;

// A client makes its network manager on the thread of its first request and is used by one
// thread at a time.
class CalDavClient
{
public:
    explicit CalDavClient(Account account);
    ~CalDavClient();
    CalDavClient(const CalDavClient &) = delete;
    CalDavClient &operator=(const CalDavClient &) = delete;

    // When another thread sets it, the request under way ends at once with Stopped.
    void setStop(const std::atomic<bool> *stop);
    // How long one request may go without any data (kRequestTimeoutMs unless set).
    void setTimeout(int milliseconds);
    // Why the last call that returned false failed.
    const Failure &failure() const;

    // The calendars of the account that hold events: from /.well-known/caldav (or the
    // address itself), current-user-principal, calendar-home-set, then the home's members.
    bool discover(std::vector<CalendarInfo> *calendars);
    // A new calendar named `name` in the calendar home (MKCALENDAR); discover() first.
    bool makeCalendar(const QString &name, CalendarInfo *created);

    // The changes of the calendar since `token` (empty: every resource), hrefs and ETags only.
    // InvalidToken when the server no longer knows the token.
    struct Changes {
        std::vector<Resource> changed; // href and etag
        QStringList removed;           // hrefs
        QByteArray token;              // the token to send next time
    };
    bool syncCollection(const QUrl &calendar, const QByteArray &token, Changes *changes);
    // Every resource of the calendar with its ETag (for servers without sync-collection).
    bool listEtags(const QUrl &calendar, std::vector<Resource> *resources);
    // The calendar scales the calendar understands in a rule's RSCALE (RFC 7529
    // supported-rscale-set), upper-case; empty when it names none.
    bool scales(const QUrl &calendar, QStringList *scales);
    // The iCalendar data of these resources of the calendar (calendar-multiget); a resource
    // gone meanwhile is left out.
    bool multiget(const QUrl &calendar, const QStringList &hrefs, std::vector<Resource> *resources);

    // Writes the resource: with an etag, only while it is still that one (If-Match); without
    // one, only when there is none (If-None-Match: *). The new ETag, or empty when the server
    // gave none.
    bool put(const QUrl &calendar, const QString &href, const QByteArray &ics,
             const QByteArray &etag, QByteArray *newEtag);
    // Removes the resource while it is still `etag`. A resource already gone counts as removed.
    bool remove(const QUrl &calendar, const QString &href, const QByteArray &etag);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The href of the resource `name` (one path segment, such as "memo-20260301@tevuna.ics") in
// the calendar, in the form hrefs come back from the client.
QString resourceHref(const QUrl &calendar, const QString &name);

} // namespace tevuna::sync
