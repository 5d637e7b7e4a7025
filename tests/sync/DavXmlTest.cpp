// Reading servers' multistatus answers: hrefs in any spelling come out as one path, only the
// properties a server found count, and anything but a multistatus is refused.
#include "sync/DavXml.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tevuna::sync;

namespace {

// The collection every href in these tests is read against: relative hrefs resolve under its /cal/
// path, and its scheme, host and port decide which absolute hrefs count as the same server.
const QUrl kBase(QStringLiteral("https://dav.example.org/cal/"));

// The name becomes the instance's test name through the lambda given to INSTANTIATE_TEST_SUITE_P,
// so it must be unique and made only of letters and digits.
struct Spelling {
    const char *name;
    const char *href;
};

class HrefSpelling : public ::testing::TestWithParam<Spelling>
{};

// Each spelling must come out identical: the Chinese characters, the space and '@' percent-encoded
// with upper-case hex, an escaped unreserved letter such as %61 decoded to 'a', dot segments
// removed, and a bare name resolved under /cal/.
TEST_P(HrefSpelling, ComesOutAsTheOneCanonicalPath)
{
    EXPECT_EQ(dav::canonicalPath(QString::fromUtf8(GetParam().href), kBase),
              QStringLiteral("/cal/%E8%AE%B0%E4%BA%8B%20memo-20260301%40tevuna.ics"));
}

INSTANTIATE_TEST_SUITE_P(
    Dav, HrefSpelling,
    ::testing::Values(
        Spelling{"Raw", "/cal/记事 memo-20260301@tevuna.ics"},
        Spelling{"FullyEncoded", "/cal/%E8%AE%B0%E4%BA%8B%20memo-20260301%40tevuna.ics"},
        Spelling{"LowerCaseEscapes", "/cal/%e8%ae%b0%e4%ba%8b%20memo-20260301%40tevuna.ics"},
        Spelling{"AbsoluteUrl", "https://dav.example.org/cal/记事%20memo-20260301@tevuna.ics"},
        Spelling{"RelativeName", "记事 memo-20260301@tevuna.ics"},
        Spelling{"WithDotSegments", "/cal/x/../记事%20memo-20260301@tevuna.ics"},
        Spelling{"EncodedUnreserved", "/c%61l/记事%20memo-20260301%40tevun%61.ics"}),
    [](const auto &p) { return std::string(p.param.name); });

// A leading "//" is kept as part of the path rather than read as a host. '>' stays escaped as %3E
// because only unreserved characters are decoded. Dot segments that climb past the root stop at
// "/".
TEST(DavHref, ADoubleSlashIsAPathNotAHost)
{
    EXPECT_EQ(dav::canonicalPath(QStringLiteral("//other/cal/a.ics"), kBase),
              QStringLiteral("//other/cal/a.ics"));
    EXPECT_EQ(dav::canonicalPath(QStringLiteral("https://dav.example.org//x%3E/"), kBase),
              QStringLiteral("//x%3E/"));
    EXPECT_EQ(dav::canonicalPath(QStringLiteral("/a/b/../../../"), kBase), QStringLiteral("/"));
}

TEST(DavMultistatus, TakesWhatWasFoundAndLeavesWhatWasNot)
{
    // The first response mixes a 200 propstat with a 404 one, so etag and calendar-home-set arrive
    // only as not found. An href nested in an unknown property must not replace the response's own
    // href. The fourth response has no href at all.
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:x="urn:other">
  <d:response>
    <d:href>https://dav.example.org/cal/</d:href>
    <d:propstat><d:prop>
      <d:resourcetype><d:collection/><c:calendar/></d:resourcetype>
      <d:displayname> Tevuna记事 </d:displayname>
      <c:supported-calendar-component-set><c:comp name="VEVENT"/><c:comp name="VTODO"/></c:supported-calendar-component-set>
      <c:supported-rscale-set><c:supported-rscale>gregorian</c:supported-rscale><c:supported-rscale> Chinese </c:supported-rscale></c:supported-rscale-set>
      <d:supported-report-set><d:supported-report><d:report><d:sync-collection/></d:report></d:supported-report></d:supported-report-set>
      <x:unknown><x:deep><d:href>/nowhere/</d:href></x:deep></x:unknown>
    </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
    <d:propstat><d:prop><d:getetag/><c:calendar-home-set/></d:prop>
      <d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
  </d:response>
  <d:response>
    <d:href>/cal/a%40b.ics</d:href>
    <d:propstat><d:prop><d:getetag>"e1"</d:getetag>
      <c:calendar-data><![CDATA[BEGIN:VCALENDAR
END:VCALENDAR
]]></c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>
  </d:response>
  <d:response><d:href>/cal/gone.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>
  <d:response><d:status>HTTP/1.1 200 OK</d:status></d:response>
  <d:sync-token>http://example.org/sync/7</d:sync-token>
</d:multistatus>)";
    dav::Multistatus ms;
    ASSERT_TRUE(dav::parseMultistatus(xml, kBase, &ms));
    // Four responses are sent; the one with only a status is dropped.
    ASSERT_EQ(ms.responses.size(), 3u) << "a response without an href is left out";
    EXPECT_EQ(ms.syncToken, "http://example.org/sync/7");

