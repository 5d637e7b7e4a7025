#pragma once

// Reading the XML a WebDAV/CalDAV server answers (RFC 4918 multistatus, RFC 4791, RFC 6578),
// apart from the network so that any bytes can be tried on it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace tevuna::sync::dav {

// One <response> of a multistatus, with the properties its server found (2xx propstats only).
struct Response {
    QString href; // normalised by canonicalPath
    // The href named another scheme, host or port than the answer's own: never ours to follow.
    bool elsewhere = false;
    int status = 0; // the response's own <status>, 0 when it had only propstats
    bool hasEtag = false;
    QByteArray etag;
    bool hasCalendarData = false;
    QByteArray calendarData;
    bool collection = false;
    bool calendar = false;
    QString displayName;
    bool componentsGiven = false;
    QStringList components;      // names from supported-calendar-component-set
    bool syncCollection = false; // sync-collection in supported-report-set
    QStringList scales;          // RFC 7529 supported-rscale-set, upper-case
    QString principal;           // the href of current-user-principal
    QStringList calendarHomes;   // the hrefs of calendar-home-set
};

struct Multistatus {
    std::vector<Response> responses;
    QByteArray syncToken;
};

// False for anything that is not a well-formed DAV:multistatus.
bool parseMultistatus(const QByteArray &xml, const QUrl &base, Multistatus *out);

// Whether an error body (DAV:error) names this precondition of the DAV: namespace.
bool namesPrecondition(const QByteArray &xml, QStringView name);

// The path of an href (an absolute URL or a path, resolved against `base`), percent-encoded
// one way whatever way the server chose: every byte but letters, digits, "-._~" and '/' as %XX.
QString canonicalPath(const QString &href, const QUrl &base);

// Whether `path` (from canonicalPath) lies inside the collection at `collection` (its
// canonical path, ending in '/'), below it and not the collection itself. Together with
// Response::elsewhere this is what decides which hrefs of an answer the sync may touch.
bool inCollection(const QString &path, const QString &collection);

// The HTTP status in a status line such as "HTTP/1.1 404 Not Found"; 0 when there is none.
int statusOfLine(QStringView line);

} // namespace tevuna::sync::dav
