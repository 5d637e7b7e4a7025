// The holiday-calendar subscription against a real web server on this machine (a small
// handler over Python's http.server that adds ETags and logs every request): what is fetched,
// what is asked conditionally, what is refused, and that the last good copy always stays.
#include "sync/HolidaySubscription.h"
#include "base/Clock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace tevuna;
using sync::HolidaySubscription;
using Outcome = HolidaySubscription::Outcome;

namespace {

QString sourcePath(const QString &relative)
{
    return QDir(qEnvironmentVariable("TEVUNA_SOURCE_DIR")).filePath(relative);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The calendar as a holiday-data project publishes it (2024 to 2026).
QByteArray published()
{
    return readAll(sourcePath(QStringLiteral("tests/base/data/chinese-days-2024-2026.ics")));
}

// The same calendar once next year's schedule is out: one more event, written as theirs are.
QByteArray publishedWithNextYear()
{
    QByteArray bytes = published();
    const QByteArray event = "BEGIN:VEVENT\r\nUID:2027-spring@test\r\nSEQUENCE:0\r\n"
                             "DTSTAMP:20261201T110113\r\nDTSTART;VALUE=DATE:20270206\r\n"
                             "DTEND;VALUE=DATE:20270214\r\nSUMMARY:春节(休)\r\n"
                             "TRANSP:TRANSPARENT\r\nDESCRIPTION:休\r\nCATEGORIES:节假日\r\n"
                             "STATUS:CONFIRMED\r\nEND:VEVENT\r\n";
    bytes.insert(bytes.lastIndexOf("END:VCALENDAR"), event);
    return bytes;
}

bool hasDay(const HolidaySubscription &s, int key, calendar::RestKind kind)
{
    for (const calendar::RestDay &day : s.days())
        if (day.key == key && day.kind == kind)
            return true;
    return false;
}

// Runs the event loop until the subscription's fetch ends.
Outcome waitForFetch(HolidaySubscription &s, QString *message = nullptr)
{
    QEventLoop loop;
    Outcome outcome = Outcome::Failed;
    bool ended = false;
    QObject::connect(&s, &HolidaySubscription::finished, &loop, [&](Outcome o, const QString &m) {
        outcome = o;
        ended = true;
        if (message)
            *message = m;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a hang fails, it does not block
    loop.exec();
    EXPECT_TRUE(ended) << "the fetch never ended";
    return outcome;
}

// One web server for the whole suite, serving files each test writes under names of its own.
class Server
{
public:
    Server()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("www")));
        const QString portFile = dir.filePath(QStringLiteral("port"));
        process.start(QStringLiteral("python3"),
                      {sourcePath(QStringLiteral("tests/sync/holiday_server.py")),
                       dir.filePath(QStringLiteral("www")), dir.filePath(QStringLiteral("log")),
                       portFile});
        for (int i = 0; i < 300 && !QFile::exists(portFile); ++i)
            QThread::msleep(50);
        port = readAll(portFile).toInt();
    }
    ~Server()
    {
        process.kill();
        process.waitForFinished();
    }
    QString url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name);
    }
    void serve(const QString &name, const QByteArray &bytes) const
    {
        QFile f(dir.filePath(QStringLiteral("www/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void remove(const QString &name) const
    {
        QFile::remove(dir.filePath(QStringLiteral("www/") + name));
    }
    // The log's lines for one path: method, path, If-None-Match, If-Modified-Since, status.
    QList<QStringList> requests(const QString &name) const
    {
        QList<QStringList> found;
        const QStringList lines = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("log"))))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() == 5 && fields[1] == QLatin1Char('/') + name)
                found << fields;
        }
        return found;
    }

    QTemporaryDir dir;
    QProcess process;
    int port = 0;
};

class Subscription : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new Server; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(server->port, 0) << "the web server did not start";
        Clock::install(&clock);
    }
    void TearDown() override { Clock::install(nullptr); }
    QString data() const { return home.path(QStringLiteral("Data")); }
    // A subscription of this test's folder that holds the published calendar from `name`.
    std::unique_ptr<HolidaySubscription> subscribed(const QString &name)
    {
        server->serve(name, published());
        auto s = std::make_unique<HolidaySubscription>(data());
        QString why;
        EXPECT_TRUE(s->subscribe(server->url(name), &why)) << why.toStdString();
        QString message;
        EXPECT_EQ(waitForFetch(*s, &message), Outcome::Updated) << message.toStdString();
        return s;
    }

    static Server *server;
    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 0))};
};
Server *Subscription::server = nullptr;

