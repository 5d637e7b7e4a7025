/*
 * Keeps each stored event's raw bytes beside its parsed EventObject, so reload can compare fresh
 * bytes from the notes database and rebuild, and emit changed, only when they differ. Every query
 * goes through occurrencesBetween, which gathers occurrences from all objects under one shared cap
 * and sorts them for display. linesBetween groups their lines by date, and linesOn and noteText
 * narrow that to one day. find searches each event's texts around a given day. Until reload
 * succeeds, m_events is empty and every query returns nothing.
 */
#include "notes/OtherEventList.h"

#include "notes/uDM.h"

#include <algorithm>

namespace tevuna {

namespace {

// The line under the calendar names this many and counts the rest.
constexpr int kNoteLines = 3;
// Search looks this far ahead for an event's next occurrence, and this far back for its last.
constexpr int kSearchAheadDays = 2 * 366;
constexpr int kSearchBackDays = 10 * 366;

// Fields are tried in the order summary, location, description, and the first one holding the text
// is copied into *matched, which must not be null. For example, text found only in the location
// makes matched the whole location.
bool matches(const otherevents::Occurrence &o, const QString &text, QString *matched)
{
    for (const QString *field : {&o.summary, &o.location, &o.description}) {
        if (field->contains(text, Qt::CaseInsensitive)) {
            *matched = *field;
            return true;
        }
    }
    return false;
}

} // namespace

OtherEventList::OtherEventList(TDM &dm, QObject *parent) : QObject(parent), m_dm(dm) {}

bool OtherEventList::reload(QString *error)
{
    std::vector<TDM::OtherEvent> stored;
    if (!m_dm.otherEvents(&stored, error))
        return false;
    // The four-iterator std::equal also compares lengths, so an added or removed event counts as a
    // change. Only the bytes are compared, in order, so the same events in a new order still
    // rebuild.
    const bool same =
        std::equal(stored.begin(), stored.end(), m_events.begin(), m_events.end(),
                   [](const TDM::OtherEvent &a, const Stored &b) { return a.data == b.data; });
    if (same)
        return true;
    std::vector<Stored> events;
    events.reserve(stored.size());
    for (const TDM::OtherEvent &event : stored)
        events.push_back({event.data, otherevents::EventObject(event.data)});
    m_events = std::move(events);
    emit changed();
    return true;
}

std::vector<otherevents::Occurrence> OtherEventList::occurrencesBetween(const QDate &first,
                                                                        const QDate &last) const
{
    std::vector<otherevents::Occurrence> all;
    for (const Stored &event : m_events) {
        // The room shrinks as objects add occurrences, so the total stays within kMaxOccurrences.
        // For example, after one object gives 1990, the next may add at most 10, and later events
        // add none.
        const int room = otherevents::kMaxOccurrences - int(all.size());
        if (room <= 0)
            break;
        std::vector<otherevents::Occurrence> some =
            event.object.occurrencesBetween(first, last, room);
        std::move(some.begin(), some.end(), std::back_inserter(all));
    }
    // Each object's list is in date order, but their concatenation is not, so the whole list is
    // sorted again; the stable sort keeps list order for ties.
    otherevents::sortForDay(&all);
    return all;
}

QHash<QDate, QStringList> OtherEventList::linesBetween(const QDate &first, const QDate &last) const
{
    QHash<QDate, QStringList> lines;
    for (const otherevents::Occurrence &o : occurrencesBetween(first, last))
        lines[o.date] << o.line;
    return lines;
}

QStringList OtherEventList::linesOn(const QDate &date) const
{
    return linesBetween(date, date).value(date);
}

QString OtherEventList::noteText(const QDate &date) const
{
    const QStringList lines = linesOn(date);
    if (lines.isEmpty())
        return {};
    // The count appended is the total, not the remainder: five lines name three and say 5.
    QString text = QStringLiteral("日程：") + lines.mid(0, kNoteLines).join(QStringLiteral("；"));
    if (lines.size() > kNoteLines)
        text += QStringLiteral(" 等 %1 项").arg(lines.size());
    return text;
}

std::vector<OtherEventList::Found> OtherEventList::find(const QString &text,
                                                        const QDate &today) const
{
    std::vector<Found> found;
    if (text.isEmpty())
        return found;
    for (const Stored &event : m_events) {
        Found hit;
        // The next occurrence; else the last one before today, the nearer years first.
        bool have = false;
        // The first match in date order is the nearest upcoming occurrence, so the loop stops
        // there.
        for (const otherevents::Occurrence &o :
             event.object.occurrencesBetween(today, today.addDays(kSearchAheadDays))) {
            if (matches(o, text, &hit.matched)) {
                hit.occurrence = o;
                have = true;
                break;
            }
        }
        // The past year is searched first in its own call, so a frequent event's recent
        // occurrences are not cut short by the cap on the wide ten-year window. Each window is
        // walked newest first, so the latest past match wins.
        for (const auto &[from, to] :
             {std::pair(today.addDays(-366), today.addDays(-1)),
              std::pair(today.addDays(-kSearchBackDays), today.addDays(-367))}) {
            if (have)
                break;
            const std::vector<otherevents::Occurrence> past =
                event.object.occurrencesBetween(from, to);
            for (auto it = past.rbegin(); it != past.rend(); ++it) {
                if (matches(*it, text, &hit.matched)) {
                    hit.occurrence = *it;
                    have = true;
                    break;
                }
            }
        }
        if (have)
            found.push_back(std::move(hit));
    }
    // Past matches sort before upcoming ones, and events with the same date keep their list order.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.occurrence.date < b.occurrence.date;
    });
    return found;
}

} // namespace tevuna
