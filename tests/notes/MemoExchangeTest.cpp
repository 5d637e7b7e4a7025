// Memos out to an iCalendar file or a folder of Markdown files and back in, search over
// every memo's text, and the daily copies of the notes with their restore.
#include "notes/MemoExchange.h"
#include "NotesFixture.h"
#include "base/DateText.h"
#include "base/ICalendar.h"
#include "notes/MemoDocument.h"
#include "notes/MemoSearch.h"
#include "notes/NotesBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <ctime>

using namespace tevuna;

namespace tevuna::exchange {
// Equality by date and text only, so EXPECT_EQ can compare whole vectors of memos in order; it
// sits in the exchange namespace so that gtest finds it by argument-dependent lookup.
bool operator==(const DatedText &a, const DatedText &b)
{
    return a.date == b.date && a.text == b.text;
}
// Lets gtest print a failing memo as its ISO date and its text instead of raw bytes.
void PrintTo(const DatedText &memo, std::ostream *out)
{
    *out << memo.date.toString(Qt::ISODate).toStdString() << ' ' << memo.text.toStdString();
}
} // namespace tevuna::exchange

namespace {

// Texts other programs choke on: iCalendar's special characters, line breaks, characters
// outside the basic plane and lines far longer than the 75 octets of a folded line.
const std::vector<exchange::DatedText> &awkwardMemos()
{
    // Built once on first call and shared by every test. The dates are out of order on purpose, so
    // any check that expects date order has to sort first. The fourth text runs well past 75
    // octets and ends in a character outside the basic plane, so a fold must land among multi-byte
    // characters.
    static const std::vector<exchange::DatedText> memos = {
        {QDate(2026, 12, 12), QStringLiteral("买菜, 鸡蛋; 牛奶\\豆腐")},
        {QDate(2026, 12, 13), QStringLiteral("第一行\n\n第三行\t缩进\n")},
        {QDate(2026, 1, 1), QStringLiteral("元旦 😀🎉 表情")},
        {QDate(1999, 12, 31), QString(40, QChar(0x4E2D)) + QStringLiteral("ab") +
                                  QString(30, QLatin1Char('x')) + QStringLiteral("😀末")},
        {QDate(2100, 12, 31), QStringLiteral("  leading blanks and trailing  ")},
    };
    return memos;
}

// Every helper goes through the fixture's dm, so the tests check what the database really holds
// and not what a document in memory shows.
class MemoExchange : public test::NotesFixture
{
protected:
    // Saving an empty text is how later tests empty a day. An ASSERT inside this void helper ends
    // only the helper, not the calling test.
    void store(const QDate &date, const QString &text)
    {
        QTextDocument document;
        document.setPlainText(text);
        ASSERT_TRUE(dm.saveMemoData(dateKey(date), memodoc::encode(document)));
    }
    // Uses EXPECT because ASSERT cannot sit in a function that returns a value. It also runs for
    // days that were never saved, such as the 13th in the length test, so those checks need
    // loading to succeed there and give empty text.
    QString textOf(const QDate &date)
    {
        QByteArray bytes;
        EXPECT_TRUE(dm.loadMemoData(dateKey(date), &bytes));
        return memodoc::plainText(bytes);
    }
    // Reads back every memo that has text. On failure the reader's error message goes into the
    // test output.
    std::vector<exchange::DatedText> all()
    {
        std::vector<exchange::DatedText> memos;
        QString error;
        EXPECT_TRUE(exchange::readMemos(dm, &memos, &error)) << error.toStdString();
        return memos;
    }
    void storeAwkward()
    {
        for (const auto &memo : awkwardMemos())
            store(memo.date, memo.text);
    }
};

// The export stamp is fixed, so the DTSTAMP line can be checked exactly: 2026-12-12 08:00 UTC
// becomes 20261212T080000Z.
TEST_F(MemoExchange, TheCalendarFileIsFoldedEscapedAndReadsBackAsTheMemos)
{
    storeAwkward();
    const QByteArray file =
        exchange::calendarFile(all(), QDateTime(QDate(2026, 12, 12), QTime(8, 0), Qt::UTC));
    // Splitting on LF leaves each line with its CR, hence the limit of 76. The piece after the
    // last CRLF is empty and passes trivially.
    for (const QByteArray &line : file.split('\n')) {
        EXPECT_LE(line.size(), 76) << line.toStdString(); // 75 octets and the CR
        // A fold never splits a character: every line is valid UTF-8 on its own.
        EXPECT_EQ(QString::fromUtf8(line).toUtf8(), line);
    }
    EXPECT_TRUE(file.endsWith("END:VCALENDAR\r\n"));
    EXPECT_TRUE(file.contains("DTSTAMP:20261212T080000Z"));
    // The one-line memo becomes the SUMMARY, with comma, semicolon and backslash each escaped by a
    // backslash.
    EXPECT_TRUE(file.contains("SUMMARY:买菜\\, 鸡蛋\\; 牛奶\\\\豆腐"));
    // The whole text goes into DESCRIPTION: line breaks, including the trailing one, are written
    // as \n, while the tab stays literal.
    EXPECT_TRUE(file.contains("DESCRIPTION:第一行\\n\\n第三行\t缩进\\n"));

    const ical::Calendar calendar = ical::parse(file);
    ASSERT_TRUE(calendar.ok);
    ASSERT_EQ(calendar.events.size(), awkwardMemos().size());
    std::vector<exchange::DatedText> back;
    QSet<QString> uids;
    for (const ical::Event &event : calendar.events) {
        // Each memo is a whole-day event, ending one day after it starts.
        EXPECT_EQ(event.end, event.start.addDays(1));
        back.push_back({event.start, event.description});
        uids.insert(event.uid);
    }
    // The export writes the memos in date order. The expected list is sorted the same way, because
    // the vector comparison also checks order.
    std::vector<exchange::DatedText> expected = awkwardMemos();
    std::sort(expected.begin(), expected.end(),
              [](const auto &a, const auto &b) { return a.date < b.date; });
    EXPECT_EQ(back, expected);
    // A set of UIDs the same size as the memo list means no two memos share an event.
    EXPECT_EQ(uids.size(), qsizetype(expected.size()));
    // The UID belongs to the date: a second export names the same events.
    EXPECT_TRUE(file.contains("UID:memo-20261212@tevuna\r\n"));
}

// A memo made of a picture alone is added, yet the reader returns only the five texts. Exporting
// must therefore write five, and importing must create five.
TEST_F(MemoExchange, EveryTextComesBackThroughBothFormsIntoAnEmptyFolder)
{
    storeAwkward();
    QTextDocument picture;
    QTextCursor(&picture).insertImage(QImage(4, 4, QImage::Format_RGB32));
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20260301"), memodoc::encode(picture)));
    const auto before = all();
    ASSERT_EQ(before.size(), awkwardMemos().size()); // a picture alone has no text to carry

    // Each form is tried in turn: an .ics file, and a folder whose name contains a space.
    for (const QString &target :
         {home.path(QStringLiteral("out/notes.ics")), home.path(QStringLiteral("out/md folder"))}) {
        QDir().mkpath(home.path(QStringLiteral("out")));
        const exchange::Outcome out =
            exchange::exportMemos(dm, target, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(out.ok) << out.message.toStdString();
        EXPECT_EQ(out.written, int(before.size()));

        // A second TempHome gives a fresh Data folder. The empty database is created and opened
        // while it exists, and importing into it must give back exactly the memos read before the
        // export.
        test::TempHome other;
        QDir().mkpath(other.path(QStringLiteral("Data")));
        ASSERT_TRUE(TDM::CreateDatabase(TDM::databasePath(), nullptr));
        TDM empty;
        ASSERT_TRUE(empty.OpenDatabase());
        const exchange::Outcome in = exchange::importMemos(empty, target);
        ASSERT_TRUE(in.ok) << in.message.toStdString();
        EXPECT_EQ(in.created, int(before.size())) << in.message.toStdString();
        std::vector<exchange::DatedText> after;
        QString error;
        ASSERT_TRUE(exchange::readMemos(empty, &after, &error));
        EXPECT_EQ(after, before) << target.toStdString();
    }
    // The Markdown file holds the memo text as it is, unescaped and with no BOM, plus one ending
    // line break. Its size is the UTF-8 length of that text.
    EXPECT_EQ(QFile(home.path(QStringLiteral("out/md folder/2026-12-12.md"))).size(),
              QStringLiteral("买菜, 鸡蛋; 牛奶\\豆腐\n").toUtf8().size());
}

// The inbox: the 12th gets new text with CRLF, the 13th gets a line its memo already has, the 14th
// is new text behind a UTF-8 BOM, the 15th is new text in another encoding, and two files have no
// usable date. Expected counts: created 2 (14th, 15th), appended 1 (12th), present 1 (13th),
// skipped 2. The message counts created plus appended as 3 days.
TEST_F(MemoExchange, AnImportAddsToAMemoItFindsAndNeverReplacesIt)
{
    QTextDocument mine;
    QTextCursor cursor(&mine);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("我的记事"), bold);
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20261212"), memodoc::encode(mine)));
    store(QDate(2026, 12, 13), QStringLiteral("已有\n同样的内容"));
    home.writeFile(QStringLiteral("in/2026-12-12.md"), "导入的内容\r\n");
    home.writeFile(QStringLiteral("in/2026-12-13.md"), "同样的内容\n");
    home.writeFile(QStringLiteral("in/2026-12-14.md"), "\xef\xbb\xbf新的一天");
    home.writeFile(QStringLiteral("in/2026-12-15.md"), "\xbf\xaa\xbb\xe1"); // GBK: 开会
    home.writeFile(QStringLiteral("in/notes.md"), "no date in the name");
    home.writeFile(QStringLiteral("in/2026-02-30.md"), "no such day");

    exchange::Outcome in = exchange::importMemos(dm, home.path(QStringLiteral("in")));
    ASSERT_TRUE(in.ok) << in.message.toStdString();
    // The imported text follows the existing memo after a single line break, and the CRLF of the
    // file is gone.
    EXPECT_EQ(textOf(QDate(2026, 12, 12)), QStringLiteral("我的记事\n导入的内容"));
    EXPECT_EQ(textOf(QDate(2026, 12, 13)), QStringLiteral("已有\n同样的内容"));
    EXPECT_EQ(textOf(QDate(2026, 12, 14)), QStringLiteral("新的一天"));
    EXPECT_EQ(textOf(QDate(2026, 12, 15)), QStringLiteral("开会"));
    EXPECT_EQ(in.created, 2);
    EXPECT_EQ(in.appended, 1);
    EXPECT_EQ(in.present, 1);
    EXPECT_EQ(in.skipped, 2);
    EXPECT_EQ(in.message,
              QStringLiteral("导入了 3 天的记事；其中 1 天原有记事，新内容加在了原记事后面；"
                             "1 天的内容已在记事里，没有重复导入；2 项没有日期或内容，已跳过。"));
    // The memo's own formats stay where they were.
    QByteArray bytes;
    ASSERT_TRUE(dm.loadMemoData(QStringLiteral("20261212"), &bytes));
    QTextDocument back;
    memodoc::decode(bytes, &back);
    // The first fragment keeps its bold weight, while the appended last block is not bold, so new
    // text does not take on the memo's formats.
    EXPECT_EQ(back.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_NE(back.lastBlock().begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // The same folder again adds nothing.
    in = exchange::importMemos(dm, home.path(QStringLiteral("in")));
    // Now all four dated files are found as already present, and the two bad ones are skipped
    // again.
    EXPECT_EQ(in.created + in.appended, 0);
    EXPECT_EQ(in.present, 4);
    EXPECT_EQ(textOf(QDate(2026, 12, 12)), QStringLiteral("我的记事\n导入的内容"));
}

// A floating timed event and a whole-day event share the 12th. A year-2501 event is out of range.
// The event on the 13th has no summary.
TEST_F(MemoExchange, EventsOfOtherCalendarsBecomeTheirDaysText)
{
    home.writeFile(
        QStringLiteral("other.ics"),
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20261212T090000\r\n"
        "SUMMARY:周会\r\nDESCRIPTION:三楼会议室\\, 带电脑\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20261212\r\nSUMMARY:交房租\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:25010101\r\nSUMMARY:too late\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20261213\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n");
    const exchange::Outcome in = exchange::importMemos(dm, home.path(QStringLiteral("other.ics")));
    ASSERT_TRUE(in.ok);
    // Each event gives its summary and then its description, one per line, with escapes undone.
    // Both events of the 12th go into one memo.
    EXPECT_EQ(textOf(QDate(2026, 12, 12)), QStringLiteral("周会\n三楼会议室, 带电脑\n交房租"));
    // Only the out-of-range event is counted as skipped. The event without a summary is not among
    // those counted.
    EXPECT_EQ(in.skipped, 1);
    EXPECT_TRUE(in.message.contains(QStringLiteral("1 个日程在公元 1 年至 2500 年之外")))
        << in.message.toStdString();
}

// The machine's time zone for one scope.
class TimeZone
{
public:
    explicit TimeZone(const char *zone)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // m_had tells an unset TZ from an empty one, which qgetenv cannot. The old state is restored
    // exactly and tzset is called again.
    ~TimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Wraps events in a calendar with the VERSION and PRODID lines that other programs write.
QByteArray calendarOf(const QByteArray &body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// Windows names for zones, with the zone's own rules, as Windows programs write them.
const QByteArray kPacificZone =
    "BEGIN:VTIMEZONE\r\nTZID:Pacific Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0700\r\nTZOFFSETTO:-0800\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0800\r\nTZOFFSETTO:-0700\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
// A single standard part at +0800 with no daylight rule.
const QByteArray kChinaZone =
    "BEGIN:VTIMEZONE\r\nTZID:China Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0800\r\nTZOFFSETTO:+0800\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";

QByteArray event(const QByteArray &lines)
{
    return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

// Each case gives the expected memos, in date order, for a machine in Shanghai (+0800) and one in
// Los Angeles, plus a part of the import summary. For example, 23:30Z on 10 March 2024 is 07:30 on
// the 11th in Shanghai. In Los Angeles, where daylight time began that morning, it is 16:30 on the
// 10th.
TEST_F(MemoExchange, EventsOfOtherProgramsLandOnTheUsersOwnDays)
{
    using Memos = std::vector<exchange::DatedText>;
    const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
    // The Outlook case reads as follows. 10:00 Pacific on 12 March is after the second Sunday, so
    // it is 17:00Z, which is 01:00 on the 13th in Shanghai. 07:30 China time is 23:30Z on the
    // 11th, which is 16:30 on the 11th in Los Angeles.
    const struct {
        const char *name;
        // In the Thunderbird case, Berlin has no VTIMEZONE and is found by its zone name. 01:00 at
        // +0200 on 1 June is 23:00Z on 31 May, so Los Angeles gets the 31st. Whole days are not
        // shifted: DTEND 0506 is exclusive, which gives five days from 1 to 5 May in both zones.
        QByteArray file;
        // In the RDATE case, r1 lands on its start and on both RDATEs. Only the cancelled event r2
        // is named in the message. The override of r4 moves the 2 August instance to the 5th under
        // its own summary, so the 2nd stays empty, and no July day of r3 appears in either zone.
        Memos shanghai;
        Memos losAngeles;
        // The last case checks that each unsupported form is named on its own: a yearly event with
        // COUNT, one with INTERVAL, another RSCALE, and two events outside 1 to 2500 (years 2600
        // and 0).
        const char *message; // a part of the summary
    } cases[] = {
        {"Google, times in UTC",
         calendarOf(event("UID:g1@google.com\r\nDTSTART:20240310T233000Z\r\n"
                          "DTEND:20240311T003000Z\r\nSUMMARY:晨跑\r\n")),
         {{d(2024, 3, 11), "晨跑"}},
         {{d(2024, 3, 10), "晨跑"}},
         "导入了 1 天的记事"},
        {"Outlook, Windows zone names",
         calendarOf(kPacificZone + kChinaZone +
                    event("UID:o1\r\nDTSTART;TZID=\"Pacific Standard Time\":20240312T100000\r\n"
                          "DTEND;TZID=\"Pacific Standard Time\":20240312T110000\r\n"
                          "SUMMARY:Weekly sync\r\n") +
                    event("UID:o2\r\nDTSTART;TZID=China Standard Time:20240312T073000\r\n"
                          "DTEND;TZID=China Standard Time:20240312T080000\r\nSUMMARY:早会\r\n")),
         {{d(2024, 3, 12), "早会"}, {d(2024, 3, 13), "Weekly sync"}},
         {{d(2024, 3, 11), "早会"}, {d(2024, 3, 12), "Weekly sync"}},
         "导入了 2 天的记事"},
        {"Thunderbird, UTC, a zone without VTIMEZONE, five whole days",
         calendarOf(event("UID:t1\r\nDTSTART:20240331T230000Z\r\nDTEND:20240401T000000Z\r\n"
                          "SUMMARY:复活节\r\n") +
                    event("UID:t2\r\nDTSTART;TZID=Europe/Berlin:20240601T010000\r\n"
                          "SUMMARY:Flug\r\n") +
                    event("UID:t3\r\nDTSTART;VALUE=DATE:20240501\r\n"
                          "DTEND;VALUE=DATE:20240506\r\nSUMMARY:劳动节假期\r\n")),
         {{d(2024, 4, 1), "复活节"},
          {d(2024, 5, 1), "劳动节假期"},
          {d(2024, 5, 2), "劳动节假期"},
          {d(2024, 5, 3), "劳动节假期"},
          {d(2024, 5, 4), "劳动节假期"},
          {d(2024, 5, 5), "劳动节假期"},
          {d(2024, 6, 1), "Flug"}},
         {{d(2024, 3, 31), "复活节"},
          {d(2024, 5, 1), "劳动节假期"},
          {d(2024, 5, 2), "劳动节假期"},
          {d(2024, 5, 3), "劳动节假期"},
          {d(2024, 5, 4), "劳动节假期"},
          {d(2024, 5, 5), "劳动节假期"},
          {d(2024, 5, 31), "Flug"}},
         "导入了 7 天的记事"},
        {"Apple lunar birthday with one instance moved",
         calendarOf(event("UID:a1\r\nDTSTART;VALUE=DATE:20240416\r\n"
                          "RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8\r\n"
                          "SUMMARY:奶奶生日\r\n") +
                    event("UID:a1\r\nRECURRENCE-ID;VALUE=DATE:20250405\r\n"
                          "DTSTART;VALUE=DATE:20250406\r\nSUMMARY:奶奶生日\r\n")),
         {},
         {},
         "1 个每年的日子里单独改动的某一次没有导入"},
        {"RDATEs, cancelled events and instances, overrides",
         calendarOf(event("UID:r1\r\nDTSTART;VALUE=DATE:20240610\r\n"
                          "RDATE;VALUE=DATE:20240612,20240614\r\nSUMMARY:复诊\r\n") +
                    event("UID:r2\r\nDTSTART:20240620T020000Z\r\nSTATUS:CANCELLED\r\n"
                          "SUMMARY:取消的会\r\n") +
                    event("UID:r3\r\nDTSTART:20240701T020000Z\r\n"
                          "RRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:周会\r\n") +
                    event("UID:r3\r\nRECURRENCE-ID:20240708T020000Z\r\n"
                          "DTSTART:20240708T020000Z\r\nSTATUS:CANCELLED\r\nSUMMARY:周会\r\n") +
                    event("UID:r4\r\nDTSTART;VALUE=DATE:20240801\r\n"
                          "RDATE;VALUE=DATE:20240802\r\nSUMMARY:培训\r\n") +
                    event("UID:r4\r\nRECURRENCE-ID;VALUE=DATE:20240802\r\n"
                          "DTSTART;VALUE=DATE:20240805\r\nSUMMARY:培训（改期）\r\n")),
         {{d(2024, 6, 10), "复诊"},
          {d(2024, 6, 12), "复诊"},
          {d(2024, 6, 14), "复诊"},
          {d(2024, 8, 1), "培训"},
          {d(2024, 8, 5), "培训（改期）"}},
         {{d(2024, 6, 10), "复诊"},
          {d(2024, 6, 12), "复诊"},
          {d(2024, 6, 14), "复诊"},
          {d(2024, 8, 1), "培训"},
          {d(2024, 8, 5), "培训（改期）"}},
         "1 个已取消的日程没有导入"},
        {"GBK-encoded",
         calendarOf(event("UID:k1\r\nDTSTART;VALUE=DATE:20240105\r\n"
                          "SUMMARY:\xbf\xaa\xbb\xe1\r\n")), // 开会
         {{d(2024, 1, 5), "开会"}},
         {{d(2024, 1, 5), "开会"}},
         "已按 GB18030（GBK）读取"},
        {"the calendar's first and last days",
         calendarOf(event("UID:f1\r\nDTSTART;VALUE=DATE:00010101\r\nSUMMARY:公元元年\r\n") +
                    event("UID:f2\r\nDTSTART;VALUE=DATE:25001231\r\nSUMMARY:最后一天\r\n")),
         {{d(1, 1, 1), "公元元年"}, {d(2500, 12, 31), "最后一天"}},
         {{d(1, 1, 1), "公元元年"}, {d(2500, 12, 31), "最后一天"}},
         "导入了 2 天的记事。"},
        {"what cannot be a memo or a yearly day, by name",
         calendarOf(event("UID:y1\r\nDTSTART;VALUE=DATE:20240105\r\n"
                          "RRULE:FREQ=YEARLY;COUNT=5\r\nSUMMARY:五年\r\n") +
                    event("UID:y2\r\nDTSTART;VALUE=DATE:20240105\r\n"
                          "RRULE:FREQ=YEARLY;INTERVAL=2\r\nSUMMARY:两年一次\r\n") +
                    event("UID:y3\r\nDTSTART;VALUE=DATE:20240105\r\n"
                          "RRULE:RSCALE=HEBREW;FREQ=YEARLY\r\nSUMMARY:另一种历法\r\n") +
                    event("UID:y4\r\nDTSTART:26000101T000000Z\r\nSUMMARY:太远\r\n") +
                    event("UID:y5\r\nDTSTART;VALUE=DATE:00000101\r\nSUMMARY:公元前\r\n")),
         {},
         {},
         "1 个只重复几次或到某天为止的每年日程无法导入，已跳过；"
         "1 个每隔几年重复的日程无法导入，已跳过；1 个按其他历法重复的日程无法导入，已跳过；"
         "2 个日程在公元 1 年至 2500 年之外，超出日历的范围，已跳过"},
    };
    // dm is shared by every case and zone. Each pass first empties every memo so that only this
    // import is compared, and SCOPED_TRACE labels any failure with the case and the zone.
    for (const auto &c : cases) {
        for (const char *zone : {"Asia/Shanghai", "America/Los_Angeles"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + zone);
            // Declared inside the inner loop, so TZ returns to the earlier value after each zone.
            const TimeZone machine(zone);
            std::vector<exchange::DatedText> memos;
            ASSERT_TRUE(exchange::readMemos(dm, &memos, nullptr));
            for (const exchange::DatedText &memo : memos)
                ASSERT_TRUE(dm.saveMemoData(dateKey(memo.date), QByteArray()));
            home.writeFile(QStringLiteral("in.ics"), c.file);
            const exchange::Outcome in =
                exchange::importMemos(dm, home.path(QStringLiteral("in.ics")));
            ASSERT_TRUE(in.ok) << in.message.toStdString();
            EXPECT_TRUE(in.message.contains(QString::fromUtf8(c.message)))
                << in.message.toStdString();
            ASSERT_TRUE(exchange::readMemos(dm, &memos, nullptr));
            EXPECT_EQ(memos, QByteArray(zone) == "Asia/Shanghai" ? c.shanghai : c.losAngeles);
        }
    }
}

// There are 20 events a day from 2000-01-01, with summaries e0 to e19 repeating. The 50 events
// past the cap start at index kMaxEvents, so when the cap is a multiple of 20 the dropped events
// fill only later days, and exactly kMaxEvents/20 days are created.
TEST_F(MemoExchange, AFileOfMoreEventsThanAreKeptSaysHowManyWereLeftOut)
{
    QByteArray body;
    const QDate first(2000, 1, 1);
    for (int i = 0; i < ical::kMaxEvents + 50; ++i)
        body += event("UID:e" + QByteArray::number(i) + "\r\nDTSTART;VALUE=DATE:" +
                      first.addDays(i / 20).toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                      "\r\nSUMMARY:e" + QByteArray::number(i % 20) + "\r\n");
    home.writeFile(QStringLiteral("many.ics"), calendarOf(body));
    const exchange::Outcome in = exchange::importMemos(dm, home.path(QStringLiteral("many.ics")));
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(in.created, ical::kMaxEvents / 20);
    EXPECT_TRUE(in.message.contains(QStringLiteral("文件里的日程超过 10 万个，最后 50 个没有导入")))
        << in.message.toStdString();
}

// Each refused import reports ok as false, and all but the folder case have an exact message. The
// folder is the Data folder, which has no memo files.
TEST_F(MemoExchange, WhatCannotBeReadOrWrittenIsToldAndChangesNothing)
{
    store(QDate(2026, 12, 12), QStringLiteral("留着"));
    home.writeFile(QStringLiteral("not.ics"), "just text");
    home.writeFile(QStringLiteral("plain.txt"), "x");
    home.writeFile(QStringLiteral("a file"), "x");
    const struct {
        const char *path;
        const char *message;
    } imports[] = {
        {"not.ics", "“not.ics”不是 iCalendar 日历文件（.ics），没有导入任何记事。"},
        {"plain.txt", "“plain.txt”不是 iCalendar 日历文件（.ics），没有导入任何记事。"},
        {"notes.md", "“notes.md”的文件名不是“年-月-日.md”，不知道它属于哪一天，没有导入。"},
        {"Data", nullptr}, // a folder without memo files
    };
    // The notes.md file is written before the loop runs, so it exists and is refused for its name,
    // not reported as missing.
    home.writeFile(QStringLiteral("notes.md"), "x");
    for (const auto &c : imports) {
        const exchange::Outcome in =
            exchange::importMemos(dm, home.path(QString::fromUtf8(c.path)));
        EXPECT_FALSE(in.ok) << c.path;
        if (c.message) {
            EXPECT_EQ(in.message, QString::fromUtf8(c.message));
        }
    }
    const exchange::Outcome missing =
        exchange::importMemos(dm, home.path(QStringLiteral("gone.ics")));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.startsWith(QStringLiteral("找不到")))
        << missing.message.toStdString();
    // An export aimed at an existing plain file fails and leaves the file's bytes as "x".
    const exchange::Outcome onFile = exchange::exportMemos(dm, home.path(QStringLiteral("a file")),
                                                           QDateTime::currentDateTime());
    EXPECT_FALSE(onFile.ok);
    EXPECT_EQ(home.readFile(QStringLiteral("a file")), "x");
    // After every refusal, the memo stored at the start is unchanged.
    EXPECT_EQ(textOf(QDate(2026, 12, 12)), QStringLiteral("留着"));
}

// The existing text is half the limit. Importing half minus one characters, plus the joining line
// break, gives exactly the limit. For a limit of 10: 5 + 1 + 4 = 10.
TEST_F(MemoExchange, AMemoWouldGrowPastItsLimitIsLeftAsItIsAndCounted)
{
    const qsizetype half = exchange::kMaxMemoChars / 2;
    store(QDate(2026, 12, 12), QString(half, QChar(0x5B57)));
    const QByteArray fits = QByteArray(half - 1, 'a');
    // One character over the limit cannot go into an empty day either, so the 13th stays empty.
    // tooLong counts only that day, because the 12th fits exactly.
    const QByteArray over = QByteArray(exchange::kMaxMemoChars + 1, 'b');
    home.writeFile(QStringLiteral("in/2026-12-12.md"), fits); // with the line break, just fits
    home.writeFile(QStringLiteral("in/2026-12-13.md"), over);
    home.writeFile(QStringLiteral("in/2026-12-14.md"), "短的");
    const exchange::Outcome in = exchange::importMemos(dm, home.path(QStringLiteral("in")));
    ASSERT_TRUE(in.ok) << in.message.toStdString();
    EXPECT_EQ(textOf(QDate(2026, 12, 12)).size(), exchange::kMaxMemoChars);
    EXPECT_TRUE(textOf(QDate(2026, 12, 13)).isEmpty());
    EXPECT_EQ(textOf(QDate(2026, 12, 14)), QStringLiteral("短的"));
    EXPECT_EQ(in.tooLong, 1);
    EXPECT_TRUE(in.message.contains(QStringLiteral("1 天的记事加上导入的内容会超过 20 万字")))
        << in.message.toStdString();
    // Once full, the day takes nothing more.
    home.writeFile(QStringLiteral("more/2026-12-12.md"), "再加一句");
    // The 12th is already at the limit, so even a short addition counts as too long.
    EXPECT_EQ(exchange::importMemos(dm, home.path(QStringLiteral("more"))).tooLong, 1);
}

// Reuses the memo fixture, so searches run against the same dm and helpers.
class MemoSearchTest : public MemoExchange
{};

// The query is trimmed before the search. Hits come newest first, each with only its matching line
// as context, and matchStart and matchLength index into that context.
TEST_F(MemoSearchTest, FindsChineseAndLatinOfAnyCaseNewestFirstWithTheirLine)
{
    store(QDate(2026, 12, 1), QStringLiteral("上午\n下午和 Alice 开会"));
    store(QDate(2026, 12, 5), QStringLiteral("开会改到周五"));
    store(QDate(2025, 3, 8), QStringLiteral("ＡＬＩＣＥ 的生日"));
    store(QDate(2026, 12, 6), QStringLiteral("别的事"));
    MemoSearch search(dm);
    QList<MemoSearch::Hit> hits = search.find(QStringLiteral(" 开会 "), 100);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].date, QDate(2026, 12, 5));
    EXPECT_EQ(hits[1].date, QDate(2026, 12, 1));
    EXPECT_EQ(hits[1].context, QStringLiteral("下午和 Alice 开会"));
    EXPECT_EQ(hits[1].context.mid(hits[1].matchStart, hits[1].matchLength), QStringLiteral("开会"));

    // Letter case and character width are both ignored: a mixed-case ASCII query and a full-width
    // lowercase query each find the full-width uppercase memo, which is the older hit.
    for (const QString &alice : {QStringLiteral("aLiCe"), QStringLiteral("ａｌｉｃｅ")}) {
        hits = search.find(alice, 100);
        ASSERT_EQ(hits.size(), 2) << alice.toStdString();
        EXPECT_EQ(hits[1].context.mid(hits[1].matchStart, hits[1].matchLength),
                  QStringLiteral("ＡＬＩＣＥ"));
    }
    // A query of spaces alone finds nothing. The second argument caps the number of hits, so a
    // limit of 1 gives one hit.
    EXPECT_TRUE(search.find(QStringLiteral("  "), 100).isEmpty());
    EXPECT_EQ(search.find(QStringLiteral("会"), 1).size(), 1);

    // A memo saved after the last search is found by the next one, one emptied is not.
    store(QDate(2026, 12, 7), QStringLiteral("再开会"));
    store(QDate(2026, 12, 5), QString());
    hits = search.find(QStringLiteral("开会"), 100);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].date, QDate(2026, 12, 7));
}

// 60 + 2 + 60 characters on one line. The context is cut around the match to at most
// kContextLength characters plus an ellipsis at each end, and matchStart still points at the
// match.
TEST_F(MemoSearchTest, ALongLineIsShortenedAroundTheMatch)
{
    const QString line =
        QString(60, QChar(0x7532)) + QStringLiteral("目标") + QString(60, QChar(0x4E59));
    store(QDate(2026, 12, 1), line);
    const QList<MemoSearch::Hit> hits = MemoSearch(dm).find(QStringLiteral("目标"), 10);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_LE(hits[0].context.size(), MemoSearch::kContextLength + 2);
    EXPECT_TRUE(hits[0].context.startsWith(QStringLiteral("…")));
    EXPECT_TRUE(hits[0].context.endsWith(QStringLiteral("…")));
    EXPECT_EQ(hits[0].context.mid(hits[0].matchStart, 2), QStringLiteral("目标"));
}

// The second memo is saved through a separate TDM connection, yet the first search object still
// finds it.
TEST_F(MemoSearchTest, SeesWhatAnotherProgramWrote)
{
    store(QDate(2026, 12, 1), QStringLiteral("旧的"));
    MemoSearch search(dm);
    EXPECT_TRUE(search.find(QStringLiteral("新的"), 10).isEmpty());
    TDM other;
    ASSERT_TRUE(other.OpenDatabase());
    QTextDocument document(QStringLiteral("新的"));
    ASSERT_TRUE(other.saveMemoData(QStringLiteral("20261202"), memodoc::encode(document)));
    EXPECT_EQ(search.find(QStringLiteral("新的"), 10).size(), 1);
}

// Reuses the memo fixture for the daily copies and the restore.
class NotesBackupTest : public MemoExchange
{};

// The second memo is stored after the first day's copy, so only the copies from the 2nd on hold
// both memos.
TEST_F(NotesBackupTest, OneCopyADayTheLastSevenKeptAndARestoreGivesTheSameRows)
{
    const QString folder = backup::folder();
    QString error;
    store(QDate(2026, 12, 1), QStringLiteral("第一天"));
    for (int day = 1; day <= 9; ++day) {
        ASSERT_TRUE(backup::makeDailyCopy(dm, folder, QDate(2026, 12, day), &error))
            << error.toStdString();
        if (day == 1)
            store(QDate(2026, 12, 2), QStringLiteral("后来写的"));
    }
    // The day's copy is made once: a later start the same day keeps the morning's.
    ASSERT_TRUE(backup::makeDailyCopy(dm, folder, QDate(2026, 12, 9), &error));
    // Copies come newest first. Nine days with kDailyCopies kept leaves the 9th down to the 3rd,
    // so the copy of the 1st is gone.
    QList<backup::Copy> copies = backup::dailyCopies(folder);
    ASSERT_EQ(copies.size(), backup::kDailyCopies);
    EXPECT_EQ(copies.first().date, QDate(2026, 12, 9));
    EXPECT_EQ(copies.last().date, QDate(2026, 12, 3));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("UserData-20261201.db"))));
    // No partly written copy and no write-ahead log is left in the folder.
    EXPECT_TRUE(
        QDir(folder).entryList({QStringLiteral("*.part"), QStringLiteral("*-wal")}).isEmpty());

    // Restore the copy of the 1st, kept by hand, over notes that changed since.
    ASSERT_TRUE(
        backup::makeDailyCopy(dm, home.path(QStringLiteral("kept")), QDate(2026, 12, 1), &error));
    const auto before = all();
    store(QDate(2026, 12, 3), QStringLiteral("恢复后就没有了"));
    MemoSearch search(dm);
    ASSERT_EQ(search.find(QStringLiteral("恢复后"), 10).size(), 1);
    QString aside;
    // The restore time 2026-12-09 10:30:00 gives the name of the set-aside file, checked below.
    ASSERT_TRUE(backup::restore(dm, home.path(QStringLiteral("kept/UserData-20261201.db")), folder,
                                QDateTime(QDate(2026, 12, 9), QTime(10, 30)), &aside, &error))
        << error.toStdString();
    EXPECT_EQ(all(), before);
    EXPECT_EQ(before.size(), 2u);
    // A search made before the restore does not go by the saves it knew of.
    EXPECT_TRUE(search.find(QStringLiteral("恢复后"), 10).isEmpty());
    // The notes as they were before the restore are kept aside, outside the rotation.
    EXPECT_TRUE(aside.endsWith(QStringLiteral("UserData-before-restore-20261209-103000.db")));
    TDM old(aside);
    ASSERT_TRUE(old.OpenDatabase());
    QByteArray bytes;
    ASSERT_TRUE(old.loadMemoData(QStringLiteral("20261203"), &bytes));
    EXPECT_EQ(memodoc::plainText(bytes), QStringLiteral("恢复后就没有了"));
    // The set-aside file does not count as a daily copy.
    EXPECT_EQ(backup::dailyCopies(folder).size(), backup::kDailyCopies);
    // The restored notes are saved to as before.
    store(QDate(2026, 12, 4), QStringLiteral("恢复以后"));
    EXPECT_EQ(textOf(QDate(2026, 12, 4)), QStringLiteral("恢复以后"));
}

