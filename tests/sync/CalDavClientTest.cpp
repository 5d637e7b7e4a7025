// The CalDAV client against real servers on this machine (Radicale, Xandikos), a fake for the
// answers real servers will not give on request, and a second client that reads what it wrote.
#include "sync/CalDavClient.h"
#include "support/TestSupport.h"
#include "sync/LocalHost.h"
#include "sync/SyncServers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

using namespace tevuna;
using namespace tevuna::sync;
using tevuna::test::DavServer;
using Kind = Failure::Kind;

namespace {

// Gives the client's last failure message as a std::string, so that gtest can stream it after a
// failed check.
std::string why(const CalDavClient &client)
{
    return client.failure().message.toStdString();
}

// Builds a whole-day event in iCalendar form with CRLF line ends. The text goes into both SUMMARY
// and DESCRIPTION, because the multi-argument arg() replaces every %3. The DESCRIPTION line is the
// one the second-client test searches for after an edit.
QByteArray icsOf(const QString &uid, const QString &date, const QString &text)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tevuna test//EN\r\n"
                          "BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20260301T080000Z\r\n"
                          "DTSTART;VALUE=DATE:%2\r\nSUMMARY:%3\r\nDESCRIPTION:%3\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, date, text)
        .toUtf8();
}

// The display name given to every calendar made here; its non-ASCII characters check that the name
// survives the round trip unchanged.
const QString kName = QStringLiteral("Tevuna记事");

// One server of each kind with a fresh calendar of our own making.
class OnServer : public ::testing::TestWithParam<DavServer::Kind>
{
protected:
    // Each test gets its own server process and a newly made calendar, so no resource or change
    // token is carried over from another test. A server that fails to start, or a calendar that
    // cannot be made, ends the test at once.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        client = std::make_unique<CalDavClient>(server.account());
        ASSERT_TRUE(client->makeCalendar(kName, &calendar)) << why(*client);
    }
    QString href(const QString &date) const
    {
        return resourceHref(calendar.url, QStringLiteral("memo-%1@tevuna.ics").arg(date));
    }
    // Stores a new memo with an empty expected ETag, which asks for creation only. The ETag it
    // returns may be empty where the server sends none back; callers then fall back to etagOf.
    QByteArray putNew(const QString &date, const QString &text)
    {
        QByteArray etag;
        EXPECT_TRUE(client->put(calendar.url, href(date),
                                icsOf(QStringLiteral("memo-%1@tevuna").arg(date), date, text), {},
                                &etag))
            << why(*client);
        return etag;
    }
    // The current ETag of a resource, as a listing gives it.
    QByteArray etagOf(const QString &href)
    {
        std::vector<Resource> all;
        EXPECT_TRUE(client->listEtags(calendar.url, &all)) << why(*client);
        for (const Resource &r : all)
            if (r.href == href)
                return r.etag;
        return {};
    }

    // Built from the test parameter, so each instance of the suite runs against one server kind.
    DavServer server{GetParam()};
    std::unique_ptr<CalDavClient> client;
    CalendarInfo calendar;
};

// The made calendar's flag for sync-collection support must match what the server kind is known to
// offer. Discovery must then find the calendar both from the account's server address and from the
// calendar's own URL. From its own URL, exactly one calendar is found.
TEST_P(OnServer, FindsTheCalendarItMadeByTheServerAddressAndByItsOwn)
{
    EXPECT_TRUE(calendar.url.path().endsWith(QLatin1Char('/')));
    EXPECT_EQ(calendar.name, kName);
    EXPECT_EQ(calendar.syncCollection, server.tellsChanges());

    std::vector<CalendarInfo> found;
    ASSERT_TRUE(client->discover(&found)) << why(*client);
    const auto made = std::find_if(found.begin(), found.end(),
                                   [&](const CalendarInfo &c) { return c.url == calendar.url; });
    ASSERT_NE(made, found.end()) << calendar.url.toString().toStdString();
    EXPECT_EQ(made->name, kName);

    Account direct = server.account();
    direct.server = calendar.url;
    CalDavClient typed(direct);
    ASSERT_TRUE(typed.discover(&found)) << why(typed);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, calendar.url);
}

