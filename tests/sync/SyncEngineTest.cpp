// Two program folders and a phone on one real calendar server: after every case each side's
// memos are compared, and nothing may be lost or doubled.
#include "sync/SyncEngine.h"
#include "SyncServers.h"
#include "notes/MemoDocument.h"
#include "notes/uDM.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// One installation: its own notes database, its own connection to the server.
struct Side {
    QTemporaryDir folder;
    std::unique_ptr<TDM> dm;
    QString computer = QStringLiteral("台式机");

    Side()
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("UserData.db"));
        EXPECT_TRUE(TDM::CreateDatabase(path, nullptr));
        dm = std::make_unique<TDM>(path);
        EXPECT_TRUE(dm->OpenDatabase());
    }
    QString text(const QString &key)
    {
        QByteArray stored;
        EXPECT_TRUE(dm->loadMemoData(key, &stored));
        return memodoc::plainText(stored);
    }
    QByteArray document(const QString &key)
    {
        QByteArray stored;
        EXPECT_TRUE(dm->loadMemoData(key, &stored));
        return stored;
    }
    void write(const QString &key, const QString &text)
    {
        QTextDocument document;
        document.setPlainText(text);
        ASSERT_TRUE(
            dm->saveMemoData(key, text.isEmpty() ? QByteArray() : memodoc::encode(document)));
    }
};

class Sync : public ::testing::TestWithParam<test::DavServer::Kind>
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        sync::CalDavClient client(server.account());
        std::vector<sync::CalendarInfo> calendars;
        ASSERT_TRUE(client.discover(&calendars)) << client.failure().message.toStdString();
        sync::CalendarInfo made;
        ASSERT_TRUE(client.makeCalendar(QStringLiteral("Tevuna记事"), &made))
            << client.failure().message.toStdString();
        settings.server = server.url();
        settings.user = server.user();
        settings.calendar = made.url;
        settings.calendarName = made.name;
        ASSERT_TRUE(sync::writeSettings(*a.dm, settings));
        ASSERT_TRUE(sync::writeSettings(*b.dm, settings));
    }

    sync::RoundResult round(Side &side)
    {
        sync::CalDavClient client(server.account());
        sync::SyncEngine engine(*side.dm, client, settings);
        engine.setComputerName(side.computer);
        return engine.run();
    }
    void roundOk(Side &side)
    {
        const sync::RoundResult result = round(side);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(result.pending, 0) << result.message.toStdString();
    }
    // The phone's view: UID and text of every event on the server.
    QMap<QString, QString> onServer()
    {
        bool ok = false;
        const QString out = test::phone(settings.calendar, server.user(), server.password(),
                                        {QStringLiteral("list")}, &ok);
        EXPECT_TRUE(ok) << out.toStdString();
        QMap<QString, QString> events;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            EXPECT_FALSE(events.contains(line.left(tab))) << "twice: " << line.toStdString();
            events.insert(line.left(tab),
                          line.mid(tab + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
        }
        return events;
    }
    void phone(const QStringList &command)
    {
        bool ok = false;
        const QString out =
            test::phone(settings.calendar, server.user(), server.password(), command, &ok);
        ASSERT_TRUE(ok) << out.toStdString();
    }

    test::TempHome home;
    test::DavServer server{GetParam()};
    sync::Settings settings;
    Side a;
    Side b;
};

const QString kDay = QStringLiteral("20261213");

TEST_P(Sync, AFormattedMemoReachesTheOtherFolderExactlyAndThePhoneAsText)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("买菜"), bold);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("给妈妈打电话；带伞, 7:30"));
    ASSERT_TRUE(a.dm->saveMemoData(kDay, memodoc::encode(document)));

    roundOk(a);
    roundOk(b);
    EXPECT_EQ(b.document(kDay), a.document(kDay));
    EXPECT_EQ(onServer(),
              (QMap<QString, QString>{{QStringLiteral("memo-20261213@tevuna"),
                                       QStringLiteral("买菜\n给妈妈打电话；带伞, 7:30")}}));
    // Nothing moved: a second round of each sends and takes nothing.
    const sync::RoundResult again = round(a);
    EXPECT_EQ(again.sent + again.received + again.removed, 0) << again.message.toStdString();
}

