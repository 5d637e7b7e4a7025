// Holiday files come from the user's editor and from any iCalendar file the user picks:
// reading either must never crash, every day read must be a real date, and what is written
// back must read again as the same days.
#include "base/HolidaysFile.h"
#include "base/ICalendar.h"

#include <QDate>

#include <cstdint>
#include <cstdlib>

namespace {

void checkDays(const std::vector<tevuna::calendar::RestDay> &days)
{
    for (const tevuna::calendar::RestDay &d : days) {
        if (!QDate(d.key / 10000, d.key / 100 % 100, d.key % 100).isValid() ||
            d.kind == tevuna::calendar::RestKind::None)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const tevuna::holidays::Parsed parsed =
        tevuna::holidays::parse(tevuna::holidays::decodeLines(bytes));
    checkDays(parsed.days);
    QStringList written;
    for (const tevuna::calendar::RestDay &d : parsed.days)
        written.append(tevuna::holidays::lineOf(d));
    const tevuna::holidays::Parsed again = tevuna::holidays::parse(written);
    if (again.days.size() != parsed.days.size() || !again.problems.isEmpty())
        std::abort();
    for (std::size_t i = 0; i < parsed.days.size(); ++i) {
        if (again.days[i].key != parsed.days[i].key || again.days[i].kind != parsed.days[i].kind)
            std::abort();
    }

    const tevuna::ical::Calendar calendar = tevuna::ical::parse(bytes);
    const tevuna::holidays::Imported imported = tevuna::holidays::fromCalendar(calendar);
    checkDays(imported.days);
    for (const tevuna::calendar::RestDay &d : imported.days) {
        // An imported name must survive the file: one field, no line break.
        const tevuna::holidays::Parsed line =
            tevuna::holidays::parse({tevuna::holidays::lineOf(d)});
        if (line.days.size() != 1 || line.days[0].name != d.name)
            std::abort();
    }
    return 0;
}
