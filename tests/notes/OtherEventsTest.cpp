// Another calendar's events on the user's own dates: zones, rules, moved and cancelled
// instances, days an event covers; and the list the window reads them from.
#include "notes/OtherEvents.h"
#include "NotesFixture.h"
#include "notes/OtherEventList.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ctime>

namespace tevuna {
namespace {

using otherevents::EventObject;
using otherevents::Occurrence;

// The user lives in Shanghai (UTC+8, no daylight saving) for every case.
class ShanghaiTime : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // tzset() must follow qputenv so the C library rereads TZ; without it local conversions
        // could keep the zone the process started in, and every expected local time below would
        // shift.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
};
// The pointer is kept only so the registration runs during static initialisation, before any test;
// gtest owns the environment from then on.
const auto *const kShanghai = ::testing::AddGlobalTestEnvironment(new ShanghaiTime);

// Wraps body in a VCALENDAR header and footer and turns bare LFs into CRLF. The first replace also
// turns any CRLF already present into CR CR LF, and the second collapses that back, so mixed input
// always ends with single CRLFs.
QByteArray calendar(const QByteArray &body)
{
    QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\n" + body + "END:VCALENDAR\r\n";
    text.replace("\n", "\r\n");
    text.replace("\r\r\n", "\r\n");
    return text;
}

// A VTIMEZONE carried by the object itself: offset -0700 from the second Sunday of March, -0800
// from the first Sunday of November. It checks that the object's own rules are used. On 2026-03-12
// the offset is -0700, so 10:00 there is 17:00 UTC, which is 01:00 the next day at UTC+8.
const QByteArray kLosAngeles = R"(BEGIN:VTIMEZONE
TZID:America/Los_Angeles
BEGIN:DAYLIGHT
TZOFFSETFROM:-0800
TZOFFSETTO:-0700
TZNAME:PDT
DTSTART:20070311T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0700
TZOFFSETTO:-0800
TZNAME:PST
DTSTART:20071104T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE
)";

// One VEVENT with a fixed UID and DTSTAMP. lines holds the rest and must end with a newline,
// because END:VEVENT is appended directly after it.
QByteArray event(const QByteArray &lines)
{
    return "BEGIN:VEVENT\nUID:phone-1@example.com\nDTSTAMP:20261201T000000Z\n" + lines +
           "END:VEVENT\n";
}

// Renders each occurrence as its ISO date, a space, then its line. A case then compares dates and
// displayed text together, in the order occurrencesBetween returned them.
QStringList shown(const std::vector<Occurrence> &occurrences)
{
    QStringList out;
    for (const Occurrence &o : occurrences)
        out << o.date.toString(Qt::ISODate) + QLatin1Char(' ') + o.line;
    return out;
}

// One table row: the object bytes, an inclusive date range (first equal to last selects one day),
// and the expected rendered lines. name labels the SCOPED_TRACE.
struct Case {
    const char *name;
    QByteArray object;
    QDate first, last;
    QStringList expected;
};

