// iCalendar files come from any calendar program and any download the user picks: reading one
// must never crash or hang, every event read must span real days, and every yearly day read
// must be written and read back as the same day. A rule read from text never crashes either.
#include "base/ICalendar.h"
#include "notes/YearlyCalendar.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tevuna;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ical::Calendar calendar = ical::parse(bytes);
    if (calendar.events.size() > size_t(ical::kMaxEvents) || calendar.skipped < 0)
        std::abort();
    // A rule as text, as a server hands back the one we wrote beside a refused rule.
    ical::recurrenceFromText(QString::fromUtf8(bytes.left(512)));
    std::vector<yearly::YearlyDay> days;
    for (const ical::Event &event : calendar.events) {
        ical::recurrenceFromText(event.extraValue("X-TEVUNA-RRULE"));
        if (!event.start.isValid() || !event.end.isValid() || event.end <= event.start)
            std::abort();
        if (const auto day = yearly::dayOf(event)) {
            if (!yearly::isValid(*day))
                std::abort();
            days.push_back(*day);
        }
    }
    if (days.empty())
        return 0;

    const QDateTime stamp(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    ical::Writer writer(QStringLiteral("fuzz"));
    for (const yearly::YearlyDay &day : days)
        writer.add(yearly::eventOf(day, 2026), stamp);
    const ical::Calendar back = ical::parse(writer.finish());
    if (back.events.size() != days.size() || back.skipped != 0)
        std::abort();
    for (size_t i = 0; i < days.size(); ++i) {
        yearly::YearlyDay expected = days[i];
        expected.uid = yearly::uidOf(days[i]);
        const auto again = yearly::dayOf(back.events[i]);
        if (!again || *again != expected)
            std::abort();
    }
    return 0;
}