TEST_P(OnServer, WritesAndRemovesOnlyOverWhatItLastSaw)
{
    const QByteArray first = putNew(QStringLiteral("20260301"), QStringLiteral("早上跑步"));
    const QString memo = href(QStringLiteral("20260301"));
    // Some servers give no ETag in their answer to PUT, so the listing supplies it. Either way,
    // the later conditional writes need a known current ETag.
    const QByteArray stored = first.isEmpty() ? etagOf(memo) : first;
    ASSERT_FALSE(stored.isEmpty());

    QByteArray etag;
    const QByteArray ics = icsOf(QStringLiteral("memo-20260301@tevuna"), QStringLiteral("20260301"),
                                 QStringLiteral("另一台机器"));
    // The same href with no expected ETag means "create only". Because the resource now exists,
    // the server answers 412, and the message names the host.
    EXPECT_FALSE(client->put(calendar.url, memo, ics, {}, &etag)) << "a second new one";
    EXPECT_EQ(client->failure().kind, Kind::Precondition);
    EXPECT_EQ(client->failure().status, 412);
    EXPECT_TRUE(client->failure().message.contains(QStringLiteral("127.0.0.1")));

    // An ETag that matches nothing is also refused as a precondition, so a write never lands over
    // a version the client did not see.
    EXPECT_FALSE(client->put(calendar.url, memo, ics, "\"stale\"", &etag));
    EXPECT_EQ(client->failure().kind, Kind::Precondition);
    ASSERT_TRUE(client->put(calendar.url, memo, ics, stored, &etag)) << why(*client);
    const QByteArray now = etag.isEmpty() ? etagOf(memo) : etag;
    // A successful overwrite changes the ETag. The old value `stored` is now stale, which the next
    // removal relies on.
    EXPECT_NE(now, stored);

    // Removal is conditional too: it fails with the pre-edit ETag and succeeds with the current
    // one.
    EXPECT_FALSE(client->remove(calendar.url, memo, stored)) << "removed over a change";
    EXPECT_EQ(client->failure().kind, Kind::Precondition);
    EXPECT_TRUE(client->remove(calendar.url, memo, now)) << why(*client);
    // The second removal meets a resource already gone and still reports success. The listing then
    // shows the href no more.
    EXPECT_TRUE(client->remove(calendar.url, memo, now)) << "already gone counts as removed";
    EXPECT_TRUE(etagOf(memo).isEmpty());
}

// Only servers that keep change tokens can answer sync-collection. For the others the test is
// skipped, not failed.
TEST_P(OnServer, TellsChangesSinceItsTokenAndGivesTheData)
{
    if (!server.tellsChanges())
        GTEST_SKIP() << "its calendars keep no change tokens";
    putNew(QStringLiteral("20260301"), QStringLiteral("一"));
    putNew(QStringLiteral("20260302"), QStringLiteral("二"));
    CalDavClient::Changes all;
    // An empty token asks for everything. Both new memos come back as changed, and a token is
    // returned for the next call.
    ASSERT_TRUE(client->syncCollection(calendar.url, {}, &all)) << why(*client);
    ASSERT_EQ(all.changed.size(), 2u);
    EXPECT_TRUE(all.removed.isEmpty());
    ASSERT_FALSE(all.token.isEmpty());

    const QString one = href(QStringLiteral("20260301"));
    const QString two = href(QStringLiteral("20260302"));
    QByteArray etagOne, etagTwo;
    for (const Resource &r : all.changed)
        (r.href == one ? etagOne : etagTwo) = r.etag;
    ASSERT_FALSE(etagOne.isEmpty());
    QByteArray changed;
    ASSERT_TRUE(client->put(calendar.url, one,
                            icsOf(QStringLiteral("memo-20260301@tevuna"),
                                  QStringLiteral("20260301"), QStringLiteral("一改")),
                            etagOne, &changed))
        << why(*client);
    ASSERT_TRUE(client->remove(calendar.url, two, etagTwo)) << why(*client);
    putNew(QStringLiteral("20260303"), QStringLiteral("三"));

    CalDavClient::Changes since;
    // Since the first token: the edited memo and the new one are changed, and the removed one is
    // listed by href alone. The token moves on.
    ASSERT_TRUE(client->syncCollection(calendar.url, all.token, &since)) << why(*client);
    QStringList changedHrefs;
    for (const Resource &r : since.changed)
        changedHrefs << r.href;
    // Sorted so that the order of the server's answer does not matter. memo-20260301 sorts before
    // memo-20260303, matching the expected list.
    changedHrefs.sort();
    EXPECT_EQ(changedHrefs, (QStringList{one, href(QStringLiteral("20260303"))}));
    EXPECT_EQ(since.removed, QStringList{two});
    EXPECT_NE(since.token, all.token);

    std::vector<Resource> listed;
    ASSERT_TRUE(client->listEtags(calendar.url, &listed)) << why(*client);
    EXPECT_EQ(listed.size(), 2u);

    std::vector<Resource> got;
    // Asking for a removed href is not an error: the answer simply leaves it out. The data
    // returned for the edited memo carries its new text.
    ASSERT_TRUE(client->multiget(calendar.url, {one, two}, &got)) << why(*client);
    ASSERT_EQ(got.size(), 1u) << "the removed one is left out";
    EXPECT_EQ(got[0].href, one);
    EXPECT_FALSE(got[0].etag.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(got[0].data).contains(QStringLiteral("一改")));

    CalDavClient::Changes none;
    // A token the server never issued is reported as InvalidToken, the failure kind that tells a
    // caller to start again from an empty token.
    EXPECT_FALSE(client->syncCollection(calendar.url, "http://example.org/no-such-token", &none));
    EXPECT_EQ(client->failure().kind, Kind::InvalidToken) << why(*client);
}