TEST_F(Subscription, FetchesOnceThenAsksOnlyForAChangedCopyAndTakesIt)
{
    auto s = subscribed(QStringLiteral("chinese-days.ics"));
    EXPECT_EQ(readAll(s->copyPath()), published());
    EXPECT_TRUE(hasDay(*s, 20250129, calendar::RestKind::Rest)); // 春节(休), a span of days
    EXPECT_TRUE(hasDay(*s, 20250126, calendar::RestKind::Work)); // 春节(班)
    EXPECT_FALSE(s->state().etag.isEmpty());
    EXPECT_FALSE(s->state().lastModified.isEmpty());
    EXPECT_FALSE(s->due(clock.now()));

    // Read back by a later start, without the network.
    HolidaySubscription later(data());
    EXPECT_EQ(later.state(), s->state());
    EXPECT_EQ(later.days().size(), s->days().size());

    // A week on: asked with the copy's validators, answered 304, the copy kept.
    clock.set(clock.now().addDays(7));
    ASSERT_TRUE(later.due(clock.now().toUTC()));
    later.update();
    EXPECT_EQ(waitForFetch(later), Outcome::Unchanged);
    QList<QStringList> asked = server->requests(QStringLiteral("chinese-days.ics"));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0][2], QStringLiteral("-")); // the first fetch asks for everything
    EXPECT_EQ(asked[1][2], QString::fromLatin1(s->state().etag));
    EXPECT_EQ(asked[1][3], QString::fromLatin1(s->state().lastModified));
    EXPECT_EQ(asked[1][4], QStringLiteral("304"));
    EXPECT_EQ(readAll(later.copyPath()), published());
    EXPECT_EQ(later.state().fetched, clock.now().toUTC());

    // Next year's schedule published: the new copy replaces the old one, with its new ETag.
    server->serve(QStringLiteral("chinese-days.ics"), publishedWithNextYear());
    later.update();
    EXPECT_EQ(waitForFetch(later), Outcome::Updated);
    asked = server->requests(QStringLiteral("chinese-days.ics"));
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2][2], QString::fromLatin1(s->state().etag));
    EXPECT_EQ(asked[2][4], QStringLiteral("200"));
    EXPECT_EQ(readAll(later.copyPath()), publishedWithNextYear());
    EXPECT_NE(later.state().etag, s->state().etag);
    EXPECT_TRUE(hasDay(later, 20270210, calendar::RestKind::Rest));
    EXPECT_TRUE(HolidaySubscription(data()).days().size() == later.days().size());
}

// What a server answers that is not a holiday calendar: refused, the last good copy and its
// days kept, and the state says why, quietly, for the window to show.
struct Refusal {
    const char *name;
    QByteArray served; // empty: the file is gone from the server
    const char *because;
};
class RefusedAnswer : public Subscription, public ::testing::WithParamInterface<Refusal>
{};

TEST_P(RefusedAnswer, KeepsTheLastCopyAndSaysWhy)
{
    const QString name = QString::fromLatin1(GetParam().name) + QStringLiteral(".ics");
    auto s = subscribed(name);
    const std::size_t days = s->days().size();
    if (GetParam().served.isEmpty())
        server->remove(name);
    else
        server->serve(name, GetParam().served);
    clock.set(clock.now().addDays(8));
    s->update();
    QString message;
    EXPECT_EQ(waitForFetch(*s, &message), Outcome::Failed);
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().because))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1"))) << "the server is named";
    EXPECT_EQ(readAll(s->copyPath()), published());
    EXPECT_EQ(s->days().size(), days);
    EXPECT_EQ(s->state().failure, message);
    EXPECT_TRUE(s->stateText().contains(QStringLiteral("仍使用"))) << s->stateText().toStdString();
    // Remembered by a later start, which does not try again within the hour.
    HolidaySubscription later(data());
    EXPECT_EQ(later.state().failure, message);
    EXPECT_EQ(later.days().size(), days);
    EXPECT_FALSE(later.due(clock.now().addSecs(600)));
    EXPECT_TRUE(later.due(clock.now().addSecs(sync::kHolidayRetrySeconds)));
}

