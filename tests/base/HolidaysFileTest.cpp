/*
 * Checks the holiday file and the iCalendar import that can feed it: parsing lines into rest and
 * work days with a named problem for each bad line, decoding GBK and UTF-8, appending without
 * changing a file's encoding or the user's lines, the watch that rereads only on change, and
 * turning published and library-written calendars into day lists. Days are compared through
 * kindsOf, one string of key, kind character and name per day, so a single assertion checks order,
 * kind and name together.
 */
#include "base/HolidaysFile.h"
#include "base/Gbk.h"
#include "base/ICalendar.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

using namespace tevuna;
namespace cal = tevuna::calendar;

namespace {

QByteArray sample(const char *name)
{
    // Samples come from the source tree named by TEVUNA_SOURCE_DIR; a failed open is only an
    // expectation, so readAll gives empty bytes and the test fails on them instead of stopping
    // here.
    QFile f(QDir(qEnvironmentVariable("TEVUNA_SOURCE_DIR"))
                .filePath(QStringLiteral("tests/base/data/") + QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The parent folder may not exist yet in a fresh TempHome.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

std::string kindsOf(const std::vector<cal::RestDay> &days)
{
    std::string out;
    for (const cal::RestDay &d : days)
        out += std::to_string(d.key) + std::string(cal::RestKindText(d.kind)) + d.name + " ";
    return out;
}

TEST(HolidaysFile, ReadsTheDaysAndNamesEveryLineItCannotRead)
{
    const holidays::Parsed parsed = holidays::parse({
        QStringLiteral("# 2027 年的安排"), QStringLiteral("20270211,休,春节"), QString(),
        QStringLiteral(" 2027-02-20 ， 班 ， 春节 "), // typed with Chinese punctuation
        QStringLiteral("20271001,休"),                // no name
        QStringLiteral("; another comment"),
        QStringLiteral("2027021,休,坏"),     // 7 digits
        QStringLiteral("20270230,休,坏"),    // no such day
        QStringLiteral("20270301,假,坏"),    // neither 休 nor 班
        QStringLiteral("20270302"),          // one field
        QStringLiteral("20270303,班,名,称"), // a comma in the name stays in the name
    });
    EXPECT_EQ(kindsOf(parsed.days), "20270211休春节 20270220班春节 20271001休 20270303班名,称 ");
    // Four bad lines, reported in file order.
    ASSERT_EQ(parsed.problems.size(), 4);
    EXPECT_TRUE(parsed.problems[0].startsWith(QStringLiteral("第 7 行“2027021,休,坏”")))
        << parsed.problems[0].toStdString();
    EXPECT_TRUE(parsed.problems[1].startsWith(QStringLiteral("第 8 行")));
    EXPECT_TRUE(parsed.problems[2].contains(QStringLiteral("“休”或“班”")));
    EXPECT_TRUE(parsed.problems[3].startsWith(QStringLiteral("第 10 行")));

    const QString message = holidays::problemsMessage(parsed.problems);
    EXPECT_TRUE(message.contains(QStringLiteral("Data/Holidays.ini")));
    EXPECT_TRUE(message.contains(QStringLiteral("第 7 行")));
}

TEST(HolidaysFile, ReadsGbkAsWrittenAndUtf8AsATextEditorSavesIt)
{
    const QString text = QStringLiteral("20270211,休,春节\r\n20270220,班,春节\r\n");
    const QStringList expected{QStringLiteral("20270211,休,春节"),
                               QStringLiteral("20270220,班,春节")};
    // The same lines from GBK, plain UTF-8 and UTF-8 with a byte order mark; CRLF ends each line
    // and the final one leaves no empty line.
    EXPECT_EQ(holidays::decodeLines(gbk::encode(text)), expected);
    EXPECT_EQ(holidays::decodeLines(text.toUtf8()), expected);
    EXPECT_EQ(holidays::decodeLines("\xEF\xBB\xBF" + text.toUtf8()), expected);
}

// A new file is written in UTF-8 for the user's editor; a file that is there keeps its
// encoding, the seed's GBK files among them.
TEST(HolidaysFile, AppendWritesNewFilesInUtf8AndKeepsTheEncodingOfOldOnes)
{
    test::TempHome home;
    const QString path = holidays::filePath();
    const std::vector<cal::RestDay> spring{{20270211, cal::RestKind::Rest, "春节"}};
    QString error;
    ASSERT_TRUE(holidays::append(path, spring, &error)) << error.toStdString();
    QByteArray bytes = home.readFile(QStringLiteral("Data/Holidays.ini"));
    EXPECT_TRUE(bytes.endsWith(QStringLiteral("20270211,休,春节\r\n").toUtf8()));

    const QByteArray gbkFile = gbk::encode(QStringLiteral("# 我的\r\n20270101,休,元旦\r\n"));
    // An existing GBK file gets its new line in GBK, the earlier bytes unchanged.
    writeBytes(path, gbkFile);
    ASSERT_TRUE(holidays::append(path, spring, &error));
    bytes = home.readFile(QStringLiteral("Data/Holidays.ini"));
    EXPECT_EQ(bytes, gbkFile + gbk::encode(QStringLiteral("20270211,休,春节\r\n")));

    const QByteArray utf8File = "\xEF\xBB\xBF" + QStringLiteral("20270101,休,元旦\r\n").toUtf8();
    // A UTF-8 file with a byte order mark stays UTF-8, the mark still first.
    writeBytes(path, utf8File);
    ASSERT_TRUE(holidays::append(path, spring, &error));
    bytes = home.readFile(QStringLiteral("Data/Holidays.ini"));
    EXPECT_EQ(bytes, utf8File + QStringLiteral("20270211,休,春节\r\n").toUtf8());
}

TEST(HolidaysFile, AppendKeepsEveryLineAndReadsBack)
{
    test::TempHome home;
    const QString path = holidays::filePath();
    EXPECT_EQ(path, home.path(QStringLiteral("Data/Holidays.ini")));
    EXPECT_FALSE(holidays::read(path).exists);
    EXPECT_TRUE(holidays::read(path).problems.isEmpty()) << "no file is no problem";

    QString error;
    ASSERT_TRUE(holidays::append(path, {{20270211, cal::RestKind::Rest, "春节"}}, &error))
        << error.toStdString();
    // A user's own line and comment, saved by an editor in UTF-8.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QStringLiteral("# 我加的\r\n20270220,班,春节\r\n").toUtf8());
    f.close();
    ASSERT_TRUE(holidays::append(path, {{20271001, cal::RestKind::Rest, "国庆节"}}, &error));

    // Read back in file order: both comments are skipped and the user's work day sits between the
    // appended ones.
    const holidays::FileRead read = holidays::read(path);
    EXPECT_TRUE(read.exists);
    EXPECT_TRUE(read.problems.isEmpty());
    EXPECT_EQ(kindsOf(read.days), "20270211休春节 20270220班春节 20271001休国庆节 ");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(QStringLiteral("# 我加的\r\n").toUtf8())) << "kept";
    // The first append on a missing file starts it with a header comment.
    EXPECT_TRUE(bytes.startsWith(QStringLiteral("# 节假日安排").toUtf8()));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
}

TEST(HolidaysFile, WatchReadsAgainOnlyWhenTheFileChanged)
{
    test::TempHome home;
    holidays::Watch watch;
    // The first refresh reports a change even with no file there.
    EXPECT_TRUE(watch.refresh());
    EXPECT_FALSE(watch.current().exists);
    // Nothing changed since the last read, so no reread.
    EXPECT_FALSE(watch.refresh());
    writeBytes(holidays::filePath(), "20270211,\xD0\xDD,x\r\n"); // 休 in GBK
    EXPECT_TRUE(watch.refresh());
    EXPECT_EQ(kindsOf(watch.current().days), "20270211休x ");
    EXPECT_FALSE(watch.refresh());
    writeBytes(holidays::filePath(), "20270211,\xB0\xE0,xy\r\nbad\r\n"); // 班
    EXPECT_TRUE(watch.refresh());
    EXPECT_EQ(kindsOf(watch.current().days), "20270211班xy ");
    // The bad line is counted while the good one still loads.
    EXPECT_EQ(watch.current().problems.size(), 1);
}

TEST(ICalendar, ReadsASubscriptionCalendarAsPublished)
{
    const ical::Calendar calendar = ical::parse(sample("chinese-days-2024-2026.ics"));
    ASSERT_TRUE(calendar.ok);
    EXPECT_EQ(calendar.events.size(), 41u);
    EXPECT_EQ(calendar.skipped, 0);
    const ical::Event &first = calendar.events.front();
    EXPECT_EQ(first.summary, QStringLiteral("元旦(休)"));
    EXPECT_EQ(first.start, QDate(2024, 1, 1));
    // The end is exclusive: a one-day event on 1 January ends on the 2nd.
    EXPECT_EQ(first.end, QDate(2024, 1, 2));
    EXPECT_EQ(first.specialDay, QStringLiteral("WORK-HOLIDAY"));

    // Every event is marked rest or work, so none is unmarked.
    const holidays::Imported imported = holidays::fromCalendar(calendar);
    EXPECT_EQ(imported.unmarked, 0);
    cal::RestSchedule fromFile;
    fromFile.setAddedDays(imported.days);
    // The imported calendar agrees with the shipped table on 春节 2024..2026.
    const cal::RestSchedule shipped;
    // A RestSchedule with no added days gives the built-in table; each listed 春节 day must have the
    // same kind there.
    for (int key : {20240204, 20240210, 20240217, 20240218, 20250126, 20250128, 20250204, 20250208,
                    20260214, 20260215, 20260223, 20260228}) {
        const cal::RestSchedule::Found found = fromFile.find(key);
        EXPECT_EQ(found.kind, shipped.find(key).kind) << key;
        EXPECT_EQ(std::string(found.name), "春节") << key;
    }
}

TEST(ICalendar, ReadsWhatALibraryWritesFoldedEscapedAndNested)
{
    const ical::Calendar calendar = ical::parse(sample("icalendar_written.ics"));
    ASSERT_TRUE(calendar.ok);
    ASSERT_EQ(calendar.events.size(), 5u);
    const ical::Event &spring = calendar.events[0];
    EXPECT_EQ(spring.start, QDate(2027, 2, 6));
    EXPECT_EQ(spring.end, QDate(2027, 2, 15));
    EXPECT_TRUE(spring.description.contains(QStringLiteral("请注意安排工作, 以及值班; 详见")))
        << "unfolded across a split UTF-8 sequence and unescaped: "
        << spring.description.toStdString();
    EXPECT_TRUE(spring.description.endsWith(QStringLiteral("会被折行。")));
    EXPECT_EQ(calendar.events[1].end, QDate(2027, 2, 21)) << "no DTEND: one day";
    EXPECT_EQ(calendar.events[2].start, QDate(2027, 10, 1)) << "a date-time names its day";
    EXPECT_EQ(calendar.events[2].end, QDate(2027, 10, 8));
    EXPECT_TRUE(calendar.events[2].description.isEmpty()) << "the alarm's text is the alarm's";
    EXPECT_EQ(calendar.events[3].end, QDate(2027, 1, 2)) << "DURATION:P1D";

    const holidays::Imported imported = holidays::fromCalendar(calendar);
    EXPECT_EQ(imported.unmarked, 1) << "情人节 names no day off";
    EXPECT_EQ(imported.restEvents, 3);
    EXPECT_EQ(imported.workEvents, 1);
    // Days are expanded one per date, end exclusive, in event order: 6 to 14 February is 9, 20
    // February 1, 1 to 7 October 7, 1 January 1. So index 9 is 20 February and index 10 is 1
    // October; the unmarked event adds none.
    EXPECT_EQ(imported.days.size(), 9u + 1u + 7u + 1u);
    EXPECT_EQ(kindsOf({imported.days[9]}), "20270220班春节 ");
    EXPECT_EQ(kindsOf({imported.days[10]}), "20271001休国庆节 ");
    EXPECT_EQ(kindsOf({imported.days.back()}), "20270101休元旦 ");
}

TEST(ICalendar, RefusesWhatIsNotACalendarAndSurvivesBrokenEvents)
{
    // Text that is not a VCALENDAR, and empty bytes, are refused outright.
    EXPECT_FALSE(ical::parse("20270211,休,春节\r\n").ok);
    EXPECT_FALSE(ical::parse(QByteArray()).ok);
    // The first event's date has four digits and the second's is 30 February, so both are skipped;
    // the third survives a stray extra END:VEVENT.
    const ical::Calendar broken = ical::parse("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:2027\n"
                                              "SUMMARY:x\nEND:VEVENT\nBEGIN:VEVENT\n"
                                              "DTSTART:20270230\nEND:VEVENT\nBEGIN:VEVENT\n"
                                              "DTSTART;TZID=\"Asia/Shanghai:x\":20270101T080000\n"
                                              "DTEND:20261231\nEND:VEVENT\nEND:VEVENT\n"
                                              "END:VCALENDAR\n");
    ASSERT_TRUE(broken.ok);
    EXPECT_EQ(broken.skipped, 2);
    ASSERT_EQ(broken.events.size(), 1u);
    EXPECT_EQ(broken.events[0].start, QDate(2027, 1, 1)) << "a colon in a quoted parameter";
    EXPECT_EQ(broken.events[0].end, QDate(2027, 1, 2)) << "an end before the start: one day";
}

// A summary as a service writes it, with the kind and name expected from it.
struct SummaryCase {
    const char *summary;
    cal::RestKind kind;
    const char *name;
};

class HolidaySummary : public testing::TestWithParam<SummaryCase>
{};

TEST_P(HolidaySummary, GivesKindAndName)
{
    // Only the summary is set on the event.
    ical::Event e;
    e.summary = QString::fromUtf8(GetParam().summary);
    EXPECT_EQ(holidays::kindOf(e), GetParam().kind);
    EXPECT_EQ(holidays::holidayName(e.summary).toStdString(), GetParam().name);
}

// Markers sit in ASCII or full-width parentheses, after a space with day counters, or run into the
// name as 放假 does; the name drops the marker and what follows. An English Workday sets the kind
// yet stays in the name, and a summary with no marker keeps its whole text with RestKind::None.
INSTANTIATE_TEST_SUITE_P(
    WhatServicesWrite, HolidaySummary,
    testing::Values(SummaryCase{"春节(休)", cal::RestKind::Rest, "春节"},
                    SummaryCase{"春节（班）", cal::RestKind::Work, "春节"},
                    SummaryCase{"春节 假期 第1天/共8天", cal::RestKind::Rest, "春节"},
                    SummaryCase{"春节 补班 第2天/共2天", cal::RestKind::Work, "春节"},
                    SummaryCase{"国庆节 调休上班", cal::RestKind::Work, "国庆节"},
                    SummaryCase{"劳动节放假", cal::RestKind::Rest, "劳动节"},
                    SummaryCase{"New Year's Day(Holiday)", cal::RestKind::Rest, "New Year's Day"},
                    SummaryCase{"Spring Festival Workday", cal::RestKind::Work,
                                "Spring Festival Workday"},
                    SummaryCase{"情人节", cal::RestKind::None, "情人节"},
                    SummaryCase{"a, b", cal::RestKind::None, "a, b"}));

} // namespace
