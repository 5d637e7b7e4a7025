// Another client's calendar objects arrive from the server as they are: expanding one must
// never crash or run on, and what comes out stays on the dates asked for, within the cap.
#include "notes/OtherEvents.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tevuna::otherevents;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const EventObject object(bytes);
    const QDate first(2026, 11, 29), last(2027, 1, 9);
    const std::vector<Occurrence> all = object.occurrencesBetween(first, last);
    if (all.size() > size_t(kMaxOccurrences))
        std::abort();
    for (const Occurrence &o : all) {
        if (o.date < first || o.date > last || o.line.isEmpty())
            std::abort();
    }
    return 0;
}