// A backup or restore killed while it writes leaves its copy under a .part name (and SQLite's
// journal of it). The next start removes those and nothing else: no other name, no link, no
// folder, nothing through a linked backup folder.
TEST_F(NotesBackupTest, UnfinishedCopiesAreRemovedAndNothingElse)
{
    const QString folder = backup::folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDir dir(folder);
    QString error;
    // A real database is written under a .part name, so at least one leftover is a genuine SQLite
    // file and not just "x".
    ASSERT_TRUE(dm.backupTo(
        dir.filePath(QStringLiteral("UserData-before-restore-20261209-103000.db.part")), &error))
        << error.toStdString();
    // Leftovers are UserData-yyyyMMdd.db.part or before-restore names, with or without a numbered
    // suffix, and their -journal, -wal and -shm files.
    const QStringList leftovers = {
        QStringLiteral("UserData-20261209.db.part"),
        QStringLiteral("UserData-before-restore-20261209-103000.db.part"),
        QStringLiteral("UserData-before-restore-20261209-103000-2.db.part"),
        QStringLiteral("UserData-before-restore-20261209-103000.db.part-journal"),
        QStringLiteral("UserData-20261209.db.part-wal"),
        QStringLiteral("UserData-20261209.db.part-shm"),
    };
    // Near misses must stay: finished names, a seven-digit date, longer suffixes, another prefix
    // or letter case, and an unrelated .part file.
    const QStringList others = {
        QStringLiteral("UserData-20261209.db"),
        QStringLiteral("UserData-before-restore-20261209-103000.db"),
        QStringLiteral("UserData-2026129.db.part"),
        QStringLiteral("UserData-20261209.db.part.txt"),
        QStringLiteral("UserData-20261209.db.partial"),
        QStringLiteral("UserData-20261209.db.part-journal2"),
        QStringLiteral("MyUserData-20261209.db.part"),
        QStringLiteral("userdata-20261209.db.part"),
        QStringLiteral("notes.part"),
    };
    // The name already written by backupTo is skipped, so it keeps its database content.
    for (const QString &name : leftovers + others)
        if (!dir.exists(name))
            home.writeFile(QStringLiteral("Data/backup/") + name, "x");
    // A folder and a link with leftover-shaped names must survive as a folder and a link. The
    // link's target must keep its bytes.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("UserData-20261208.db.part")));
    home.writeFile(QStringLiteral("precious.db"), "the user's own");
    ASSERT_TRUE(QFile::link(home.path(QStringLiteral("precious.db")),
                            dir.filePath(QStringLiteral("UserData-20261207.db.part"))));

    QStringList removed = backup::removeLeftovers(folder);
    removed.sort();
    QStringList expected = leftovers;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString &name : leftovers)
        EXPECT_FALSE(dir.exists(name)) << name.toStdString();
    for (const QString &name : others)
        EXPECT_TRUE(dir.exists(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("UserData-20261208.db.part"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("UserData-20261207.db.part"))).isSymLink());
    EXPECT_EQ(home.readFile(QStringLiteral("precious.db")), "the user's own");
    // A second sweep finds nothing left to remove.
    EXPECT_TRUE(backup::removeLeftovers(folder).isEmpty());

    // A backup folder that is a link leads elsewhere: nothing there is touched.
    home.writeFile(QStringLiteral("elsewhere/UserData-20261209.db.part"), "x");
    ASSERT_TRUE(
        QFile::link(home.path(QStringLiteral("elsewhere")), home.path(QStringLiteral("linked"))));
    // Given a folder path that is itself a link, the sweep removes nothing, and the file in the
    // folder it points to stays.
    EXPECT_TRUE(backup::removeLeftovers(home.path(QStringLiteral("linked"))).isEmpty());
    EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("elsewhere/UserData-20261209.db.part"))));
}

TEST_F(NotesBackupTest, AFileThatIsNotANotesDatabaseIsNeverRestored)
{
    store(QDate(2026, 12, 1), QStringLiteral("留着"));
    // The file is plain bytes, not a notes database. The restore must fail with an error, and the
    // memo already saved stays as it was.
    home.writeFile(QStringLiteral("junk.db"), "not a database at all, just some bytes.....");
    QString aside, error;
    EXPECT_FALSE(backup::restore(dm, home.path(QStringLiteral("junk.db")), backup::folder(),
                                 QDateTime::currentDateTime(), &aside, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(textOf(QDate(2026, 12, 1)), QStringLiteral("留着"));
}

} // namespace
