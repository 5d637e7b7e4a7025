// Two program folders and a phone on one real calendar server: after every case each side's
// memos are compared, and nothing may be lost or doubled.
#include "sync/SyncEngine.h"
#include "SyncServers.h"
#include "notes/MemoDocument.h"
#include "notes/uDM.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// One installation: its own notes database, its own connection to the server.
struct Side {
    QTemporaryDir folder;
    std::unique_ptr<TDM> dm;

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
                         [](const auto &info) {
                             return info.param == test::DavServer::Kind::Radicale
                                        ? std::string("Radicale")
                                        : std::string("Xandikos");
                         });

} // namespace
