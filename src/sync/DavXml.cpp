/*
 * Parses the XML a WebDAV/CalDAV server returns, using one streaming QXmlStreamReader.
 * parseMultistatus walks each DAV:response through readResponse, which reads every propstat with
 * readProp and folds only the 2xx ones into one Response with merge. Every href passes through
 * canonicalPath, which decodes it, drops dot segments with withoutDotSegments and re-encodes it,
 * so paths compare equal however the server encoded them; inCollection then compares such paths.
 * Each helper that reads leaves the reader just past the element it was handed, and the callers'
 * readNextStartElement loops depend on that. namesPrecondition and statusOfLine read error bodies
 * and status lines on their own.
 */
#include "sync/DavXml.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace tevuna::sync::dav {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// Compares the namespace URI and the local name, so the prefix the server picked makes no
// difference.
bool is(const QXmlStreamReader &r, const QString &ns, QLatin1StringView name)
{
    return r.namespaceUri() == ns && r.name() == name;
}
bool isDav(const QXmlStreamReader &r, QLatin1StringView name)
{
    return is(r, kDav, name);
}

// IncludeChildElements joins the text of nested elements instead of failing on them; the reader
// ends on the element's end tag, and trimming drops whitespace around hrefs, tokens and etags.
QString text(QXmlStreamReader &r)
{
    return r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

// Consumes the current element; whether any element below it is ns:name.
bool containsElement(QXmlStreamReader &r, const QString &ns, QLatin1StringView name)
{
    bool found = false;
    // Starts at 1 because the reader already stands on the start tag; for <a><b/></a> the start of
    // b gives 2, its end 1, and the end of a 0, which stops the loop.
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // The loop keeps running after a match so that the whole element is consumed either
            // way.
            found = found || is(r, ns, name);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return found;
}

// The DAV:href children of the current element.
QStringList hrefsBelow(QXmlStreamReader &r, const QUrl &base)
{
    QStringList hrefs;
    // readNextStartElement returns false at the end tag of the current element, which ends the
    // loop; empty hrefs are dropped.
    while (r.readNextStartElement()) {
        if (isDav(r, QLatin1StringView("href"))) {
            const QString href = text(r);
            if (!href.isEmpty())
                hrefs << canonicalPath(href, base);
        } else {
            r.skipCurrentElement();
        }
    }
    return hrefs;
}

// Writes whatever properties it recognises into found and skips every other one whole; several
// prop elements in one propstat all fill the same found.
void readProp(QXmlStreamReader &r, const QUrl &base, Response *found)
{
    while (r.readNextStartElement()) {
        if (isDav(r, QLatin1StringView("getetag"))) {
            found->hasEtag = true;
            found->etag = text(r).toUtf8();
        } else if (is(r, kCalDav, QLatin1StringView("calendar-data"))) {
            found->hasCalendarData = true;
            // Not trimmed, unlike the other properties: the iCalendar text is kept as the server
            // sent it.
            found->calendarData =
                r.readElementText(QXmlStreamReader::IncludeChildElements).toUtf8();
        } else if (isDav(r, QLatin1StringView("displayname"))) {
            found->displayName = text(r);
        } else if (isDav(r, QLatin1StringView("resourcetype"))) {
            while (r.readNextStartElement()) {
                if (isDav(r, QLatin1StringView("collection")))
                    found->collection = true;
                else if (is(r, kCalDav, QLatin1StringView("calendar")))
                    found->calendar = true;
                // Reached for matching and non-matching children alike, since only the child's
                // name matters and its content is never read.
                r.skipCurrentElement();
            }
        } else if (is(r, kCalDav, QLatin1StringView("supported-calendar-component-set"))) {
            found->componentsGiven = true;
            while (r.readNextStartElement()) {
                if (is(r, kCalDav, QLatin1StringView("comp")))
                    found->components << r.attributes().value(QLatin1StringView("name")).toString();
                r.skipCurrentElement();
            }
        } else if (is(r, kCalDav, QLatin1StringView("supported-rscale-set"))) {
            while (r.readNextStartElement()) {
                if (is(r, kCalDav, QLatin1StringView("supported-rscale")))
                    found->scales << text(r).trimmed().toUpper();
                else
                    r.skipCurrentElement();
            }
        } else if (isDav(r, QLatin1StringView("supported-report-set"))) {
            // Searches at any depth, so sync-collection is found inside supported-report/report.
            found->syncCollection = containsElement(r, kDav, QLatin1StringView("sync-collection"));
        } else if (isDav(r, QLatin1StringView("current-user-principal"))) {
            // Only the first href is kept as the principal.
            const QStringList hrefs = hrefsBelow(r, base);
            if (!hrefs.isEmpty())
                found->principal = hrefs.first();
        } else if (is(r, kCalDav, QLatin1StringView("calendar-home-set"))) {
            found->calendarHomes = hrefsBelow(r, base);
        } else {
            r.skipCurrentElement();
        }
    }
}

// Flags are ORed and values are overwritten only when the later propstat has them, so one 2xx
// propstat holding getetag and another holding displayname both reach the response; an empty
// display name never clears one.
void merge(const Response &from, Response *into)
{
    if (from.hasEtag) {
        into->hasEtag = true;
        into->etag = from.etag;
    }
    if (from.hasCalendarData) {
        into->hasCalendarData = true;
        into->calendarData = from.calendarData;
    }
    into->collection = into->collection || from.collection;
    into->calendar = into->calendar || from.calendar;
    if (!from.displayName.isEmpty())
        into->displayName = from.displayName;
    if (from.componentsGiven) {
        into->componentsGiven = true;
        into->components = from.components;
    }
    into->syncCollection = into->syncCollection || from.syncCollection;
    if (!from.scales.isEmpty())
        into->scales = from.scales;
    if (!from.principal.isEmpty())
        into->principal = from.principal;
    if (!from.calendarHomes.isEmpty())
        into->calendarHomes = from.calendarHomes;
}

// False when the response has no href: it cannot be told apart from any other.
bool readResponse(QXmlStreamReader &r, const QUrl &base, Response *response)
{
    QString href;
    while (r.readNextStartElement()) {
        if (isDav(r, QLatin1StringView("href"))) {
            // A response may carry several hrefs (RFC 4918 14.24); the first one names it.
            const QString one = text(r);
            if (href.isEmpty())
                href = one;
        } else if (isDav(r, QLatin1StringView("status"))) {
            response->status = statusOfLine(text(r));
        } else if (isDav(r, QLatin1StringView("propstat"))) {
            Response found;
            // A propstat without a status keeps 0 and is therefore never merged.
            int status = 0;
            while (r.readNextStartElement()) {
                if (isDav(r, QLatin1StringView("prop")))
                    readProp(r, base, &found);
                else if (isDav(r, QLatin1StringView("status")))
                    status = statusOfLine(text(r));
                else
                    r.skipCurrentElement();
            }
            // Propstats such as 404 for properties the server lacks are thrown away.
            if (status >= 200 && status < 300)
                merge(found, response);
        } else {
            r.skipCurrentElement();
        }
    }
    if (href.isEmpty())
        return false;
    response->href = canonicalPath(href, base);
    // Path-absolute and scheme-less relative hrefs resolve against base, so only an href with its
    // own scheme can point elsewhere.
    if (!href.startsWith(QLatin1Char('/'))) {
        const QUrl url(href, QUrl::TolerantMode);
        if (!url.scheme().isEmpty()) {
            const int defaultPort =
                url.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80;
            response->elsewhere = url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0 ||
                                  url.host().compare(base.host(), Qt::CaseInsensitive) != 0 ||
                                  url.port(defaultPort) != base.port(defaultPort);
        }
    }
    return true;
}

// RFC 3986 5.2.4, keeping empty segments: "/a/./b/../c/" is "/a/c/".
QString withoutDotSegments(const QString &path)
{
    // "/a/./b/../c/" splits into "", "a", ".", "b", "..", "c", "": a and b are kept, ".." removes
    // b, c and the final "" are kept, giving "/a/c/".
    const QStringList parts = path.split(QLatin1Char('/'));
    QStringList kept;
    // The first part is what comes before the leading '/', if there is one.
    for (qsizetype i = path.startsWith(QLatin1Char('/')) ? 1 : 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        if (parts[i] == QLatin1StringView("..")) {
            // ".." at the root goes no higher: "/../x" gives "/x".
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (parts[i] != QLatin1StringView(".")) {
            kept << parts[i];
            continue;
        }
        // When the last segment is "." or "..", an empty one is added so the result ends in '/':
        // "/a/b/.." gives "/a/".
        if (last)
            kept << QString();
    }
    // The result always begins with '/', even for input that did not.
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

} // namespace

// out is reset first; when the XML turns out malformed part-way, it still holds the responses read
// before the error.
bool parseMultistatus(const QByteArray &xml, const QUrl &base, Multistatus *out)
{
    *out = {};
    QXmlStreamReader r(xml);
    // The root element has to be DAV:multistatus, whatever it contains.
    if (!r.readNextStartElement() || !isDav(r, QLatin1StringView("multistatus")))
        return false;
    while (r.readNextStartElement()) {
        if (isDav(r, QLatin1StringView("response"))) {
            Response response;
            // Responses without an href are left out.
            if (readResponse(r, base, &response))
                out->responses.push_back(std::move(response));
        } else if (isDav(r, QLatin1StringView("sync-token"))) {
            out->syncToken = text(r).toUtf8();
        } else {
            r.skipCurrentElement();
        }
    }
    // hasError also catches malformed XML after the last response, turning the whole answer into a
    // failure.
    return !r.hasError();
}

// Looks for a start element with this name in the DAV: namespace at any depth, not only directly
// under DAV:error; on malformed XML it answers false unless the name came before the error.
bool namesPrecondition(const QByteArray &xml, QStringView name)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.namespaceUri() == kDav &&
            r.name() == name)
            return true;
    }
    return false;
}

