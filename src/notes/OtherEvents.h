#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <memory>
#include <vector>

namespace tevuna::otherevents {

// What one event of another calendar shows on one of the user's dates.
struct Occurrence {
    QDate date;
    // A time of day only where the event begins (start) or ends (end) on this date: a day it
    // covers wholly (an all-day event, the middle of a long one) has neither.
    QTime start;
    QTime end;
    bool allDay = false; // the event has no time of day at all
    QString summary;
    QString location;
    QString description;
    // One short line: "10:00 看牙医（人民医院口腔科）", "至01:00 夜班" on the day a timed
    // event ends, the summary alone on a day it covers wholly.
    QString line;
    // Which VEVENT of the object it comes from, counted from 0 in the object's order.
    int source = 0;

    bool operator==(const Occurrence &) const = default;
};

// At most this many occurrences come out of one call: a hostile rule costs no more.
inline constexpr int kMaxOccurrences = 2000;

// The line an occurrence shows (see Occurrence::line).
QString lineOf(const Occurrence &occurrence);

// One calendar object as another client stored it (a VCALENDAR, or a bare VEVENT), read once
// and expanded on the user's own dates: recurrences, EXDATEs and moved or cancelled
// instances as the object says, times in the machine's time zone (TZID through the object's
// VTIMEZONE or the zone of that name, UTC, floating times as written).
class EventObject
{
public:
    explicit EventObject(const QByteArray &data);
    ~EventObject();
    EventObject(EventObject &&) noexcept;
    EventObject &operator=(EventObject &&) noexcept;

    // False when nothing could be read from the bytes.
    bool isValid() const;
    // Every occurrence on the dates from first to last, both included, in date order; within a
    // date as the object lists them. No more than limit.
    std::vector<Occurrence> occurrencesBetween(const QDate &first, const QDate &last,
                                               int limit = kMaxOccurrences) const;

private:
    struct Parsed;
    std::unique_ptr<Parsed> m;
};

// Sorts one date's occurrences as a day shows them: whole days first, then by time.
void sortForDay(std::vector<Occurrence> *occurrences);

} // namespace tevuna::otherevents
