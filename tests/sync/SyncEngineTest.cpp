// Two program folders and a phone on one real calendar server: after every case each side's
// memos are compared, and nothing may be lost or doubled.
#include "sync/SyncEngine.h"
#include "SyncServers.h"
#include "notes/MemoDocument.h"
#include "notes/YearlyCalendar.h"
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
    // Each Side owns a temporary folder that is removed with it, so the two installations never
    // share a database file.
    QTemporaryDir folder;
    // Held by pointer so the offline test can drop it and open a fresh connection to the same
    // file, as a restarted program would.
    std::unique_ptr<TDM> dm;
    // Passed to the engine on every round; when a memo keeps both texts, the dividing line names
    // the merging computer by this value.
    QString computer = QStringLiteral("台式机");

    Side()
    {
        // The database is created and then opened in the folder. Failures are recorded as
        // non-fatal, so construction still finishes and the test goes on to fail later.
        const QString path = QDir(folder.path()).filePath(QStringLiteral("UserData.db"));
        EXPECT_TRUE(TDM::CreateDatabase(path, nullptr));
        dm = std::make_unique<TDM>(path);
        EXPECT_TRUE(dm->OpenDatabase());
    }
    // Gives the memo as plain text decoded from the stored document. Phone edits and merges
    // compare this text, not the formatted bytes.
    QString text(const QString &key)
    {
        QByteArray stored;
        EXPECT_TRUE(dm->loadMemoData(key, &stored));
        return memodoc::plainText(stored);
    }
    // Gives the stored bytes unchanged, for tests that need formatting to survive exactly, not
    // only the text.
    QByteArray document(const QString &key)
    {
        QByteArray stored;
        EXPECT_TRUE(dm->loadMemoData(key, &stored));
        return stored;
    }
    // With empty text, an empty byte array is saved instead of an encoded empty document. The
    // tests use this as deleting the day's memo, and later expect its server event to disappear.
    void write(const QString &key, const QString &text)
    {
        QTextDocument document;
        document.setPlainText(text);
        ASSERT_TRUE(
            dm->saveMemoData(key, text.isEmpty() ? QByteArray() : memodoc::encode(document)));
    }
};