QString canonicalPath(const QString &href, const QUrl &base)
{
    QString path;
    // Only the part before the first '?' or '#' counts, decoded from percent-escapes as UTF-8:
    // "/cal/a%20b.ics?x" gives "/cal/a b.ics".
    if (href.startsWith(QLatin1Char('/'))) {
        // Read as a path, never as a URL: "//x" is a path here, not a host.
        const auto end = std::find_if(href.begin(), href.end(), [](QChar c) {
            return c == QLatin1Char('?') || c == QLatin1Char('#');
        });
        path = QUrl::fromPercentEncoding(QStringView(href.begin(), end).toUtf8());
    } else {
        const QUrl url(href, QUrl::TolerantMode);
        // A scheme-less href is resolved against base; for an absolute URL only its path is used,
        // and its host is left to Response::elsewhere.
        path = (url.scheme().isEmpty() ? base.resolved(url) : url).path(QUrl::FullyDecoded);
    }
    // Re-encoding with '/' exempt makes "/cal/a b.ics" into "/cal/a%20b.ics", so "%7e" and "~" in
    // two answers give the same path.
    return QString::fromLatin1(QUrl::toPercentEncoding(withoutDotSegments(path), "/"));
}

bool inCollection(const QString &path, const QString &collection)
{
    // The trailing '/' stops "/cal" from matching "/calendar/x", and the length test excludes the
    // collection itself: "/c/x.ics" is inside "/c/", while "/c/" is not.
    return collection.endsWith(QLatin1Char('/')) && path.size() > collection.size() &&
           path.startsWith(collection);
}

int statusOfLine(QStringView line)
{
    // Empty parts are skipped, so extra spaces do not matter; in "HTTP/1.1 404 Not Found" the
    // second part is "404".
    const QList<QStringView> parts = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return 0;
    bool ok = false;
    const int status = parts[1].toInt(&ok);
    // A non-number or a code outside 100 to 599 gives 0.
    return ok && status >= 100 && status < 600 ? status : 0;
}

} // namespace tevuna::sync::dav
