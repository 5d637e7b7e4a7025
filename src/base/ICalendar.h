#pragma once

// Events of an iCalendar file (RFC 5545, with RFC 7529's RSCALE and SKIP), read and written
// through libical: the folding, escaping and value syntax are the library's. This is the
// small part of an event the program uses, as plain Qt values.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tevuna::ical {

// The RRULE of an event, as far as a day that comes back every year needs it.
struct Recurrence {
    // "CHINESE", "GREGORIAN" (upper case) or empty for the plain Gregorian rule.
    QString scale;
    bool yearly = false; // FREQ=YEARLY; any other frequency reads as false
    int interval = 1;
    bool bounded = false; // COUNT or UNTIL
    // BYDAY, BYWEEKNO, BYYEARDAY, BYSETPOS, BYHOUR…, a negative or second BYMONTH/BYMONTHDAY:
    // anything the fields below do not say.
    bool otherParts = false;
    int month = 0; // BYMONTH, 0 when not given
    bool leapMonth = false;
    int monthDay = 0; // BYMONTHDAY, 0 when not given
    // SKIP: what a year without the day does. Absent, it is OMIT (no day that year).
    enum class Skip { Omit, Backward, Forward };
    Skip skip = Skip::Omit;
    friend bool operator==(const Recurrence &, const Recurrence &) = default;
};

struct Alarm {
    // The TRIGGER relative to the event's start (RELATED=END already counted in).
    qint64 triggerSeconds = 0;
    QString description;
    // ACKNOWLEDGED (RFC 9074): when a reminder of the event was last seen by its user, in UTC;
    // invalid when never.
    QDateTime acknowledged;
    friend bool operator==(const Alarm &, const Alarm &) = default;
};

struct Event {
    QDate start;
    QDate end; // exclusive: the day after the last day
    QString summary;
    QString description;
    QString uid;
    // X-APPLE-SPECIAL-DAY, which some services set on rest days and make-up workdays.
    QString specialDay;
    // X-APPLE-OMIT-YEAR on DTSTART: the start's year only stands in for an unknown one.
    bool startYearOmitted = false;
    std::optional<Recurrence> rule;
    // RDATE: further days of the event, written only (for servers that refuse a rule).
    QList<QDate> moreDates;
    // The first alarm with a trigger relative to the event.
    std::optional<Alarm> alarm;
    // TRANSP:TRANSPARENT: a note on the day, not time taken.
    bool transparent = false;
    // Other X- properties: name (upper case) and value.
    QList<QPair<QByteArray, QString>> extra;
    // STATUS:CANCELLED
    bool cancelled = false;
    // RECURRENCE-ID: a changed instance of another event of the same UID.
    bool changedInstance = false;
    // The VEVENT's own lines as read (unfolded), for a reader that needs more than the fields
    // above: times in their zones, RDATEs, EXDATEs. Empty in an event made here.
    QByteArray text;

    QString extraValue(const QByteArray &name) const;
};

// Before any other call into libical: it aborts on an error when its errors are fatal (a build
// option), and a hostile file must only ever be an unreadable event.
void quietLibrary();

// A rule as RRULE writes it ("RSCALE=CHINESE;FREQ=YEARLY;…"), and back; nothing for a text
// that is no rule.
QString ruleTextOf(const Recurrence &rule);
std::optional<Recurrence> recurrenceFromText(const QString &text);

struct Calendar {
    bool ok = false; // false: the bytes are not an iCalendar file
    std::vector<Event> events;
    int skipped = 0;       // events without a readable start date
    int dropped = 0;       // readable events past kMaxEvents, not kept
    int beforeYearOne = 0; // events dated in year 0 (no QDate), not kept, not in skipped
    // The file's VTIMEZONE components, as read (unfolded lines).
    QByteArray timezones;
};

// Reads the VEVENTs of a VCALENDAR (UTF-8), one event at a time, so memory follows the
// largest event, not the file. An event without DTEND lasts DURATION, or one day. Bounded for
// any input: at most kMaxEvents events are kept, components nest at most kMaxDepth deep.
inline constexpr int kMaxEvents = 100000;
inline constexpr int kMaxDepth = 16;
Calendar parse(const QByteArray &bytes);

// An iCalendar file written event by event: libical writes each one (folded at 75 octets,
// never inside a character, text escaped), so thousands of events are never held as one tree.
class Writer
{
public:
    explicit Writer(const QString &calendarName);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // An all-day event from start to end (exclusive); empty texts are left out.
    void add(const Event &event, const QDateTime &stamp);
    // The size of the file so far.
    qint64 size() const { return m_head.size() + m_body.size(); }
    QByteArray finish() const;

private:
    QByteArray m_head;
    QByteArray m_body;
};

} // namespace tevuna::ical