INSTANTIATE_TEST_SUITE_P(
    WhenTheServer, RefusedAnswer,
    ::testing::Values(
        Refusal{"SendsAWebPage", "<!DOCTYPE html><html><body>404</body></html>", "不是 iCalendar"},
        Refusal{"SendsACalendarWithoutRestDays",
                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\n"
                "DTSTART;VALUE=DATE:20270101\r\nSUMMARY:生日\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                "没有标明"},
        Refusal{"SendsAFileOverTheLimit",
                published() + QByteArray(sync::kMaxHolidayCalendarBytes, 'x'), "太大"},
        Refusal{"NoLongerHasTheFile", {}, "没有这个日历"}),
    [](const auto &test) { return std::string(test.param.name); });

// A new address that cannot be fetched leaves the subscription there was as it was.
TEST_F(Subscription, ANewAddressThatFailsLeavesTheSubscriptionAsItWas)
{
    auto s = subscribed(QStringLiteral("kept.ics"));
    const sync::SubscriptionState before = s->state();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 nobody = closed.serverPort();
    closed.close();
    const struct {
        QString url;
        const char *because;
    } cases[] = {
        {server->url(QStringLiteral("endless")), "太大"}, // no length, never ends
        {server->url(QStringLiteral("redirect-insecure")), "不加密"},
        {server->url(QStringLiteral("missing.ics")), "没有这个日历"},
        {QStringLiteral("http://127.0.0.1:%1/a.ics").arg(nobody), "无法连接"},
    };
    for (const auto &c : cases) {
        QString why, message;
        ASSERT_TRUE(s->subscribe(c.url, &why)) << why.toStdString();
        EXPECT_EQ(waitForFetch(*s, &message), Outcome::Failed) << c.url.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.because))) << message.toStdString();
        EXPECT_EQ(s->state(), before);
        EXPECT_EQ(HolidaySubscription(data()).state(), before);
        EXPECT_EQ(readAll(s->copyPath()), published());
    }
}

TEST_F(Subscription, AServerThatIsDownKeepsTheCopyAndIsTriedAgainLater)
{
    auto s = subscribed(QStringLiteral("down.ics"));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 nobody = closed.serverPort();
    closed.close();
    // The subscription's server has gone away since.
    sync::SubscriptionState state = s->state();
    state.address = QStringLiteral("http://127.0.0.1:%1/down.ics").arg(nobody);
    home.writeFile(QStringLiteral("Data/HolidaySubscription.ini"),
                   sync::stateLines(state).join(QStringLiteral("\r\n")).toUtf8());
    HolidaySubscription later(data());
    clock.set(clock.now().addDays(10));
    ASSERT_TRUE(later.due(clock.now().toUTC()));
    later.update();
    QString message;
    EXPECT_EQ(waitForFetch(later, &message), Outcome::Failed);
    EXPECT_TRUE(message.contains(QStringLiteral("无法连接 127.0.0.1"))) << message.toStdString();
    EXPECT_EQ(later.days().size(), s->days().size());
    EXPECT_TRUE(later.stateText().startsWith(QStringLiteral("更新失败：无法连接 127.0.0.1")))
        << later.stateText().toStdString();
    EXPECT_FALSE(later.due(clock.now().toUTC()));
}

TEST_F(Subscription, UnsubscribingForgetsTheCopyAndItsDays)
{
    auto s = subscribed(QStringLiteral("dropped.ics"));
    QString why;
    ASSERT_TRUE(s->unsubscribe(&why)) << why.toStdString();
    EXPECT_FALSE(s->subscribed());
    EXPECT_TRUE(s->days().empty());
    EXPECT_FALSE(QFile::exists(s->copyPath()));
    EXPECT_FALSE(HolidaySubscription(data()).subscribed());
}

// What the user types, and the address fetched for it.
struct Typed {
    const char *name;
    const char *typed;
    const char *fetched; // empty: refused
};
class Address : public ::testing::TestWithParam<Typed>
{};

TEST_P(Address, IsFetchedOverHttpsOrOnlyFromThisMachine)
{
    QString why;
    const QUrl url = sync::subscriptionUrl(QString::fromUtf8(GetParam().typed), &why);
    EXPECT_EQ(url.toString(), QString::fromUtf8(GetParam().fetched));
    EXPECT_EQ(why.isEmpty(), url.isValid()) << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    WhenTheUserTypes, Address,
    ::testing::Values(
        Typed{"Https", "https://example.com/holidays.ics", "https://example.com/holidays.ics"},
        Typed{"Webcal", " webcal://example.com/cal/holidays.ics ",
              "https://example.com/cal/holidays.ics"},
        Typed{"NoScheme", "example.com/holidays.ics", "https://example.com/holidays.ics"},
        Typed{"HttpToThisMachine", "http://127.0.0.1:8000/a.ics", "http://127.0.0.1:8000/a.ics"},
        Typed{"HttpToLocalhost", "http://localhost/a.ics", "http://localhost/a.ics"},
        Typed{"HttpToIpv6Loopback", "http://[::1]:8000/a.ics", "http://[::1]:8000/a.ics"},
        Typed{"HttpToAnotherMachine", "http://example.com/holidays.ics", ""},
        Typed{"HttpToALookalikeHost", "http://localhost.example.com/a.ics", ""},
        Typed{"HttpToTheLocalNetwork", "http://192.168.1.2/a.ics", ""},
        Typed{"Ftp", "ftp://example.com/holidays.ics", ""},
        Typed{"AFilePath", "file:///etc/passwd", ""}, Typed{"Nothing", "  ", ""}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