TEST(OtherEvents, OccurrencesOnTheUsersDates)
{
    const QDate dec1(2026, 12, 1), dec31(2026, 12, 31);
    // Worked cases. Berlin in December is UTC+1, so 10:00 there is 09:00 UTC and 17:00 here. The
    // weekly rule gives Dec 1, 8, 15, 22 and 29. The EXDATE drops the 8th, and the override moves
    // the 15th to the 16th at 14:00. The cancelled override names 01:00Z, which is 09:00 here, so
    // it removes the 22nd. All-day DTEND is excluded: Feb 6 to 9 shows the 6th, 7th and 8th. A
    // night from 23:00 to 01:30 shows on the second day as '至01:30'.
    const Case cases[] = {
        {"a zone of the object's own: Los Angeles 10:00 is 01:00 the next day here",
         calendar(kLosAngeles + event("DTSTART;TZID=America/Los_Angeles:20260312T100000\n"
                                      "DTEND;TZID=America/Los_Angeles:20260312T110000\n"
                                      "SUMMARY:看牙医\nLOCATION:人民医院口腔科\n")),
         QDate(2026, 3, 1),
         QDate(2026, 3, 31),
         {"2026-03-13 01:00 看牙医（人民医院口腔科）"}},
        {"a zone known by its name only",
         calendar(event("DTSTART;TZID=Europe/Berlin:20261220T100000\nDURATION:PT1H\n"
                        "SUMMARY:Call\n")),
         dec1,
         dec31,
         {"2026-12-20 17:00 Call"}},
        {"UTC",
         calendar(event("DTSTART:20261220T020000Z\nDTEND:20261220T030000Z\n"
                        "SUMMARY:看牙医\nLOCATION:人民医院口腔科\n")),
         dec1,
         dec31,
         {"2026-12-20 10:00 看牙医（人民医院口腔科）"}},
        {"floating times stay as written",
         calendar(event("DTSTART:20261220T100000\nSUMMARY:看牙医\n")),
         dec1,
         dec31,
         {"2026-12-20 10:00 看牙医"}},
        {"weekly, less an EXDATE, one instance moved and one cancelled",
         calendar(event("DTSTART;TZID=Asia/Shanghai:20261201T090000\n"
                        "DTEND;TZID=Asia/Shanghai:20261201T100000\n"
                        "RRULE:FREQ=WEEKLY;COUNT=5\nEXDATE;TZID=Asia/Shanghai:20261208T090000\n"
                        "SUMMARY:例会\n") +
                  event("RECURRENCE-ID;TZID=Asia/Shanghai:20261215T090000\n"
                        "DTSTART;TZID=Asia/Shanghai:20261216T140000\n"
                        "DTEND;TZID=Asia/Shanghai:20261216T150000\nSUMMARY:例会（改期）\n") +
                  event("RECURRENCE-ID:20261222T010000Z\nSTATUS:CANCELLED\n"
                        "DTSTART;TZID=Asia/Shanghai:20261222T090000\nSUMMARY:例会\n")),
         dec1,
         dec31,
         {"2026-12-01 09:00 例会", "2026-12-16 14:00 例会（改期）", "2026-12-29 09:00 例会"}},
        {"a cancelled event",
         calendar(event("DTSTART:20261220T100000\nSTATUS:CANCELLED\n"
                        "SUMMARY:看牙医\n")),
         dec1,
         dec31,
         {}},
        {"an all-day event over three days, DTEND not included",
         calendar(event("DTSTART;VALUE=DATE:20270206\nDTEND;VALUE=DATE:20270209\n"
                        "SUMMARY:春节假期\nLOCATION:老家\n")),
         QDate(2027, 2, 1),
         QDate(2027, 2, 28),
         {"2027-02-06 春节假期", "2027-02-07 春节假期", "2027-02-08 春节假期"}},
        {"a night across midnight shows on both days",
         calendar(event("DTSTART:20261220T230000\nDTEND:20261221T013000\nSUMMARY:夜班\n")),
         dec1,
         dec31,
         {"2026-12-20 23:00 夜班", "2026-12-21 至01:30 夜班"}},
        {"an all-day event partly in the range",
         calendar(event("DTSTART;VALUE=DATE:20261130\nDTEND;VALUE=DATE:20261203\n"
                        "SUMMARY:出差\n")),
         dec1,
         dec31,
         {"2026-12-01 出差", "2026-12-02 出差"}},
        {"a daily rule from long ago, seen in its last days",
         calendar(event("DTSTART:20000101T080000\nRRULE:FREQ=DAILY;UNTIL=20261202T235959\n"
                        "SUMMARY:晨跑\n")),
         dec1,
         dec31,
         {"2026-12-01 08:00 晨跑", "2026-12-02 08:00 晨跑"}},
        {"twice a week since long ago",
         calendar(event("DTSTART;TZID=Asia/Shanghai:20100105T090000\nDURATION:PT30M\n"
                        "RRULE:FREQ=WEEKLY;BYDAY=TU,TH\nSUMMARY:站会\n")),
         QDate(2026, 12, 20),
         QDate(2026, 12, 31),
         {"2026-12-22 09:00 站会", "2026-12-24 09:00 站会", "2026-12-29 09:00 站会",
          "2026-12-31 09:00 站会"}},
        {"the last Friday of each month since 1995",
         calendar(event("DTSTART:19950127T180000\nRRULE:FREQ=MONTHLY;BYDAY=-1FR\n"
                        "SUMMARY:月底聚餐\n")),
         dec1,
         dec31,
         {"2026-12-25 18:00 月底聚餐"}},
        {"every ten minutes since last year, seen on one day",
         calendar(event("DTSTART:20250101T000000\nRRULE:FREQ=MINUTELY;INTERVAL=10;BYHOUR=8\n"
                        "SUMMARY:吃药\n")),
         QDate(2026, 12, 20),
         QDate(2026, 12, 20),
         {"2026-12-20 08:00 吃药", "2026-12-20 08:10 吃药", "2026-12-20 08:20 吃药",
          "2026-12-20 08:30 吃药", "2026-12-20 08:40 吃药", "2026-12-20 08:50 吃药"}},
        {"a yearly rule with an UNTIL before the range",
         calendar(event("DTSTART;VALUE=DATE:20000101\nRRULE:FREQ=YEARLY;UNTIL=20201231\n"
                        "SUMMARY:旧\n")),
         dec1,
         dec31,
         {}},
        {"a bare event and no title",
         event("DTSTART:20261220T100000\nLOCATION:公司\n"),
         dec1,
         dec31,
         {"2026-12-20 10:00 （无标题）（公司）"}},
        {"a to-do is no event",
         calendar("BEGIN:VTODO\nUID:t\nDUE:20261220T100000\nSUMMARY:买菜\nEND:VTODO\n"),
         dec1,
         dec31,
         {}},
        {"not iCalendar at all", "看牙医", dec1, dec31, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh EventObject parses each case's bytes. A bare VEVENT without a calendar is still
        // read. A calendar holding only a VTODO, or text that is no iCalendar at all, is expected
        // to give no lines rather than a failure.
        EXPECT_EQ(shown(EventObject(c.object).occurrencesBetween(c.first, c.last)), c.expected);
    }
}

// Each object would give huge numbers of instances or none after a long search. The cases are:
// secondly from Dec 1; minutely from year 1; daily all-day events reaching year 9999, so every
// earlier instance still covers December; and February 30th, which never occurs. The test passes
// only if each call returns, stays within kMaxOccurrences and gives only dates inside the range.
TEST(OtherEvents, HostileRulesCostABoundedAmount)
{
    const QByteArray objects[] = {
        calendar(event("DTSTART:20261201T000000\nRRULE:FREQ=SECONDLY\nSUMMARY:x\n")),
        calendar(event("DTSTART:00010101T000000\nRRULE:FREQ=MINUTELY\nSUMMARY:x\n")),
        calendar(event("DTSTART;VALUE=DATE:20261201\nDTEND;VALUE=DATE:99991231\n"
                       "RRULE:FREQ=DAILY\nSUMMARY:x\n")),
        calendar(event("DTSTART:20261201T000000\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\n"
                       "SUMMARY:x\n")),
    };
    for (const QByteArray &object : objects) {
        const std::vector<Occurrence> all =
            EventObject(object).occurrencesBetween(QDate(2026, 12, 1), QDate(2026, 12, 31));
        EXPECT_LE(all.size(), size_t(otherevents::kMaxOccurrences));
        for (const Occurrence &o : all)
            EXPECT_TRUE(o.date >= QDate(2026, 12, 1) && o.date <= QDate(2026, 12, 31));
    }
}

// Fixture that stores calendar objects through the inherited dm and reads them back with an
// OtherEventList.
class OtherEventListTest : public test::NotesFixture
{
protected:
    // Saves under an href with a fixed quoted tag. An ASSERT in a void helper only leaves the
    // helper, so the test body goes on after a failed save.
    void store(const QString &href, const QByteArray &data)
    {
        ASSERT_TRUE(dm.saveOtherEvent({href, "\"1\"", data}));
    }
};

TEST_F(OtherEventListTest, DaysLinesSearchAndReload)
{
    store(QStringLiteral("/cal/dentist.ics"),
          calendar(event("DTSTART:20261220T020000Z\nDTEND:20261220T030000Z\n"
                         "SUMMARY:看牙医\nLOCATION:人民医院口腔科\nDESCRIPTION:带医保卡\n")));
    store(QStringLiteral("/cal/trip.ics"),
          calendar(event("DTSTART;VALUE=DATE:20261220\nDTEND;VALUE=DATE:20261222\n"
                         "SUMMARY:出差\n")));
    OtherEventList list(dm);
    // The spy counts emissions of changed. A reload that finds new data emits once, and a reload
    // that finds nothing new emits nothing.
    QSignalSpy changed(&list, &OtherEventList::changed);
    ASSERT_TRUE(list.reload());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(list.reload());
    EXPECT_EQ(changed.count(), 1) << "nothing new, nothing to redraw";

    // Dec 20 holds the trip, all-day over the 20th and 21st since DTEND is excluded, and the
    // dentist at 02:00Z, which is 10:00 here. All-day lines come before timed ones.
    const QDate day(2026, 12, 20);
    EXPECT_EQ(list.linesOn(day), QStringList({"出差", "10:00 看牙医（人民医院口腔科）"}));
    // noteText puts the '日程：' prefix before the day's lines and joins them with '；'.
    EXPECT_EQ(list.noteText(day), QStringLiteral("日程：出差；10:00 看牙医（人民医院口腔科）"));
    // Only two December days have lines: the 20th, with both events, and the 21st, with the trip.
    EXPECT_EQ(list.linesBetween(QDate(2026, 12, 1), QDate(2026, 12, 31)).keys().size(), 2);
    // Dec 25 has no events, so noteText is empty rather than a bare prefix.
    EXPECT_TRUE(list.noteText(day.addDays(5)).isEmpty());

    // One term is in LOCATION and the other only in DESCRIPTION. find must search both fields,
    // although DESCRIPTION never appears in a line.
    for (const QString &text : {QStringLiteral("口腔"), QStringLiteral("医保卡")}) {
        const auto found = list.find(text, QDate(2026, 12, 1));
        ASSERT_EQ(found.size(), 1u) << text.toStdString();
        EXPECT_EQ(found[0].occurrence.date, day);
        EXPECT_TRUE(found[0].matched.contains(text));
    }
    EXPECT_TRUE(list.find(QStringLiteral("口腔"), QDate(2027, 6, 1)).size() == 1)
        << "a past event is found at its last day";

    // Removing the trip is a change, so the next reload emits a second time and Dec 20 keeps only
    // the dentist.
    ASSERT_TRUE(dm.removeOtherEvent(QStringLiteral("/cal/trip.ics")));
    ASSERT_TRUE(list.reload());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(list.linesOn(day), QStringList({"10:00 看牙医（人民医院口腔科）"}));
}

} // namespace
} // namespace tevuna