// Runs OnServer against each server kind test::realServers() gives, with kindName making the test
// names.
INSTANTIATE_TEST_SUITE_P(Sync, OnServer, ::testing::ValuesIn(test::realServers()),
                         [](const auto &p) { return test::kindName(p.param); });

// Each login a server asks for: a refused password is said once, not tried again for ever.
class WrongPassword : public ::testing::TestWithParam<DavServer::Kind>
{};

// A wrong password must fail discovery as Unauthorized, with the exact message naming the host.
// Both Basic and Digest login are covered through the parameters.
TEST_P(WrongPassword, IsRefusedNamingTheServer)
{
    DavServer server(GetParam());
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    Account account = server.account();
    account.password = QStringLiteral("wrong");
    CalDavClient client(account);
    std::vector<CalendarInfo> calendars;
    EXPECT_FALSE(client.discover(&calendars));
    EXPECT_EQ(client.failure().kind, Kind::Unauthorized);
    EXPECT_EQ(client.failure().message, QStringLiteral("服务器“127.0.0.1”拒绝了用户名或密码。"));
}

INSTANTIATE_TEST_SUITE_P(Login, WrongPassword,
                         ::testing::Values(DavServer::Kind::Radicale, DavServer::Kind::SabreBasic,
                                           DavServer::Kind::SabreDigest),
                         [](const auto &p) { return test::kindName(p.param); });

TEST(CalDavAccount, AnUnverifiedCertificateIsRefusedUntilItsFingerprintIsTrusted)
{
    DavServer server(DavServer::Kind::Radicale);
    server.useTls();
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    // The fingerprint must have its full length before the test relies on comparing it.
    ASSERT_EQ(server.fingerprint().size(), 64);

    Account account = server.account();
    std::vector<CalendarInfo> calendars;
    {
        CalDavClient client(account);
        EXPECT_FALSE(client.discover(&calendars));
        EXPECT_EQ(client.failure().kind, Kind::Certificate);
        // The failure carries the server's fingerprint. That same value, put into
        // trustedCertificates below, lets the last client through.
        EXPECT_EQ(client.failure().fingerprint, server.fingerprint());
        EXPECT_TRUE(client.failure().message.contains(QStringLiteral("“127.0.0.1”")));
    }
    {
        account.trustedCertificates = {QString(64, QLatin1Char('0'))};
        CalDavClient client(account);
        EXPECT_FALSE(client.discover(&calendars)) << "another certificate is trusted";
        EXPECT_EQ(client.failure().kind, Kind::Certificate);
    }
    // With the server's own fingerprint trusted, the connection is accepted. Both making a
    // calendar and writing to it then work over https.
    account.trustedCertificates = {server.fingerprint()};
    CalDavClient client(account);
    CalendarInfo made;
    ASSERT_TRUE(client.makeCalendar(kName, &made)) << why(client);
    EXPECT_EQ(made.url.scheme(), QStringLiteral("https"));
    QByteArray etag;
    EXPECT_TRUE(client.put(made.url, QStringLiteral("memo-20260301@tevuna.ics"),
                           icsOf(QStringLiteral("memo-20260301@tevuna"), QStringLiteral("20260301"),
                                 QStringLiteral("安全")),
                           {}, &etag))
        << why(client);
}