    const dav::Response &calendar = ms.responses[0];
    EXPECT_EQ(calendar.href, QStringLiteral("/cal/"));
    // syncCollection comes from sync-collection appearing inside supported-report-set, not from
    // resourcetype.
    EXPECT_TRUE(calendar.collection && calendar.calendar && calendar.syncCollection);
    EXPECT_EQ(calendar.displayName, QStringLiteral("Tevuna记事"));
    EXPECT_EQ(calendar.components,
              (QStringList{QStringLiteral("VEVENT"), QStringLiteral("VTODO")}));
    // Scale names are trimmed and upper-cased: " Chinese " becomes "CHINESE". The display name is
    // trimmed the same way but keeps its case.
    EXPECT_EQ(calendar.scales,
              (QStringList{QStringLiteral("GREGORIAN"), QStringLiteral("CHINESE")}));
    EXPECT_FALSE(calendar.hasEtag)
        << "a property the server did not find is not empty, it is absent";
    EXPECT_TRUE(calendar.calendarHomes.isEmpty());

    const dav::Response &memo = ms.responses[1];
    // '@' stays escaped as %40, matching the canonical spelling in the HrefSpelling tests.
    EXPECT_EQ(memo.href, QStringLiteral("/cal/a%40b.ics"));
    EXPECT_EQ(memo.etag, "\"e1\"");
    // CDATA content is taken as is, including the trailing newline before the closing marker.
    EXPECT_EQ(memo.calendarData, "BEGIN:VCALENDAR\nEND:VCALENDAR\n");
    // A response carrying only a status line still keeps its code, here 404 read from "HTTP/1.1
    // 404 Not Found".
    EXPECT_EQ(ms.responses[2].status, 404);
}

TEST(DavMultistatus, FindsThePrincipalAndTheHomes)
{
    // DAV: is the default namespace here, and the CalDAV prefix is declared on the
    // calendar-home-set element itself, so namespaces must be resolved per element.
    const QByteArray xml = R"(<multistatus xmlns="DAV:"><response><href>/</href><propstat><prop>
      <current-user-principal><href>/anna/</href></current-user-principal>
      <C:calendar-home-set xmlns:C="urn:ietf:params:xml:ns:caldav"><href>https://other.example.org/home/anna/</href><href>/second/</href></C:calendar-home-set>
      </prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)";
    dav::Multistatus ms;
    ASSERT_TRUE(dav::parseMultistatus(xml, kBase, &ms));
    ASSERT_EQ(ms.responses.size(), 1u);
    EXPECT_EQ(ms.responses[0].principal, QStringLiteral("/anna/"));
    // A home on another host is reduced to its path, "/home/anna/". Homes keep the order the
    // server listed them in.
    EXPECT_EQ(ms.responses[0].calendarHomes,
              (QStringList{QStringLiteral("/home/anna/"), QStringLiteral("/second/")}));
}