// Parameterised by server kind, so every TEST_P below runs once against each real CalDAV server.
// Members are built in declaration order, so the server is constructed from GetParam before either
// Side exists.
class Sync : public ::testing::TestWithParam<test::DavServer::Kind>
{
protected:
    void SetUp() override
    {
        QString error;
        // SetUp starts the server and discovers calendars on the same client that then makes a
        // fresh calendar. It writes identical settings into both folders, so both sides sync
        // against that one calendar.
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
        // Each round builds a new client and engine. Nothing carries over between rounds except
        // the database and the server, so each call stands for a separate program run.
        sync::CalDavClient client(server.account());
        sync::SyncEngine engine(*side.dm, client, settings);
        engine.setComputerName(side.computer);
        return engine.run();
    }
    void roundOk(Side &side)
    {
        // A good round must succeed and also leave nothing pending. A round that succeeds but
        // still queues changes fails here.
        const sync::RoundResult result = round(side);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(result.pending, 0) << result.message.toStdString();
    }
    // The phone's view: UID and text of every event on the server.
    QMap<QString, QString> onServer()
    {
        bool ok = false;
        // The phone helper prints one event per line as UID, a tab, then the text with newlines
        // escaped as \n, which are turned back into real newlines. A UID listed twice counts as a
        // doubled memo and fails.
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
    // The server's stored objects, path and bytes, as the phone reads them.
    QMap<QString, QByteArray> dump()
    {
        bool ok = false;
        // Each dump line is a path, a tab, then the object's bytes in base64. Decoding them lets
        // the phone's objects be compared byte for byte before and after syncing.
        const QString out = test::phone(settings.calendar, server.user(), server.password(),
                                        {QStringLiteral("dump")}, &ok);
        EXPECT_TRUE(ok) << out.toStdString();
        QMap<QString, QByteArray> objects;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            objects.insert(line.section(QLatin1Char('\t'), 0, 0),
                           QByteArray::fromBase64(line.section(QLatin1Char('\t'), 1).toLatin1()));
        return objects;
    }
    QString hrefOf(const QString &name) const
    {
        // Joins the percent-decoded calendar path with a resource name. For calendar path /u/cal/
        // and dentist.ics this gives /u/cal/dentist.ics, the same decoded form that others()
        // builds, so the two can be matched.
        return QUrl::fromPercentEncoding(settings.calendar.path(QUrl::FullyEncoded).toUtf8()) +
               name;
    }
    // Radicale's files of the calendar's objects, by name; nothing for Xandikos, which keeps
    // them in git.
    QMap<QString, QByteArray> storedFiles() const
    {
        QMap<QString, QByteArray> files;
        // Only Radicale's on-disk storage is read. The calendar folder is the last non-empty path
        // segment, so a trailing slash is skipped: /mei/abc/ gives abc.
        if (GetParam() != test::DavServer::Kind::Radicale)
            return files;
        QDir root(server.folder() + QStringLiteral("/storage/collection-root/") + server.user());
        const QString calendar =
            settings.calendar.path().section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        QDir dir(root.filePath(calendar));
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            files.insert(name, file.readAll());
        }
        // An empty result on Radicale means the wrong folder was read, not that the calendar is
        // empty, because the tests that call this have already put objects there.
        EXPECT_FALSE(files.isEmpty()) << dir.path().toStdString();
        return files;
    }
    // Another client's events the folder keeps, by path.
    QMap<QString, QByteArray> others(Side &side)
    {
        // The folder's stored copies of other clients' events, keyed by decoded href. That lets
        // them equal dump()'s map when nothing was changed or lost.
        std::vector<TDM::OtherEvent> events;
        EXPECT_TRUE(side.dm->otherEvents(&events));
        QMap<QString, QByteArray> kept;
        for (const TDM::OtherEvent &event : events)
            kept.insert(QUrl::fromPercentEncoding(event.href.toUtf8()), event.data);
        return kept;
    }
    void phone(const QStringList &command)
    {
        // A failed command is a fatal failure, but it only returns from this helper. The calling
        // test body goes on unless it checks for failures itself.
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

// Day keys are yyyyMMdd strings. This day's memo appears on the server under UID
// memo-20261213@tevuna.
const QString kDay = QStringLiteral("20261213");

TEST_P(Sync, AFormattedMemoReachesTheOtherFolderExactlyAndThePhoneAsText)
{
    // A bold first block and a plain second block. After a round on each side, the other folder
    // must hold identical document bytes, while the phone sees only the plain text with a newline
    // between the blocks.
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
    // A third round on a, after both have synced, must send, receive and remove nothing; otherwise
    // the rounds would never settle.
    EXPECT_EQ(again.sent + again.received + again.removed, 0) << again.message.toStdString();
}

TEST_P(Sync, ThePhonesEditIsTakenAndItsNewEventStaysItsOwn)
{
    // The phone rewrites our memo under its UID and adds an event of its own on the 14th. Only the
    // memo counts as received. The phone's event is reported as an update to other events and
    // never becomes a memo, so the 14th stays empty in both folders while b keeps one other event.
    a.write(kDay, QStringLiteral("开会"));
    roundOk(a);
    phone({QStringLiteral("put"), QStringLiteral("memo-20261213@tevuna"), kDay,
           QStringLiteral("开会改到下午")});
    phone({QStringLiteral("put"), QStringLiteral("phone-1@example"), QStringLiteral("20261214"),
           QStringLiteral("取快递")});
    const sync::RoundResult result = round(a);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.received, 1);
    EXPECT_EQ(result.message,
              QStringLiteral("已同步：上传 0 条，下载 1 条，删除 0 条，其他日程更新 1 条"));
    EXPECT_EQ(a.text(kDay), QStringLiteral("开会改到下午"));
    EXPECT_EQ(a.text(QStringLiteral("20261214")), QString());
    roundOk(a);
    roundOk(b);
    EXPECT_EQ(b.text(QStringLiteral("20261214")), QString());
    EXPECT_EQ(others(b).size(), 1);
    EXPECT_EQ(onServer(),
              (QMap<QString, QString>{
                  {QStringLiteral("memo-20261213@tevuna"), QStringLiteral("开会改到下午")},
                  {QStringLiteral("phone-1@example"), QStringLiteral("取快递")}}));
}

TEST_P(Sync, TheSameDayEditedInBothFoldersKeepsBothTextsOnBothSides)
{
    // Different computer names make the dividing line show which machine merged. Both sides start
    // from a shared text, then each edits it.
    a.computer = QStringLiteral("甲的电脑");
    b.computer = QStringLiteral("乙的电脑");
    a.write(kDay, QStringLiteral("共同"));
    roundOk(a);
    roundOk(b);
    a.write(kDay, QStringLiteral("甲改的"));
    b.write(kDay, QStringLiteral("乙改的"));
    // a uploads first, so b's round meets a server text changed since its base and reports the day
    // in bothKept. a's next round takes the merged memo, so both sides end with one identical text
    // and the server holds one event.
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
    // On the merged memo, a's text, already on the server, sits above the line, and b's text, the
    // merging computer's, sits below. The line names b's computer.
    const qsizetype line = merged.indexOf(
        QStringLiteral("以上是另一台设备 / 手机上的记事，以下是电脑“乙的电脑”上的记事"));
    ASSERT_GE(line, 0) << merged.toStdString();
    EXPECT_LT(merged.indexOf(QStringLiteral("甲改的")), line);
    EXPECT_GT(merged.indexOf(QStringLiteral("乙改的")), line);
}

TEST_P(Sync, AReminderSeenInOneFolderIsNotShownAgainInTheOtherAndTheRoundsSettle)
{
    // A Gregorian yearly day on 20 December, reminded one day before. Its reminder for the 2026
    // occurrence is marked as shown in folder a only.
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
    // The shown mark travels with the yearly day to b for that occurrence only. The next year's
    // occurrence is still unshown there.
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
        // After the marks have crossed both ways, one more round on each side must move nothing
        // and queue nothing.
        const sync::RoundResult again = round(*side);
        EXPECT_EQ(again.sent + again.received + again.removed, 0) << again.message.toStdString();
        EXPECT_EQ(again.pending, 0);
    }
}