TEST(CalDavAccount, ASecondClientSeesWhatWasWrittenAndItsEditComesBack)
{
    DavServer server(DavServer::Kind::Radicale);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    CalDavClient client(server.account());
    CalendarInfo calendar;
    ASSERT_TRUE(client.makeCalendar(kName, &calendar)) << why(client);
    const QString memo = resourceHref(calendar.url, QStringLiteral("memo-20260301@tevuna.ics"));
    QByteArray etag;
    ASSERT_TRUE(client.put(calendar.url, memo,
                           icsOf(QStringLiteral("memo-20260301@tevuna"), QStringLiteral("20260301"),
                                 QStringLiteral("买菜")),
                           {}, &etag))
        << why(client);
    // The token from this sync marks the point after the client's own write. What the second
    // client does after it must show up as a change.
    CalDavClient::Changes before;
    ASSERT_TRUE(client.syncCollection(calendar.url, {}, &before)) << why(client);

    bool ok = false;
    // A second client reads the calendar. It lists one line per memo: the UID and the text,
    // separated by a tab.
    const QString listed =
        test::phone(calendar.url, server.user(), server.password(), {QStringLiteral("list")}, &ok);
    ASSERT_TRUE(ok) << listed.toStdString();
    EXPECT_EQ(listed, QStringLiteral("memo-20260301@tevuna\t买菜\n"));

    const QString edited =
        test::phone(calendar.url, server.user(), server.password(),
                    {QStringLiteral("put"), QStringLiteral("memo-20260301@tevuna"),
                     QStringLiteral("20260301"), QStringLiteral("买菜，买米")},
                    &ok);
    ASSERT_TRUE(ok) << edited.toStdString();
    CalDavClient::Changes after;
    // The second client's edit appears as the one change since the earlier token, on the same
    // href. The data fetched back holds the edited text.
    ASSERT_TRUE(client.syncCollection(calendar.url, before.token, &after)) << why(client);
    ASSERT_EQ(after.changed.size(), 1u);
    EXPECT_EQ(after.changed[0].href, memo);
    std::vector<Resource> got;
    ASSERT_TRUE(client.multiget(calendar.url, {memo}, &got)) << why(client);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].data.contains("DESCRIPTION:买菜，买米")) << got[0].data.toStdString();
}

// What real servers will not do on request, from the fake on this machine.
struct Misbehaviour {
    const char *name;
    const char *url; // %1: the fake's root without its final '/'
    Kind expected;
    int status;
};

class FromTheFake : public ::testing::TestWithParam<Misbehaviour>
{
protected:
    // One fake serves the whole suite. A start failure is recorded but not fatal, so each case
    // then fails on its own.
    static void SetUpTestSuite()
    {
        fake = new DavServer(DavServer::Kind::Fake);
        QString error;
        if (!fake->start(&error))
            ADD_FAILURE() << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete fake;
        fake = nullptr;
    }
    static QUrl at(const char *pattern)
    {
        QString root = fake->url().toString();
        root.chop(1);
        const QString url = QString::fromUtf8(pattern);
        return QUrl(url.contains(QLatin1StringView("%1")) ? url.arg(root) : url);
    }
    static DavServer *fake;
};
// The suite's single fake, created in SetUpTestSuite and deleted in TearDownTestSuite.
DavServer *FromTheFake::fake = nullptr;

