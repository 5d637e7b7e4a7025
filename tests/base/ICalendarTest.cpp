// The iCalendar reader over libical: line breaks as any program writes them, and files that
// are cut off or nest without end.
#include "base/ICalendar.h"

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Two events; the first summary is folded inside a character (a fold counts octets).
const QByteArray kCalendar = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:a\n"
                             "DTSTART;VALUE=DATE:20270206\nSUMMARY:春节\xE5\n \x81\x87期\n"
                             "END:VEVENT\nBEGIN:VEVENT\nDTSTART:20271001T080000Z\n"
                             "DTEND:20271008T080000Z\nSUMMARY:国庆\\, 节\nEND:VEVENT\n"
                             "END:VCALENDAR\n";

// One input for the parameterised suite below; `what` becomes the test's name, so it may hold only
// letters, digits and underscores.
struct LineBreakCase {
    const char *what;
    QByteArray bytes;
};

// Returns kCalendar with every "\n" turned into `lineBreak`, with `prefix` in front. With "\r\n"
// and the three-byte prefix, the result is those three bytes, then "BEGIN:VCALENDAR\r\n", and so
// on.
QByteArray withBreaks(const QByteArray &lineBreak, const QByteArray &prefix = {})
{
    QByteArray out = kCalendar;
    // The replacement runs before the prefix is added, so the prefix's bytes are never rewritten.
    out.replace("\n", lineBreak);
    return prefix + out;
}

class ICalendarLineBreaks : public ::testing::TestWithParam<LineBreakCase>
{};

TEST_P(ICalendarLineBreaks, GiveTheSameEvents)
{
    // Every case must give the same two events and skip nothing, whatever the line breaks or
    // leading bytes.
    const ical::Calendar calendar = ical::parse(GetParam().bytes);
    ASSERT_TRUE(calendar.ok);
    EXPECT_EQ(calendar.skipped, 0);
    ASSERT_EQ(calendar.events.size(), 2u);
    EXPECT_EQ(calendar.events[0].summary, QStringLiteral("春节假期"));
    EXPECT_EQ(calendar.events[0].start, QDate(2027, 2, 6));
    // The first event has a date-only DTSTART and no DTEND, and its expected end is the next day,
    // 2027-02-07.
    EXPECT_EQ(calendar.events[0].end, QDate(2027, 2, 7));
    // The source's escaped "\," must come back as a plain ", ".
    EXPECT_EQ(calendar.events[1].summary, QStringLiteral("国庆, 节"));
    EXPECT_EQ(calendar.events[1].end, QDate(2027, 10, 8));
}

// Each case is named by `what`, e.g. AsWritten/ICalendarLineBreaks.GiveTheSameEvents/CrLf; the
// explicit length 2 in the last case keeps the NUL that follows each line break.
INSTANTIATE_TEST_SUITE_P(
    AsWritten, ICalendarLineBreaks,
    ::testing::Values(LineBreakCase{"CrLf", withBreaks("\r\n")},
                      LineBreakCase{"Lf", withBreaks("\n")},
                      LineBreakCase{"LoneCr", withBreaks("\r")},
                      LineBreakCase{"CrLfAfterAByteOrderMark", withBreaks("\r\n", "\xEF\xBB\xBF")},
                      LineBreakCase{"WithNulBytes", withBreaks(QByteArray("\n\0", 2))}),
    [](const auto &c) { return std::string(c.param.what); });

// The first event nests 100000 VALARMs. The last VEVENT gets neither END:VEVENT nor END:VCALENDAR,
// so the file ends inside it.
TEST(ICalendar, SkipsAnEventNestedTooDeepOrCutOffAndReadsTheRest)
{
    QByteArray deep = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART;VALUE=DATE:20270101\n";
    for (int i = 0; i < 100000; ++i)
        deep += "BEGIN:VALARM\n";
    for (int i = 0; i < 100000; ++i)
        deep += "END:VALARM\n";
    deep += "END:VEVENT\nBEGIN:VEVENT\nDTSTART;VALUE=DATE:20270102\nEND:VEVENT\n"
            "BEGIN:VEVENT\nDTSTART;VALUE=DATE:20270103\n";
    const ical::Calendar calendar = ical::parse(deep);
    ASSERT_TRUE(calendar.ok);
    ASSERT_EQ(calendar.events.size(), 1u);
    EXPECT_EQ(calendar.events[0].start, QDate(2027, 1, 2));
    // Only the middle event, dated 2027-01-02, survives, and `ok` stays true although two events
    // are dropped.
    EXPECT_EQ(calendar.skipped, 2) << "the deep one and the one the file cuts off";
}

} // namespace