TEST(DavMultistatus, RefusesWhatIsNotAWellFormedMultistatus)
{
    dav::Multistatus ms;
    // The cases, in order: an empty body, an HTML login page, a multistatus in the wrong
    // namespace, a response whose end tag is missing, and a document cut off before its end.
    for (const QByteArray &xml :
         {QByteArray(), QByteArray("<html><body>Login</body></html>"),
          QByteArray(R"(<multistatus xmlns="urn:not-dav"/>)"),
          QByteArray(R"(<multistatus xmlns="DAV:"><response><href>/a</href></multistatus>)"),
          QByteArray(R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/a</d:href>)")})
        EXPECT_FALSE(dav::parseMultistatus(xml, kBase, &ms)) << xml.toStdString();
}

TEST(DavError, NamesOnlyThePreconditionItCarries)
{
    const QByteArray error = R"(<D:error xmlns:D="DAV:"><D:valid-sync-token/></D:error>)";
    EXPECT_TRUE(dav::namesPrecondition(error, u"valid-sync-token"));
    EXPECT_FALSE(dav::namesPrecondition(error, u"supported-report"));
    // The same local name in a namespace other than DAV: is not the precondition.
    EXPECT_FALSE(dav::namesPrecondition(R"(<error xmlns="urn:x"><valid-sync-token/></error>)",
                                        u"valid-sync-token"));
}

TEST(DavStatusLine, ReadsTheCodeOrNothing)
{
    EXPECT_EQ(dav::statusOfLine(u"HTTP/1.1 404 Not Found"), 404);
    // Surrounding spaces are allowed. A missing code, a non-numeric code or a five-digit code
    // gives 0.
    EXPECT_EQ(dav::statusOfLine(u"  HTTP/1.1 507  "), 507);
    EXPECT_EQ(dav::statusOfLine(u"HTTP/1.1"), 0);
    EXPECT_EQ(dav::statusOfLine(u"HTTP/1.1 abc"), 0);
    EXPECT_EQ(dav::statusOfLine(u"HTTP/1.1 99999"), 0);
}

} // namespace

namespace {

// Which hrefs of an answer on https://dav.example.org/cal/ name members of the calendar.
TEST(DavMembers, OnlyHrefsInsideTheCollectionOnItsOwnServerAreMembers)
{
    // A member must share the base's scheme, host (in any letter case) and port, where 443 is
    // https's own, and its path must lie strictly below /cal/ on a segment boundary. The
    // collection itself is not a member, and neither is anything that climbs out of /cal/, whether
    // with plain or encoded dots.
    const struct {
        const char *href;
        bool member;
    } cases[] = {
        {"/cal/a.ics", true},
        {"b.ics", true},
        {"https://DAV.example.org:443/cal/c.ics", true},
        {"/cal/", false},
        {"/principal/x.ics", false},
        {"/other/y.ics", false},
        {"/calendar/z.ics", false},
        {"/cal/../../z.ics", false},
        {"/cal/%2e%2e/w.ics", false},
        {"/cal/..%2fw.ics", false},
        {"http://dav.example.org/cal/d.ics", false},
        {"https://dav.example.org:8443/cal/e.ics", false},
        {"https://127.0.0.2/cal/evil.ics", false},
    };
    const QUrl base(QStringLiteral("https://dav.example.org/cal/"));
    for (const auto &c : cases) {
        // The href is spliced in without escaping, which works only because no case contains '<'
        // or '&'.
        const QByteArray xml = QByteArrayLiteral("<multistatus xmlns=\"DAV:\"><response><href>") +
                               c.href +
                               "</href><status>HTTP/1.1 200 OK</status></response>"
                               "</multistatus>";
        dav::Multistatus ms;
        ASSERT_TRUE(dav::parseMultistatus(xml, base, &ms)) << c.href;
        ASSERT_EQ(ms.responses.size(), 1u) << c.href;
        const dav::Response &r = ms.responses.front();
        // Either check can reject an href: elsewhere covers hrefs on another scheme, host or port,
        // and inCollection covers paths that are not below /cal/.
        EXPECT_EQ(!r.elsewhere && dav::inCollection(r.href, QStringLiteral("/cal/")), c.member)
            << c.href << " read as " << r.href.toStdString();
    }
}

} // namespace