TEST_P(FromTheFake, IsTheRightFailureNamingTheServer)
{
    const QUrl url = at(GetParam().url);
    // Each case lists the ETags of one misbehaving path. Only the failure kind, the HTTP status (0
    // where no status applies) and the host in the message are compared.
    Account account{url, QStringLiteral("anna"), QStringLiteral("pw"), {}};
    CalDavClient client(account);
    // Short only where the silence is the case: a loaded machine may answer slowly.
    if (GetParam().expected == Kind::Timeout)
        client.setTimeout(300);
    std::vector<Resource> resources;
    EXPECT_FALSE(client.listEtags(url, &resources));
    EXPECT_EQ(client.failure().kind, GetParam().expected) << why(client);
    EXPECT_EQ(client.failure().status, GetParam().status);
    // Both Insecure cases point at example.invalid, either directly or as a redirect target, so
    // the message names that host. Every other case names the fake's address.
    const QString host = GetParam().expected == Kind::Insecure ? QStringLiteral("example.invalid")
                                                               : QStringLiteral("127.0.0.1");
    EXPECT_TRUE(client.failure().message.contains(QStringLiteral("“%1”").arg(host))) << why(client);
}

INSTANTIATE_TEST_SUITE_P(
    Sync, FromTheFake,
    ::testing::Values(
        Misbehaviour{"AnAnswerOf500IsTheServersFault", "%1/status/500/cal/", Kind::Server, 500},
        Misbehaviour{"AnAnswerOf503IsTheServersFault", "%1/status/503/cal/", Kind::Server, 503},
        Misbehaviour{"AnAnswerOf404IsNotFound", "%1/status/404/cal/", Kind::NotFound, 404},
        Misbehaviour{"AnAnswerOf401IsARefusedPassword", "%1/status/401/cal/", Kind::Unauthorized,
                     401},
        Misbehaviour{"ASilentServerTimesOut", "%1/slow/5/cal/", Kind::Timeout, 0},
        Misbehaviour{"AnAnswerTooLargeIsRefusedAsItArrives", "%1/huge/50/cal/", Kind::TooLarge, 0},
        Misbehaviour{"AnAnswerDeclaredTooLargeIsRefusedAtOnce", "%1/declared/50/cal/",
                     Kind::TooLarge, 0},
        Misbehaviour{"NotAMultistatusIsNotCalDav", "%1/status/200/cal/", Kind::Protocol, 200},
        Misbehaviour{"AnAnswerOf501ToPropfindIsNotCalDav", "%1/status/501/cal/", Kind::Protocol,
                     501},
        Misbehaviour{"AnAnswerOf405ToPropfindIsNotCalDav", "%1/status/405/cal/", Kind::Protocol,
                     405},
        Misbehaviour{"ARedirectToPlainHttpElsewhereIsRefused",
                     "%1/redirect/http%3A%2F%2Fexample.invalid%2Fcal%2F", Kind::Insecure, 0},
        Misbehaviour{"PlainHttpToAnotherMachineIsRefused", "http://example.invalid/cal/",
                     Kind::Insecure, 0}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(FromTheFake, SaysWhatTheUserMetInWordsTheUserKnows)
{
    // Exact messages the user sees. They cover an empty password, a refused password and redirects
    // to another host, including the same address on another port.
    const struct {
        const char *url;
        const char *password;
        const char *message;
    } cases[] = {
        {"%1/status/501/", "pw", "服务器“127.0.0.1”不是 CalDAV 日历服务器。"},
        {"%1/status/405/", "pw", "服务器“127.0.0.1”不是 CalDAV 日历服务器。"},
        {"%1/status/200/", "pw", "服务器“127.0.0.1”不是 CalDAV 日历服务器。"},
        {"%1/status/401/", "", "服务器“127.0.0.1”要求登录，但密码是空的。"},
        {"%1/status/401/", "pw", "服务器“127.0.0.1”拒绝了用户名或密码。"},
        // The password is not sent to another host, so what it says there is no verdict on it.
        {"%1/redirect/http%3A%2F%2F127.0.0.2%3A8%2Fcal%2F", "pw",
         "服务器把请求转到了另一台主机“127.0.0.2:8”，为了安全没有跟随。"},
        {"%1/redirect/http%3A%2F%2F127.0.0.1%3A8%2Fcal%2F", "pw",
         "服务器把请求转到了另一台主机“127.0.0.1:8”，为了安全没有跟随。"},
    };
    // A fresh client for each case, so no failure state is carried from one URL to the next.
    for (const auto &c : cases) {
        CalDavClient client(
            Account{at(c.url), QStringLiteral("anna"), QString::fromUtf8(c.password), {}});
        std::vector<CalendarInfo> calendars;
        EXPECT_FALSE(client.discover(&calendars)) << c.url;
        EXPECT_EQ(client.failure().message, QString::fromUtf8(c.message)) << c.url;
    }
}

// The peak of this process's resident memory, in bytes, since it was last reset.
qint64 peakResident()
{
    // Reads the peak resident size from /proc. It gives -1 when the file cannot be opened, and 0
    // when no VmHWM line matches, since an empty capture converts to 0. The kB figure is scaled to
    // bytes.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+(\\d+) kB"));
    return hwm.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong() * 1024;
}

TEST_F(FromTheFake, ATooLargeAnswerNeverSitsInMemoryWhole)
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    // Writing to clear_refs resets the peak that peakResident reads, so the difference below
    // covers only this request. The short-circuit ends the check at the first step that fails.
    ASSERT_TRUE(reset.open(QIODevice::WriteOnly) && reset.write("5") == 1 && reset.flush());
    const qint64 before = peakResident();
    const QUrl url = at("%1/huge/128/cal/");
    CalDavClient client(Account{url, {}, {}, {}});
    std::vector<Resource> resources;
    EXPECT_FALSE(client.listEtags(url, &resources));
    EXPECT_EQ(client.failure().kind, Kind::TooLarge);
    // Far below the 128 MB sent; the sanitizer keeps freed blocks, so what passed through
    // Qt's buffers counts again.
    EXPECT_LT(peakResident() - before, 3 * kMaxAnswerBytes);
}

TEST_F(FromTheFake, AStopEndsTheRequestUnderWay)
{
    const QUrl url = at("%1/slow/20/cal/");
    CalDavClient client(Account{url, {}, {}, {}});
    // The flag is set from another thread after 200 ms while listEtags is still blocked. The
    // client must notice it and return Stopped well before the slow server finishes.
    std::atomic<bool> stop = false;
    client.setStop(&stop);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    std::vector<Resource> resources;
    EXPECT_FALSE(client.listEtags(url, &resources));
    stopper.join();
    EXPECT_EQ(client.failure().kind, Kind::Stopped);
    EXPECT_LT(clock.elapsed(), 10000) << "ended by the stop, not by the server";
}

// A server that answers a byte at a time is never silent long enough to time out; the
// deadline on the whole request ends it (shortened here from its minute).
TEST_F(FromTheFake, AnAnswerTricklingInEndsAtTheDeadline)
{
    // Set only around the client's construction and unset right after, so the shortened deadline
    // must be read when the client is built. The message gives the 1500 ms as 2 seconds.
    qputenv("TEVUNA_SYNC_DEADLINE_MS", "1500");
    const QUrl url = at("%1/trickle/0.2/cal/");
    CalDavClient client(Account{url, {}, {}, {}});
    qunsetenv("TEVUNA_SYNC_DEADLINE_MS");
    QElapsedTimer clock;
    clock.start();
    std::vector<CalendarInfo> calendars;
    EXPECT_FALSE(client.discover(&calendars));
    EXPECT_EQ(client.failure().kind, Kind::Timeout);
    EXPECT_EQ(
        client.failure().message,
        QStringLiteral("服务器“127.0.0.1:%1”在 2 秒内没有答完，已停止。").arg(fake->url().port()));
    // The server would go on for ten minutes.
    EXPECT_LT(clock.elapsed(), 60000);
}

// Within the calendar's server, a redirect is followed only while it stays in the calendar.
TEST_F(FromTheFake, ARedirectOutOfTheCalendarIsNotFollowed)
{
    // A calendar URL whose answer is a redirect to /principal/, outside the calendar's path. It is
    // refused as a protocol failure that names the target path.
    const QUrl calendar = at("%1/redirect/%2Fprincipal%2F/");
    CalDavClient client(Account{calendar, {}, {}, {}});
    std::vector<Resource> resources;
    EXPECT_FALSE(client.listEtags(calendar, &resources));
    EXPECT_EQ(client.failure().kind, Kind::Protocol);
    EXPECT_EQ(client.failure().message,
              QStringLiteral(
                  "服务器“127.0.0.1:%1”把请求转到了这个日历以外（/principal/），为了安全没有跟随。")
                  .arg(fake->url().port()));
}

TEST(CalDavAccount, AServerKilledIsOfflineAndServesTheSameCalendarWhenBack)
{
    DavServer server(DavServer::Kind::Radicale);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    CalDavClient client(server.account());
    CalendarInfo calendar;
    ASSERT_TRUE(client.makeCalendar(kName, &calendar)) << why(client);
    QByteArray etag;
    ASSERT_TRUE(client.put(calendar.url, QStringLiteral("memo-20260301@tevuna.ics"),
                           icsOf(QStringLiteral("memo-20260301@tevuna"), QStringLiteral("20260301"),
                                 QStringLiteral("留着")),
                           {}, &etag))
        << why(client);

    // With the server gone, a request fails as Offline, not as a server or protocol fault. After a
    // restart, the same calendar URL lists the memo written before.
    server.kill();
    std::vector<Resource> listed;
    EXPECT_FALSE(client.listEtags(calendar.url, &listed));
    EXPECT_EQ(client.failure().kind, Kind::Offline) << why(client);

    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    ASSERT_TRUE(client.listEtags(calendar.url, &listed)) << why(client);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].href,
              resourceHref(calendar.url, QStringLiteral("memo-20260301@tevuna.ics")));
}