TEST_P(Sync, ADeleteOnOneSideAndAnEditOnTheOtherKeepsTheEditWhicheverComesFirst)
{
    // Two days are synced to both sides first. Each is then deleted on one side and edited on the
    // other, with the uploads in opposite orders, and in both orders the edit must survive.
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
    // Without a competing edit, a deletion reaches b and the server, leaving only the 14th's memo
    // on the server.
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
    // With the server killed, the round fails and keeps both changes, the edit of the synced day
    // and the new 15th, as pending. The message names the refused address, using the port the
    // server ran on.
    server.kill();
    a.write(kDay, QStringLiteral("二"));
    a.write(QStringLiteral("20261215"), QStringLiteral("三"));
    const sync::RoundResult offline = round(a);
    EXPECT_FALSE(offline.ok);
    EXPECT_EQ(offline.pending, 2);
    EXPECT_EQ(offline.message,
              QStringLiteral("离线，2 条待同步。无法连接到 127.0.0.1:%1：连接被拒绝。")
                  .arg(server.url().port()));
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
    // A lunar yearly day with a first year. Every field must arrive in folder b unchanged, and a
    // deletion made in b must remove it from a and from the server too.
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

// Another client asking the server for a date window gets an answer, and never the lunar day
// on the Gregorian date of its numbers: a server that does not understand lunar rules gets
// the days themselves, and one that counts them finds the day on its day.
TEST_P(Sync, ALunarYearlyDayIsOnItsDayForAClientAskingForADateWindow)
{
    // A lunar yearly day on the 3rd month, 8th day, plus a leap-month one. Each is queried by a
    // date window through the phone helper.
    yearly::YearlyDay day;
    day.name = QStringLiteral("奶奶生日");
    day.lunar = true;
    day.month = 3;
    day.day = 8;
    ASSERT_TRUE(a.dm->saveYearlyDay(&day));
    // A rule in a leap month is the one that held such a server's queries past its time limit.
    yearly::YearlyDay leap;
    leap.name = QStringLiteral("闰月的日子");
    leap.lunar = true;
    leap.leap = true;
    leap.month = 4;
    leap.day = 8;
    ASSERT_TRUE(a.dm->saveYearlyDay(&leap));
    roundOk(a);
    const QString uid = QStringLiteral("yearly-%1@tevuna").arg(day.id);
    // The first window finds the day only on servers that findsByDates reports as able to. The
    // second window is 8 March 2027, the Gregorian date with the day's own numbers, which must
    // never match.
    const struct {
        const char *from;
        const char *to;
        bool found;
    } windows[] = {{"20270414", "20270415", server.findsByDates()},
                   {"20270308", "20270309", false}};
    for (const auto &window : windows) {
        bool ok = false;
        const QString out = test::phone(
            settings.calendar, server.user(), server.password(),
            {QStringLiteral("range"), QLatin1StringView(window.from), QLatin1StringView(window.to)},
            &ok);
        ASSERT_TRUE(ok) << out.toStdString();
        EXPECT_EQ(out.split(QLatin1Char('\n')).contains(uid), window.found) << window.from;
    }
}

// The lunar rule goes only to a calendar that names the Chinese calendar scale; any other gets
// the days themselves, the rule beside them.
TEST(SyncScales, TheLunarRuleGoesOnlyToACalendarThatNamesTheChineseScale)
{
    // Three scale claims: none, Gregorian only, and Gregorian with Chinese. Each case runs on its
    // own fresh SabreBasic server and home, so the cases cannot see each other's calendars.
    const struct {
        const char *claimed;
        bool rule;
    } cases[] = {{"", false}, {"GREGORIAN", false}, {"GREGORIAN,CHINESE", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.claimed);
        test::TempHome home;
        test::DavServer server(test::DavServer::Kind::SabreBasic);
        server.claimScales(QString::fromLatin1(c.claimed));
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        sync::CalDavClient client(server.account());
        std::vector<sync::CalendarInfo> calendars;
        ASSERT_TRUE(client.discover(&calendars)) << client.failure().message.toStdString();
        sync::CalendarInfo made;
        ASSERT_TRUE(client.makeCalendar(QStringLiteral("Tevuna记事"), &made))
            << client.failure().message.toStdString();
        sync::Settings settings;
        settings.server = server.url();
        settings.user = server.user();
        settings.calendar = made.url;
        settings.calendarName = made.name;
        Side side;
        ASSERT_TRUE(sync::writeSettings(*side.dm, settings));
        yearly::YearlyDay day;
        day.name = QStringLiteral("奶奶生日");
        day.lunar = true;
        day.month = 3;
        day.day = 8;
        ASSERT_TRUE(side.dm->saveYearlyDay(&day));
        sync::SyncEngine engine(*side.dm, client, settings);
        const sync::RoundResult result = engine.run();
        ASSERT_TRUE(result.ok) << result.message.toStdString();

        bool ok = false;
        const QString out = test::phone(settings.calendar, server.user(), server.password(),
                                        {QStringLiteral("dump")}, &ok);
        ASSERT_TRUE(ok) << out.toStdString();
        // The calendar holds exactly one object, so the text after the first tab is its base64
        // followed by the line break, which trimmed() removes.
        const QByteArray stored =
            QByteArray::fromBase64(out.section(QLatin1Char('\t'), 1, 1).trimmed().toLatin1());
        EXPECT_EQ(stored.contains("\nRRULE:RSCALE=CHINESE"), c.rule) << stored.constData();
        EXPECT_EQ(stored.contains("RDATE"), !c.rule) << stored.constData();
        // With the Chinese scale named, the object carries the lunar RRULE and no RDATE. Otherwise
        // it carries RDATE occurrences plus the X-TEVUNA-RRULE property, which is demanded only in
        // that case.
        EXPECT_TRUE(stored.contains("X-TEVUNA-RRULE") || c.rule) << stored.constData();
    }
}

// What a phone keeps in the same calendar besides our memos, as it wrote it.
struct PhoneObject {
    // The href's last segment, which can differ from the UID. The squatter objects rely on this to
    // sit at our memo's names under foreign UIDs.
    QString name; // the resource's name in the calendar
    QString uid;
    QStringList lines;
};

QByteArray icsOf(const PhoneObject &object)
{
    // The object is wrapped in VCALENDAR with a phone's PRODID and CRLF line ends, including a
    // final CRLF after END:VCALENDAR.
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Phone//Calendar 7.1//ZH")};
    lines += object.lines;
    lines << QStringLiteral("END:VCALENDAR");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

std::vector<PhoneObject> phoneObjects(const QString &yearlyName)
{
    // Each prepend goes to the front, so they run in reverse: the event starts BEGIN:VEVENT, then
    // UID, then DTSTAMP, then the given body, and closes with END:VEVENT.
    const auto event = [](const QString &uid, QStringList body) {
        body.prepend(QStringLiteral("DTSTAMP:20261201T080000Z"));
        body.prepend(QStringLiteral("UID:") + uid);
        body.prepend(QStringLiteral("BEGIN:VEVENT"));
        body << QStringLiteral("END:VEVENT");
        return body;
    };
    // Phone objects with features a memo lacks: a time zone with an alarm, a weekly rule with an
    // exception, a multi-day all-day event, attendees, a to-do, a yearly event, and two squatters
    // at the names our 20th's memo and the yearly day would take.
    return {
        {QStringLiteral("dentist.ics"), QStringLiteral("dentist@phone"),
         QStringList{QStringLiteral("BEGIN:VTIMEZONE"), QStringLiteral("TZID:Asia/Shanghai"),
                     QStringLiteral("BEGIN:STANDARD"), QStringLiteral("DTSTART:19700101T000000"),
                     QStringLiteral("TZOFFSETFROM:+0800"), QStringLiteral("TZOFFSETTO:+0800"),
                     QStringLiteral("TZNAME:CST"), QStringLiteral("END:STANDARD"),
                     QStringLiteral("END:VTIMEZONE")} +
             event(QStringLiteral("dentist@phone"),
                   {QStringLiteral("DTSTART;TZID=Asia/Shanghai:20261220T100000"),
                    QStringLiteral("DTEND;TZID=Asia/Shanghai:20261220T110000"),
                    QStringLiteral("SUMMARY:看牙医"), QStringLiteral("LOCATION:人民医院口腔科"),
                    QStringLiteral("DESCRIPTION:带医保卡"), QStringLiteral("BEGIN:VALARM"),
                    QStringLiteral("ACTION:DISPLAY"), QStringLiteral("DESCRIPTION:看牙医"),
                    QStringLiteral("TRIGGER:-PT30M"), QStringLiteral("END:VALARM")})},
        {QStringLiteral("weekly.ics"), QStringLiteral("weekly@phone"),
         event(QStringLiteral("weekly@phone"),
               {QStringLiteral("DTSTART:20261201T013000Z"),
                QStringLiteral("DTEND:20261201T023000Z"), QStringLiteral("SUMMARY:周会"),
                QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=TU"),
                QStringLiteral("EXDATE:20261215T013000Z")})},
        {QStringLiteral("trip.ics"), QStringLiteral("trip@phone"),
         event(QStringLiteral("trip@phone"),
               {QStringLiteral("DTSTART;VALUE=DATE:20261224"),
                QStringLiteral("DTEND;VALUE=DATE:20261228"), QStringLiteral("SUMMARY:去杭州")})},
        {QStringLiteral("meeting.ics"), QStringLiteral("meeting@phone"),
         event(
             QStringLiteral("meeting@phone"),
             {QStringLiteral("DTSTART:20261221T060000Z"), QStringLiteral("DTEND:20261221T070000Z"),
              QStringLiteral("SUMMARY:项目评审"),
              QStringLiteral("ORGANIZER;CN=王经理:mailto:wang@example.com"),
              QStringLiteral("ATTENDEE;CN=李雷;PARTSTAT=ACCEPTED:mailto:li@example.com"),
              QStringLiteral("ATTENDEE;CN=韩梅梅;PARTSTAT=NEEDS-ACTION:mailto:han@example.com")})},
        {QStringLiteral("todo.ics"),
         QStringLiteral("todo@phone"),
         {QStringLiteral("BEGIN:VTODO"), QStringLiteral("UID:todo@phone"),
          QStringLiteral("DTSTAMP:20261201T080000Z"), QStringLiteral("DUE;VALUE=DATE:20261222"),
          QStringLiteral("SUMMARY:交房租"), QStringLiteral("END:VTODO")}},
        // Repeating every year like our yearly days, but the phone's.
        {QStringLiteral("birthday.ics"), QStringLiteral("birthday@phone"),
         event(QStringLiteral("birthday@phone"),
               {QStringLiteral("DTSTART;VALUE=DATE:19900305"), QStringLiteral("SUMMARY:小明生日"),
                QStringLiteral("RRULE:FREQ=YEARLY")})},
        // At the places our memo of the 20th and our yearly day would take.
        {QStringLiteral("memo-20261220-tevuna.ics"), QStringLiteral("squatter-1@phone"),
         event(QStringLiteral("squatter-1@phone"),
               {QStringLiteral("DTSTART;VALUE=DATE:20261220"), QStringLiteral("SUMMARY:占位一")})},
        {yearlyName, QStringLiteral("squatter-2@phone"),
         event(QStringLiteral("squatter-2@phone"),
               {QStringLiteral("DTSTART;VALUE=DATE:20261226"), QStringLiteral("SUMMARY:占位二")})},
    };
}

TEST_P(Sync, ThePhonesOwnEventsStayAsTheyAreWhileOurMemosAndYearlyDaysSyncBothWays)
{
    yearly::YearlyDay day;
    day.name = QStringLiteral("妈妈生日");
    day.lunar = true;
    day.month = 3;
    day.day = 8;
    ASSERT_TRUE(a.dm->saveYearlyDay(&day));
    const QString yearlyUid = QStringLiteral("yearly-%1@tevuna").arg(day.id);
    std::vector<PhoneObject> objects =
        phoneObjects(QStringLiteral("yearly-%1-tevuna.ics").arg(day.id));
    // Servers that keep only events get no VTODO, so the count of objects before syncing still
    // matches what was put.
    if (server.eventsOnly())
        std::erase_if(objects, [](const PhoneObject &object) {
            return object.lines.contains(QStringLiteral("BEGIN:VTODO"));
        });
    for (const PhoneObject &object : objects) {
        // Each object is written to a file under the test home and uploaded raw by the phone, so
        // its bytes on the server are exactly the phone's.
        home.writeFile(object.name, icsOf(object));
        phone({QStringLiteral("putraw"), object.name, home.path(object.name)});
    }
    const QMap<QString, QByteArray> before = dump();
    ASSERT_EQ(before.size(), qsizetype(objects.size()));
    const QMap<QString, QByteArray> filesBefore = storedFiles();

    a.write(QStringLiteral("20261219"), QStringLiteral("买牙刷"));
    a.write(QStringLiteral("20261220"), QStringLiteral("看牙医前别吃饭"));
    // The first round sends three objects: the two memos and the yearly day. It receives nothing,
    // because none of the phone's objects, the squatters included, is taken as ours.
    const sync::RoundResult first = round(a);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(first.received, 0) << first.message.toStdString();
    EXPECT_EQ(first.sent, 3) << first.message.toStdString();
    for (int i = 1; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Odd rounds run on b and even rounds on a, for nine rounds. The phone edits before round
        // 3 (b), and the change must reach both by round 5. a edits locally before its own round
        // 6.
        Side &side = i % 2 ? b : a;
        if (i == 3) {
            // Edited on the phone: both arrive here.
            phone({QStringLiteral("put"), QStringLiteral("memo-20261219@tevuna"),
                   QStringLiteral("20261219"), QStringLiteral("买牙刷和牙膏")});
            phone({QStringLiteral("rename"), yearlyUid, QStringLiteral("母亲生日")});
        }
        if (i == 6) {
            a.write(QStringLiteral("20261220"), QStringLiteral("看牙医前别吃饭，早点出门"));
            std::vector<yearly::YearlyDay> days;
            ASSERT_TRUE(a.dm->loadYearlyDays(&days));
            ASSERT_EQ(days.size(), 1u);
            days[0].name = QStringLiteral("妈妈的生日");
            ASSERT_TRUE(a.dm->saveYearlyDay(&days[0]));
        }
        roundOk(side);
        if (i == 5) {
            for (Side *s : {&a, &b}) {
                EXPECT_EQ(s->text(QStringLiteral("20261219")), QStringLiteral("买牙刷和牙膏"));
                std::vector<yearly::YearlyDay> days;
                ASSERT_TRUE(s->dm->loadYearlyDays(&days));
                ASSERT_EQ(days.size(), 1u);
                EXPECT_EQ(days[0].name, QStringLiteral("母亲生日"));
            }
        }
    }
    // Edited here: arrived at the phone and the other folder.
    const QMap<QString, QString> events = onServer();
    EXPECT_EQ(events.value(QStringLiteral("memo-20261220@tevuna")),
              QStringLiteral("看牙医前别吃饭，早点出门"));
    EXPECT_EQ(b.text(QStringLiteral("20261220")), QStringLiteral("看牙医前别吃饭，早点出门"));
    std::vector<yearly::YearlyDay> days;
    ASSERT_TRUE(b.dm->loadYearlyDays(&days));
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].name, QStringLiteral("妈妈的生日"));

    // The phone's objects, byte for byte, and nothing else of the phone's in the memos.
    const QMap<QString, QByteArray> after = dump();
    // Exactly three objects were added, and every object the phone had is unchanged byte for byte
    // on the server and, for Radicale, on disk. The trip on the 24th never became a memo.
    EXPECT_EQ(after.size(), before.size() + 3);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    const QMap<QString, QByteArray> filesAfter = storedFiles();
    for (auto it = filesBefore.cbegin(); it != filesBefore.cend(); ++it)
        EXPECT_EQ(filesAfter.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(a.text(QStringLiteral("20261220")), QStringLiteral("看牙医前别吃饭，早点出门"));
    EXPECT_EQ(a.text(QStringLiteral("20261224")), QString());
    for (Side *side : {&a, &b})
        EXPECT_EQ(others(*side), before);

    // Deleted on the phone: gone here too, the rest stays.
    phone({QStringLiteral("delete"), QStringLiteral("dentist@phone")});
    roundOk(a);
    QMap<QString, QByteArray> left = before;
    ASSERT_EQ(left.remove(hrefOf(QStringLiteral("dentist.ics"))), 1);
    EXPECT_EQ(others(a), left);
    EXPECT_EQ(dump().size(), before.size() - 1 + 3);
}

TEST_P(Sync, AnotherClientsEventInTheNameOfOurMemoIsNeitherRemovedNorWrittenOver)
{
    a.write(kDay, QStringLiteral("一"));
    roundOk(a);
    roundOk(b);
    // The phone replaces our memo by an event of its own under the same name.
    const QString name = QStringLiteral("memo-20261213-tevuna.ics");
    // Our memo's event is deleted and the phone puts its own event at the memo's resource name.
    // That event becomes the only object, and it belongs to the phone.
    const PhoneObject theirs{name,
                             QStringLiteral("lunch@phone"),
                             {QStringLiteral("BEGIN:VEVENT"), QStringLiteral("UID:lunch@phone"),
                              QStringLiteral("DTSTAMP:20261201T080000Z"),
                              QStringLiteral("DTSTART:20261213T040000Z"),
                              QStringLiteral("SUMMARY:午饭"), QStringLiteral("END:VEVENT")}};
    phone({QStringLiteral("delete"), QStringLiteral("memo-20261213@tevuna")});
    home.writeFile(name, icsOf(theirs));
    phone({QStringLiteral("putraw"), name, home.path(name)});
    const QMap<QString, QByteArray> before = dump();
    ASSERT_EQ(before.size(), 1);
    // Emptied in one folder, edited in the other: neither touches the phone's event.
    a.write(kDay, QString());
    b.write(kDay, QStringLiteral("二"));
    roundOk(b);
    roundOk(a);
    roundOk(b);
    const QMap<QString, QByteArray> after = dump();
    EXPECT_EQ(after.value(hrefOf(name)), before.value(hrefOf(name)));
    EXPECT_EQ(after.size(), 2);
    EXPECT_EQ(a.text(kDay), QStringLiteral("二"));
    EXPECT_EQ(b.text(kDay), QStringLiteral("二"));
    EXPECT_EQ(others(a), before);
    EXPECT_EQ(others(b), before);
}

// Each instance is named after its server kind, so a failure names the server it ran on.
INSTANTIATE_TEST_SUITE_P(OnRealServers, Sync, ::testing::ValuesIn(test::realServers()),
                         [](const auto &param) { return test::kindName(param.param); });

// One folder synced with a calendar of the fake server, whose mode (the calendar's first path
// segment) says how it misbehaves.
struct OnFakeServer {
    test::TempHome home;
    // The fake server answers every mode; the mode is chosen per test by the calendar path, not by
    // the server.
    test::DavServer fake{test::DavServer::Kind::Fake};
    Side side;
    sync::Settings settings;

    bool start(const QString &mode, QString *error)
    {
        if (!fake.start(error))
            return false;
        settings.server = fake.url();
        settings.calendar = fake.url().resolved(QUrl(mode + QStringLiteral("/cal/")));
        return sync::writeSettings(*side.dm, settings, error);
    }
    sync::RoundResult round()
    {
        // Only the server address is given; the three other account fields are left empty.
        sync::CalDavClient client(sync::Account{settings.server, {}, {}, {}});
        return sync::SyncEngine(*side.dm, client, settings).run();
    }
};

TEST(SyncRefused, ChangesTheServerKeepsRefusingAreNotSyncedAndSaySo)
{
    OnFakeServer on;
    QString error;
    // In this mode every write is refused as a failed precondition, so the memo and the yearly day
    // both stay unsent and pending. Two rounds give the same result and the same message.
    ASSERT_TRUE(on.start(QStringLiteral("never-matches"), &error)) << error.toStdString();
    Side &side = on.side;
    side.write(kDay, QStringLiteral("永远传不上去"));
    yearly::YearlyDay day;
    day.name = QStringLiteral("妈妈生日");
    day.month = 3;
    day.day = 8;
    ASSERT_TRUE(side.dm->saveYearlyDay(&day));
    for (int round = 0; round < 2; ++round) {
        const sync::RoundResult result = on.round();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.unsent, 2);
        EXPECT_EQ(result.pending, 2);
        EXPECT_EQ(result.failure.kind, sync::Failure::Kind::Precondition);
        EXPECT_EQ(
            result.message,
            QStringLiteral("出错：还有 2 条没能上传：服务器“127.0.0.1”上的这条记事已在别处改过。"));
    }
}