TEST_P(Sync, ThePhonesEditIsTakenAndItsNewEventJoinsTheMemoOfItsDay)
{
    a.write(kDay, QStringLiteral("开会"));
    roundOk(a);
    phone({QStringLiteral("put"), QStringLiteral("memo-20261213@tevuna"), kDay,
           QStringLiteral("开会改到下午")});
    phone({QStringLiteral("put"), QStringLiteral("phone-1@example"), QStringLiteral("20261214"),
           QStringLiteral("取快递")});
    roundOk(a);
    EXPECT_EQ(a.text(kDay), QStringLiteral("开会改到下午"));
    EXPECT_EQ(a.text(QStringLiteral("20261214")), QStringLiteral("取快递"));
    roundOk(a);
    roundOk(b);
    EXPECT_EQ(b.text(QStringLiteral("20261214")), QStringLiteral("取快递"));
    // The phone's event became the day's memo: one event per day.
    EXPECT_EQ(onServer(),
              (QMap<QString, QString>{
                  {QStringLiteral("memo-20261213@tevuna"), QStringLiteral("开会改到下午")},
                  {QStringLiteral("memo-20261214@tevuna"), QStringLiteral("取快递")}}));
}

TEST_P(Sync, TheSameDayEditedInBothFoldersKeepsBothTextsOnBothSides)
{
    a.computer = QStringLiteral("甲的电脑");
    b.computer = QStringLiteral("乙的电脑");
    a.write(kDay, QStringLiteral("共同"));
    roundOk(a);
    roundOk(b);
    a.write(kDay, QStringLiteral("甲改的"));
    b.write(kDay, QStringLiteral("乙改的"));
    roundOk(a);
    const sync::RoundResult result = round(b);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.bothKept, QStringList{kDay});
    roundOk(a);
    for (Side *side : {&a, &b}) {
        EXPECT_TRUE(side->text(kDay).contains(QStringLiteral("甲改的")))
            << side->text(kDay).toStdString();
        EXPECT_TRUE(side->text(kDay).contains(QStringLiteral("乙改的")))
            << side->text(kDay).toStdString();
    }
    EXPECT_EQ(a.text(kDay), b.text(kDay));
    EXPECT_EQ(onServer().size(), 1);
    // The line says where each text was written, on every machine alike: the server's above,
    // the merging computer's below.
    const QString merged = a.text(kDay);
    const qsizetype line = merged.indexOf(
        QStringLiteral("以上是另一台设备 / 手机上的记事，以下是电脑“乙的电脑”上的记事"));
    ASSERT_GE(line, 0) << merged.toStdString();
    EXPECT_LT(merged.indexOf(QStringLiteral("甲改的")), line);
    EXPECT_GT(merged.indexOf(QStringLiteral("乙改的")), line);
}

TEST_P(Sync, AReminderSeenInOneFolderIsNotShownAgainInTheOtherAndTheRoundsSettle)
{
    yearly::YearlyDay day;
    day.name = QStringLiteral("妈妈生日");
    day.lunar = false;
    day.month = 12;
    day.day = 20;
    day.remindDaysBefore = 1;
    ASSERT_TRUE(a.dm->saveYearlyDay(&day));
    const QDate occurrence(2026, 12, 20);
    ASSERT_TRUE(a.dm->markReminderShown(day.id, occurrence));
    roundOk(a);
    roundOk(b);
    std::vector<yearly::YearlyDay> there;
    ASSERT_TRUE(b.dm->loadYearlyDays(&there));
    ASSERT_EQ(there.size(), 1u);
    bool shown = false;
    ASSERT_TRUE(b.dm->reminderShown(there[0].id, occurrence, &shown));
    EXPECT_TRUE(shown);
    ASSERT_TRUE(b.dm->reminderShown(there[0].id, occurrence.addYears(1), &shown));
    EXPECT_FALSE(shown);

    // The next year's, seen on the other side, comes back; then nothing moves any more.
    ASSERT_TRUE(b.dm->markReminderShown(there[0].id, occurrence.addYears(1)));
    roundOk(b);
    roundOk(a);
    ASSERT_TRUE(a.dm->reminderShown(day.id, occurrence.addYears(1), &shown));
    EXPECT_TRUE(shown);
    for (Side *side : {&a, &b}) {
        const sync::RoundResult again = round(*side);
        EXPECT_EQ(again.sent + again.received + again.removed, 0) << again.message.toStdString();
        EXPECT_EQ(again.pending, 0);
    }
}

