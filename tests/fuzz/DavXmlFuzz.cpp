// A calendar server's answer is outside bytes: reading one must never crash or hang, and
// every href read must come out as one canonical path that reads back as itself.
#include "sync/DavXml.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tevuna::sync;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QUrl base(QStringLiteral("https://dav.example.org/cal/"));
    dav::Multistatus ms;
    if (!dav::parseMultistatus(bytes, base, &ms))
        return 0;
    const auto canonical = [&](const QString &path) {
        return path.startsWith(QLatin1Char('/')) && dav::canonicalPath(path, base) == path;
    };
    for (const dav::Response &r : ms.responses) {
        if (!canonical(r.href) || (!r.principal.isEmpty() && !canonical(r.principal)))
            std::abort();
        for (const QString &home : r.calendarHomes)
            if (!canonical(home))
                std::abort();
        if (r.status != 0 && (r.status < 100 || r.status > 599))
            std::abort();
        // What counts as a member never climbs out of the calendar.
        if (!r.elsewhere && dav::inCollection(r.href, QStringLiteral("/cal/")) &&
            (r.href.contains(QLatin1StringView("/../")) ||
             r.href.endsWith(QLatin1StringView("/..")) ||
             !r.href.startsWith(QLatin1StringView("/cal/"))))
            std::abort();
    }
    dav::namesPrecondition(bytes, u"valid-sync-token");
    return 0;
}