TEST(CalDavAccount, WorksOnAThreadOtherThanTheOneItStartedOn)
{
    DavServer server(DavServer::Kind::Radicale);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    CalDavClient client(server.account());
    CalendarInfo calendar;
    ASSERT_TRUE(client.makeCalendar(kName, &calendar)) << why(client);
    bool written = false;
    std::vector<Resource> listed;
    // The client built on the main thread is used for a write and a listing on a worker thread,
    // then used again on the main thread after the join.
    std::thread worker([&] {
        QByteArray etag;
        written = client.put(calendar.url, QStringLiteral("memo-20260302@tevuna.ics"),
                             icsOf(QStringLiteral("memo-20260302@tevuna"),
                                   QStringLiteral("20260302"), QStringLiteral("后台")),
                             {}, &etag) &&
                  client.listEtags(calendar.url, &listed);
    });
    worker.join();
    EXPECT_TRUE(written) << why(client);
    EXPECT_EQ(listed.size(), 1u);
    ASSERT_TRUE(client.listEtags(calendar.url, &listed)) << why(client);
    EXPECT_EQ(listed.size(), 1u);
}

TEST(CalDavAccount, AServerNotRunningIsOfflineNamingThePlaceAndTheReason)
{
    // Nothing listens on the port, so discovery fails as Offline. The message names the host, the
    // port and the refused connection.
    const int port = test::freePort();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/cal/").arg(port));
    CalDavClient client(Account{url, {}, {}, {}});
    std::vector<CalendarInfo> calendars;
    EXPECT_FALSE(client.discover(&calendars));
    EXPECT_EQ(client.failure().kind, Kind::Offline);
    EXPECT_EQ(client.failure().message,
              QStringLiteral("无法连接到 127.0.0.1:%1：连接被拒绝。").arg(port));
}

TEST(PlainHttp, GoesOnlyToThisMachine)
{
    // The host as QUrl gives it: lower case, an IPv6 address without its brackets.
    const std::pair<const char *, bool> cases[] = {
        {"localhost", true},
        {"LOCALHOST", true},
        {"localhost.", true},
        {"cal.localhost", true},
        {"127.0.0.1", true},
        {"127.8.9.10", true},
        {"::1", true},
        {"localhost.example", false},
        {"mylocalhost", false},
        {"10.0.0.1", false},
        {"192.168.1.2", false},
        {"example.com", false},
        {"::ffff:8.8.8.8", false},
        {"", false},
    };
    for (const auto &[host, local] : cases)
        EXPECT_EQ(sync::isLocalHost(QString::fromLatin1(host)), local) << host;
    // QUrl gives an IPv6 host without brackets, so the check must accept ::1 in that form.
    EXPECT_TRUE(sync::isLocalHost(QUrl(QStringLiteral("http://[::1]:5232/cal/")).host()));
}

} // namespace