TEST_P(Sync, ADeleteOnOneSideAndAnEditOnTheOtherKeepsTheEditWhicheverComesFirst)
{
    a.write(kDay, QStringLiteral("旧"));
    a.write(QStringLiteral("20261214"), QStringLiteral("旧二"));
    roundOk(a);
    roundOk(b);
    // The delete goes up first.
    a.write(kDay, QString());
    b.write(kDay, QStringLiteral("新"));
    roundOk(a);
    roundOk(b);
    roundOk(a);
    EXPECT_EQ(a.text(kDay), QStringLiteral("新"));
    // The edit goes up first.
    b.write(QStringLiteral("20261214"), QStringLiteral("新二"));
    a.write(QStringLiteral("20261214"), QString());
    roundOk(b);
    roundOk(a);
    EXPECT_EQ(a.text(QStringLiteral("20261214")), QStringLiteral("新二"));
    // A delete alone goes everywhere.
    a.write(kDay, QString());
    roundOk(a);
    roundOk(b);
    EXPECT_EQ(b.text(kDay), QString());
    EXPECT_EQ(onServer(), (QMap<QString, QString>{
                              {QStringLiteral("memo-20261214@tevuna"), QStringLiteral("新二")}}));
}

TEST_P(Sync, EditsMadeWhileTheServerIsDownWaitAndGoUpWhenItIsBack)
{
    a.write(kDay, QStringLiteral("一"));
    roundOk(a);
    server.kill();
    a.write(kDay, QStringLiteral("二"));
    a.write(QStringLiteral("20261215"), QStringLiteral("三"));
    const sync::RoundResult offline = round(a);
    EXPECT_FALSE(offline.ok);
    EXPECT_EQ(offline.pending, 2);
    EXPECT_EQ(offline.message, QStringLiteral("离线，2 条待同步"));
    // As after a kill of the program: a new connection to the file finds the queue.
    a.dm = std::make_unique<TDM>(a.dm->path());
    ASSERT_TRUE(a.dm->OpenDatabase());
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    roundOk(a);
    roundOk(b);
    EXPECT_EQ(b.text(kDay), QStringLiteral("二"));
    EXPECT_EQ(b.text(QStringLiteral("20261215")), QStringLiteral("三"));
}

TEST_P(Sync, AYearlyDayGoesToTheOtherFolderAndItsRemovalToo)
{
    yearly::YearlyDay day;
    day.name = QStringLiteral("妈妈生日");
    day.lunar = true;
    day.month = 3;
    day.day = 8;
    day.firstYear = 1967;
    ASSERT_TRUE(a.dm->saveYearlyDay(&day));
    roundOk(a);
    roundOk(b);
    std::vector<yearly::YearlyDay> days;
    ASSERT_TRUE(b.dm->loadYearlyDays(&days));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].name, day.name);
    EXPECT_TRUE(days[0].lunar);
    EXPECT_EQ(days[0].month, 3);
    EXPECT_EQ(days[0].day, 8);
    EXPECT_EQ(days[0].firstYear, 1967);
    ASSERT_TRUE(b.dm->deleteYearlyDay(days[0].id));
    roundOk(b);
    roundOk(a);
    ASSERT_TRUE(a.dm->loadYearlyDays(&days));
    EXPECT_TRUE(days.empty());
    EXPECT_TRUE(onServer().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(OnRealServers, Sync,
                         ::testing::Values(test::DavServer::Kind::Radicale,
                                           test::DavServer::Kind::Xandikos),
                         [](const auto &param) {
                             return param.param == test::DavServer::Kind::Radicale
                                        ? std::string("Radicale")
                                        : std::string("Xandikos");
                         });

// A round broken at each of its requests in turn, as servers and networks break: whatever
// happened, the next rounds bring both folders and the server to the same memos, once each.
class SyncThroughFaults : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        proxyPort = test::freePort();
        proxy.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(TEVUNA_SYNC_SUPPORT_DIR "/flaky_proxy.py"),
                     QString::number(proxyPort), QString::number(server.url().port())});
        ASSERT_TRUE(proxy.waitForStarted());
        for (int i = 0; i < 100 && control(QStringLiteral("/__count")).isNull(); ++i)
            QThread::msleep(50);
    }
    void TearDown() override
    {
        proxy.kill();
        proxy.waitForFinished();
    }

    // The proxy's own answer to a control request; null when it does not answer.
    QString control(const QString &path)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(proxyPort));
        if (!socket.waitForConnected(1000))
            return {};
        socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: proxy\r\n\r\n");
        QByteArray answer;
        while (
            !answer.contains("\r\n\r\n") ||
            answer.size() - answer.indexOf("\r\n\r\n") - 4 <
                answer.mid(answer.indexOf("Content-Length: ") + 16).split('\r').first().toInt()) {
            if (!socket.waitForReadyRead(2000))
                return {};
            answer += socket.readAll();
        }
        return QString::fromLatin1(answer.mid(answer.indexOf("\r\n\r\n") + 4));
    }

    sync::Account account() const
    {
        sync::Account through = server.account();
        through.server.setPort(proxyPort);
        return through;
    }
    // The broken round waits a second at most for the slow answer (two seconds late); the
    // others as long as the program does, however loaded the machine.
    sync::RoundResult round(Side &side, const sync::Settings &settings, bool broken = false)
    {
        sync::CalDavClient client(account());
        if (broken)
            client.setTimeout(1000);
        sync::SyncEngine engine(*side.dm, client, settings);
        engine.setComputerName(side.computer);
        return engine.run();
    }

    test::TempHome home;
    test::DavServer server{test::DavServer::Kind::Radicale};
    QProcess proxy;
    int proxyPort = 0;
};