// A server that lists hrefs outside the calendar (another collection, its principal, another
// host, dot segments, encoded dot segments) gets nothing: none of them is fetched, kept or
// written to, even after every day they named was edited here.
TEST(SyncHostile, NothingOutsideTheCalendarIsReadKeptOrWritten)
{
    OnFakeServer on;
    QString error;
    ASSERT_TRUE(on.start(QStringLiteral("hostile"), &error)) << error.toStdString();
    Side &side = on.side;
    const auto round = [&] { return on.round(); };
    // The first round must take only the day whose href lies inside the calendar. The five other
    // listed days stay empty, and no listed object is kept as another client's event.
    const sync::RoundResult first = round();
    EXPECT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(side.text(QStringLiteral("20261201")), QStringLiteral("好的"));
    const QStringList outside{QStringLiteral("20261202"), QStringLiteral("20261203"),
                              QStringLiteral("20261204"), QStringLiteral("20261205"),
                              QStringLiteral("20261206")};
    for (const QString &day : outside)
        EXPECT_EQ(side.text(day), QString()) << day.toStdString();
    std::vector<TDM::OtherEvent> others;
    ASSERT_TRUE(side.dm->otherEvents(&others));
    for (const TDM::OtherEvent &other : others)
        ADD_FAILURE() << "kept: " << other.href.toStdString();

    // Editing every day the hostile listing named, then uploading, must write all six into the
    // calendar itself and never to the hrefs the server offered.
    for (const QString &day : outside)
        side.write(day, QStringLiteral("本地") + day);
    side.write(QStringLiteral("20261201"), QStringLiteral("好的，改过"));
    const sync::RoundResult second = round();
    EXPECT_TRUE(second.ok) << second.message.toStdString();
    EXPECT_EQ(second.sent, 6) << second.message.toStdString();

    QFile log(on.fake.folder() + QStringLiteral("/requests.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each log line holds three space-separated fields, with the host second and the path third.
    // Every path must sit under /hostile/cal/ with no .. and no %2e in either case.
    const QStringList requests =
        QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_FALSE(requests.isEmpty());
    for (const QString &request : requests) {
        const QStringList parts = request.split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 3) << request.toStdString();
        EXPECT_EQ(parts[1], QStringLiteral("127.0.0.1")) << request.toStdString();
        EXPECT_TRUE(parts[2].startsWith(QStringLiteral("/hostile/cal/")) &&
                    !parts[2].contains(QStringLiteral("..")) &&
                    !parts[2].contains(QStringLiteral("%2e"), Qt::CaseInsensitive))
            << request.toStdString();
    }
}

// A server that keeps another text than it was given, with an ETag and without: the text
// written here stays beside the server's, the user is told, and later rounds add nothing.
TEST(SyncRewritten, WhatTheServerChangedOnWritingKeepsBothTexts)
{
    // Both modes run with a fresh fake server and folder. The first round reports the day as
    // bothKept, and the memo then holds the local text and the server's changed one.
    for (const char *mode : {"rewrite", "rewrite-etag"}) {
        SCOPED_TRACE(mode);
        OnFakeServer on;
        QString error;
        ASSERT_TRUE(on.start(QString::fromLatin1(mode), &error)) << error.toStdString();
        Side &side = on.side;
        const auto round = [&] { return on.round(); };
        side.write(kDay, QStringLiteral("本地后来编辑"));
        const sync::RoundResult first = round();
        EXPECT_TRUE(first.ok) << first.message.toStdString();
        EXPECT_EQ(first.bothKept, QStringList{kDay}) << first.message.toStdString();
        const QString kept = side.text(kDay);
        EXPECT_TRUE(kept.contains(QStringLiteral("本地后来编辑"))) << kept.toStdString();
        EXPECT_TRUE(kept.contains(QStringLiteral("服务器改过"))) << kept.toStdString();
        // Two more rounds must leave the merged memo unchanged; merging again each time would keep
        // growing it.
        for (int i = 0; i < 2; ++i) {
            const sync::RoundResult later = round();
            EXPECT_TRUE(later.ok) << later.message.toStdString();
            EXPECT_EQ(side.text(kDay), kept);
        }
    }
}

// A round broken at each of its requests in turn, as servers and networks break: whatever
// happened, the next rounds bring both folders and the server to the same memos, once each.
class SyncThroughFaults : public ::testing::TestWithParam<const char *>
{
protected:
    // The server is reached only through the flaky proxy started here. SetUp waits for its
    // /__count control path to answer, up to 100 tries of 50 ms each.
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
        // Sends a raw HTTP GET and reads until the header end has arrived and the body has reached
        // the Content-Length. It returns only the body. "HTTP/1.1 200 OK\r\nContent-Length:
        // 2\r\n\r\n12" gives "12".
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(proxyPort));
        // Null, not empty, when the proxy cannot be reached or stays silent for two seconds, so
        // callers can tell no answer apart from an empty acknowledgement.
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
        // The server's own account with the port swapped for the proxy's, so every request of the
        // client under test passes through the proxy.
        sync::Account through = server.account();
        through.server.setPort(proxyPort);
        return through;
    }
    // The broken round waits a second at most for the slow answer (two seconds late); the
    // others as long as the program does, however loaded the machine.
    sync::RoundResult round(Side &side, const sync::Settings &settings, bool broken = false)
    {
        sync::CalDavClient client(account());
        // Only the faulted round is shortened to one second. Per the comment above, the slow fault
        // answers two seconds late, so that round times out.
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
    // The bound is read on every pass, and the at == 0 pass sets it. That pass runs fault-free and
    // counts the round's requests, and each later pass faults request number at, once per request.
    for (int at = 0; at <= requests; ++at) {
        SCOPED_TRACE(QStringLiteral("%1 at request %2").arg(kind).arg(at).toStdString());
        // Every pass starts with new folders and a new calendar. Before the faulted round, a has
        // edited d1, deleted d2 and added d4, while b's edit of d3 is already on the server.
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

        // The proxy acknowledges a new fault setting with an empty body. Pass 0 sets none, and
        // later passes set this kind at request at.
        ASSERT_EQ(
            control(
                QStringLiteral("/__fault/%1/%2").arg(at ? kind : QStringLiteral("none")).arg(at)),
            QString());
        const sync::RoundResult broken = round(a, settings, true);
        if (at == 0)
            requests = control(QStringLiteral("/__count")).toInt();
        EXPECT_FALSE(broken.message.isEmpty());
        // The fault is cleared before the three recovery rounds: a, then b, then a again. All
        // three must succeed.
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
        // Three events must remain on the server: d1, d3 and d4, each once, with d2 gone. A
        // doubled or resurrected memo changes this count.
        EXPECT_EQ(events.size(), 3) << events.join(QLatin1Char('|')).toStdString();
    }
}

// Seven fault kinds, each run at every request of the round.
INSTANTIATE_TEST_SUITE_P(AtEachRequest, SyncThroughFaults,
                         ::testing::Values("500", "401", "412", "drop", "cut", "late500", "slow"));

} // namespace