TEST_P(SyncThroughFaults, EveryRequestOfARoundMayFailAndTheNextRoundsLoseAndDoubleNothing)
{
    const QString kind = QString::fromLatin1(GetParam());
    const QString d1 = QStringLiteral("20261201"), d2 = QStringLiteral("20261202"),
                  d3 = QStringLiteral("20261203"), d4 = QStringLiteral("20261204");
    // The first time through without a fault, to count the round's requests.
    int requests = 0;
    for (int at = 0; at <= requests; ++at) {
        SCOPED_TRACE(QStringLiteral("%1 at request %2").arg(kind).arg(at).toStdString());
        Side a, b;
        sync::CalDavClient maker(account());
        std::vector<sync::CalendarInfo> calendars;
        sync::CalendarInfo made;
        ASSERT_TRUE(maker.discover(&calendars) && maker.makeCalendar(QStringLiteral("t"), &made))
            << maker.failure().message.toStdString();
        sync::Settings settings;
        settings.server = account().server;
        settings.user = server.user();
        settings.calendar = made.url;
        ASSERT_TRUE(sync::writeSettings(*a.dm, settings) && sync::writeSettings(*b.dm, settings));
        a.write(d1, QStringLiteral("一"));
        a.write(d2, QStringLiteral("二"));
        a.write(d3, QStringLiteral("三"));
        ASSERT_TRUE(round(a, settings).ok);
        ASSERT_TRUE(round(b, settings).ok);
        b.write(d3, QStringLiteral("三，乙改"));
        ASSERT_TRUE(round(b, settings).ok);
        a.write(d1, QStringLiteral("一，甲改"));
        a.write(d2, QString());
        a.write(d4, QStringLiteral("四"));

        ASSERT_EQ(
            control(
                QStringLiteral("/__fault/%1/%2").arg(at ? kind : QStringLiteral("none")).arg(at)),
            QString());
        const sync::RoundResult broken = round(a, settings, true);
        if (at == 0)
            requests = control(QStringLiteral("/__count")).toInt();
        EXPECT_FALSE(broken.message.isEmpty());
        ASSERT_EQ(control(QStringLiteral("/__fault/none/0")), QString());
        for (Side *side : {&a, &b, &a}) {
            const sync::RoundResult result = round(*side, settings);
            ASSERT_TRUE(result.ok) << result.message.toStdString();
        }
        for (const QString &key : {d1, d2, d3, d4})
            EXPECT_EQ(a.text(key), b.text(key)) << key.toStdString();
        EXPECT_EQ(a.text(d1), QStringLiteral("一，甲改"));
        EXPECT_EQ(a.text(d2), QString());
        EXPECT_EQ(a.text(d3), QStringLiteral("三，乙改"));
        EXPECT_EQ(a.text(d4), QStringLiteral("四"));
        bool ok = false;
        const QStringList events =
            test::phone(settings.calendar.adjusted(QUrl::None), server.user(), server.password(),
                        {QStringLiteral("list")}, &ok)
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(events.size(), 3) << events.join(QLatin1Char('|')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AtEachRequest, SyncThroughFaults,
                         ::testing::Values("500", "401", "412", "drop", "cut", "late500", "slow"));

} // namespace
