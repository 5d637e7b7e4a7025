/*
 * Parses one iCalendar object with libical and expands its VEVENTs into per-date Occurrences
 * within a range of dates. occurrencesBetween splits the VEVENTs into series masters (the first
 * per UID without RECURRENCE-ID) and overrides. Each master goes to expandSeries, which turns its
 * EXDATEs and its overrides' RECURRENCE-IDs into exclusions, then feeds DTSTART, RDATEs and RRULE
 * instances through one duplicate filter into place. Overrides are placed on their own. timeOf
 * resolves zones, localWall converts to the machine's zone, and Key compares instances in the
 * series' own zone, while fixed caps bound what one call may read and produce.
 */
#include "notes/OtherEvents.h"

#include "base/ICalendar.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>

namespace tevuna::otherevents {

namespace {

// What one call may cost on a hostile object: instances of one rule looked at, dates listed
// beside it (RDATE, EXDATE, moved instances), days one occurrence may cover.
constexpr int kMaxSteps = 50000;
constexpr int kMaxListed = 1000;
constexpr int kMaxDays = 400;
// 400 days of 86400 seconds: 34,560,000 seconds.
constexpr qint64 kMaxSeconds = qint64(kMaxDays) * 24 * 60 * 60;
// A line stays a line: its texts are cut here.
constexpr int kMaxTextLength = 200;
constexpr int kMaxDescriptionLength = 4000;

// Lets Component free the parsed libical tree when the owning Parsed is destroyed.
struct FreeComponent {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;

// For example, a 250-character text becomes its first 200 characters plus an ellipsis.
QString cut(QString text, int length)
{
    if (text.size() > length)
        text = text.left(length) + QStringLiteral("…");
    return text;
}

// A value on one line: control characters and line breaks become blanks.
QString lineText(const char *value)
{
    if (!value)
        return {};
    QString text = QString::fromUtf8(value);
    // Control characters are blanked first because simplified only collapses whitespace; it then
    // merges runs of blanks and trims the ends.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return cut(text.simplified(), kMaxTextLength);
}

QString longText(const char *value)
{
    if (!value)
        return {};
    QString text = QString::fromUtf8(value);
    // CRLF must be replaced before lone CR, or each CRLF would become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return cut(text.trimmed(), kMaxDescriptionLength);
}

// Rejects null times, years outside 1 to 9999 and impossible dates such as 30 February. A leap
// second of 60 is read as 59, and a date's time fields are not checked.
bool usable(const icaltimetype &t)
{
    return !icaltime_is_null_time(t) && t.year >= 1 && t.year <= 9999 &&
           QDate::isValid(t.year, t.month, t.day) &&
           (t.is_date || QTime::isValid(t.hour, t.minute, std::min(t.second, 59)));
}

// The time as written, without its zone (a wall clock's reading), in Qt's UTC so no
// daylight saving moves it.
QDateTime wallOf(const icaltimetype &t)
{
    // Tagging the reading as UTC means no daylight-saving gap or overlap can shift or invalidate
    // it; for example, 02:30 on a spring-forward day stays 02:30.
    return QDateTime(QDate(t.year, t.month, t.day),
                     t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, std::min(t.second, 59)),
                     Qt::UTC);
}

// A DTSTART, DTEND, EXDATE, RDATE or RECURRENCE-ID with its zone: the object's VTIMEZONE of
// that TZID, else the zone of that name; floating when neither is known.
icaltimetype timeOf(icalproperty *property, icalcomponent *root)
{
    if (!property)
        return icaltime_null_time();
    icalvalue *value = icalproperty_get_value(property);
    if (!value)
        return icaltime_null_time();
    const icalvalue_kind kind = icalvalue_isa(value);
    if (kind != ICAL_DATE_VALUE && kind != ICAL_DATETIME_VALUE)
        return icaltime_null_time();
    icaltimetype t = icalvalue_get_datetime(value);
    if (!usable(t))
        return icaltime_null_time();
    // Dates and UTC times keep what the parser gave them. Any other time is reset to floating,
    // then tied to a zone found from its TZID: the object's own VTIMEZONE first, then two lookups
    // among libical's built-in zones. An unknown TZID leaves it floating.
    if (t.is_date || icaltime_is_utc(t))
        return t;
    t.zone = nullptr;
    icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char *tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (tzid && *tzid) {
        icaltimezone *zone = root ? icalcomponent_get_timezone(root, tzid) : nullptr;
        if (!zone)
            zone = icaltimezone_get_builtin_timezone(tzid);
        if (!zone)
            zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
        t.zone = zone;
    }
    return t;
}

// A time in the machine's zone, read as a wall clock; floating times stay as written.
QDateTime localWall(const icaltimetype &t)
{
    if (t.is_date || !t.zone)
        return wallOf(t);
    // If conversion to UTC gives an unusable time, for example one pushed past year 9999, the time
    // is shown as written instead.
    const icaltimetype utc = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
    if (!usable(utc))
        return wallOf(t);
    const QDateTime local = wallOf(utc).toLocalTime();
    // The result is re-tagged as UTC so later secsTo and addSecs work on wall readings.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

// Where an instance is found among the EXDATEs and the moved instances: its reading in the
// series' own zone.
struct Key {
    QDate date;
    QTime time; // invalid for a date
    bool operator==(const Key &) const = default;
};
// Must agree with Key's operator== for QSet lookups to work.
size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.date, key.time);
}

Key keyIn(icaltimetype t, const icaltimezone *seriesZone)
{
    // For example, an EXDATE at 01:00Z for a series in a +08:00 zone becomes 09:00 in the series'
    // zone, so it matches that instance's key.
    if (!t.is_date && t.zone && seriesZone && t.zone != seriesZone) {
        const icaltimetype converted =
            icaltime_convert_to_zone(t, const_cast<icaltimezone *>(seriesZone));
        if (usable(converted))
            t = converted;
    }
    const QDateTime wall = wallOf(t);
    // A date gets an invalid time, so a date key never equals a timed key.
    return {wall.date(), t.is_date ? QTime() : wall.time()};
}

struct Exclusions {
    QSet<Key> times;
    QSet<QDate> dates; // EXDATEs of a whole date
    void add(const icaltimetype &t, const icaltimezone *seriesZone)
    {
        // A whole-date EXDATE goes into dates and excludes every instance on that date, timed or
        // not.
        if (t.is_date)
            dates.insert(QDate(t.year, t.month, t.day));
        else
            times.insert(keyIn(t, seriesZone));
    }
    bool excludes(const Key &key) const { return dates.contains(key.date) || times.contains(key); }
};

struct Texts {
    QString summary, location, description;
    int source = 0;
};

Texts textsOf(icalcomponent *event, int source)
{
    Texts texts;
    texts.source = source;
    texts.summary = lineText(icalcomponent_get_summary(event));
    // A placeholder keeps the summary, and so each line, from being blank.
    if (texts.summary.isEmpty())
        texts.summary = QStringLiteral("（无标题）");
    texts.location = lineText(icalcomponent_get_location(event));
    texts.description = longText(icalcomponent_get_description(event));
    return texts;
}

// How long an event lasts: days for an all-day event (at least one), seconds otherwise.
qint64 lengthOf(icalcomponent *event, icalcomponent *root, const icaltimetype &start,
                qint64 fallback)
{
    const icaltimetype end =
        timeOf(icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY), root);
    // The fallback stands when there is neither a usable DTEND nor a valid DURATION.
    qint64 length = fallback;
    if (usable(end)) {
        // All day: whole days between the two dates, for example 1 March to 3 March is 2.
        if (start.is_date)
            length = wallOf(start).date().daysTo(wallOf(end).date());
        else if (start.zone && end.zone && !end.is_date)
            length = localWall(start).secsTo(localWall(end));
        else // a floating time, or a mix: as written
            length = wallOf(start).secsTo(wallOf(end));
    } else if (icalproperty *duration =
                   icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(duration);
        if (!icaldurationtype_is_bad_duration(d)) {
            const qint64 seconds = qint64(icaldurationtype_as_int(d));
            // DURATION for an all-day event is truncated to whole days, for example PT36H gives 1.
            length = start.is_date ? seconds / (24 * 60 * 60) : seconds;
        }
    }
    // An all-day event lasts 1 to kMaxDays days, so zero or negative becomes 1; a timed one lasts
    // 0 to kMaxSeconds, so a DTEND before DTSTART gives 0.
    if (start.is_date)
        return std::clamp<qint64>(length, 1, kMaxDays);
    return std::clamp<qint64>(length, 0, kMaxSeconds);
}

bool cancelled(icalcomponent *event)
{
    return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

QString uidOf(icalcomponent *event)
{
    return QString::fromUtf8(icalcomponent_get_uid(event));
}

struct Range {
    QDate first;
    QDate last;
    // The most occurrences out may hold in total, counted across every series of one call.
    int limit = 0;
};

// Puts one instance on every date of the range it covers.
void place(const icaltimetype &start, qint64 length, const Texts &texts, const Range &range,
           std::vector<Occurrence> *out)
{
    const auto add = [&](const QDate &date, const QTime &from, const QTime &to, bool allDay) {
        Occurrence o;
        o.date = date;
        o.start = from;
        o.end = to;
        o.allDay = allDay;
        o.summary = texts.summary;
        o.location = texts.location;
        o.description = texts.description;
        // lineOf reads start, end, allDay, summary and location, so it runs after they are set.
        o.line = lineOf(o);
        o.source = texts.source;
        out->push_back(std::move(o));
    };
    if (start.is_date) {
        const QDate first = wallOf(start).date();
        // For example, a start on 1 March lasting 2 days has last 2 March; the loop is then
        // clipped to the range.
        const QDate last = first.addDays(length - 1);
        for (QDate d = std::max(first, range.first); d <= std::min(last, range.last);
             d = d.addDays(1)) {
            if (int(out->size()) >= range.limit)
                return;
            add(d, {}, {}, true);
        }
        return;
    }
    const QDateTime from = localWall(start);
    const QDateTime to = from.addSecs(length);
    // An end at midnight closes the day before it.
    const QDate lastDay = to > from ? to.addMSecs(-1).date() : from.date();
    for (QDate d = std::max(from.date(), range.first); d <= std::min(lastDay, range.last);
         d = d.addDays(1)) {
        if (int(out->size()) >= range.limit)
            return;
        // Only the first date shows a start and only the date the event ends shows an end, so
        // middle days get neither.
        const QTime begins = d == from.date() ? from.time() : QTime();
        const QTime ends = to > from && d == to.date() ? to.time() : QTime();
        add(d, begins, ends, false);
    }
}

// One series: the master event, its rule and dates, less its EXDATEs and moved instances.
void expandSeries(icalcomponent *master, int source, icalcomponent *root, const Exclusions &moved,
                  const Range &range, std::vector<Occurrence> *out)
{
    const icaltimetype start =
        timeOf(icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY), root);
    if (!usable(start))
        return;
    // Without DTEND or DURATION, an all-day event lasts one day and a timed one lasts zero
    // seconds.
    const qint64 length = lengthOf(master, root, start, start.is_date ? 1 : 0);
    const Texts texts = textsOf(master, source);
    const icaltimezone *zone = start.zone;

    // Copied so the override exclusions passed in stay unchanged. Only the first kMaxListed EXDATE
    // properties are read.
    Exclusions excluded = moved;
    int listed = 0;
    for (icalproperty *p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY);
         p && listed < kMaxListed;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY), ++listed) {
        const icaltimetype t = timeOf(p, root);
        if (usable(t))
            excluded.add(t, zone);
    }

    // Instances are looked at up to a little past the range: converting zones moves a day.
    const QDate stop = range.last.addDays(2);
    // reach is the earliest start whose instance could still cover range.first. An all-day event
    // goes back its length in days; a timed one goes back its whole days plus 2 for zone shifts,
    // for example 259200 seconds gives 5 days.
    const QDate reach = range.first.addDays(-(start.is_date ? length : length / 86400 + 2));
    // One instance given by DTSTART, an RDATE and the rule is placed once. seen is filled before
    // the range check, so repeats outside the range are dropped too.
    QSet<Key> seen;
    const auto instance = [&](icaltimetype t) {
        // Instances are given DTSTART's zone and kind, so their keys compare with the series' own.
        t.zone = start.zone;
        t.is_date = start.is_date;
        const Key key = keyIn(t, zone);
        if (seen.contains(key) || excluded.excludes(key))
            return;
        seen.insert(key);
        if (key.date < reach || key.date > stop)
            return;
        place(t, length, texts, range, out);
    };

    // DTSTART is itself an instance, so a single event takes the same path and can be excluded by
    // a moved instance too.
    instance(start);
    listed = 0;
    for (icalproperty *p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY);
         p && listed < kMaxListed;
         p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY), ++listed) {
        icaltimetype t = timeOf(p, root);
        // timeOf gives a null time for values other than DATE or DATE-TIME, such as periods, so
        // those RDATEs are skipped, as are RDATEs whose kind differs from DTSTART.
        if (!usable(t) || t.is_date != start.is_date)
            continue;
        if (t.zone && zone && t.zone != zone)
            t = icaltime_convert_to_zone(t, const_cast<icaltimezone *>(zone));
        if (usable(t))
            instance(t);
    }

    icalproperty *rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
    if (!rule)
        return;
    const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
    if (recurrence.freq == ICAL_NO_RECURRENCE)
        return;
    icalrecur_iterator *it = icalrecur_iterator_new(recurrence, start);
    if (!it)
        return;
    // A rule begun long ago starts near the range rather than walking every year since (a
    // rule with COUNT must be counted from its start).
    if (recurrence.count == 0 && wallOf(start).date().daysTo(reach) > 366) {
        icaltimetype from = start;
        from.year = reach.year();
        from.month = reach.month();
        from.day = reach.day();
        from.hour = from.minute = from.second = 0;
        icalrecur_iterator_set_start(it, from);
    }
    // The loop is bounded by kMaxSteps and the shared limit. It also ends when the rule runs out,
    // which gives a null time, or passes stop.
    for (int step = 0; step < kMaxSteps && int(out->size()) < range.limit; ++step) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (!usable(next) || wallOf(next).date() > stop)
            break;
        instance(next);
    }
    icalrecur_iterator_free(it);
}

} // namespace

// For example, an occurrence with only an end of 01:00 and summary X gives the end marker, then
// "01:00 X". The location is added only to timed occurrences.
QString lineOf(const Occurrence &o)
{
    QString line;
    if (o.start.isValid())
        line = o.start.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ');
    else if (o.end.isValid())
        line = QStringLiteral("至") + o.end.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ');
    line += o.summary;
    if (!o.allDay && !o.location.isEmpty())
        line += QStringLiteral("（%1）").arg(o.location);
    return line;
}

void sortForDay(std::vector<Occurrence> *occurrences)
{
    // A day covered wholly first; then by when it begins there (an event going on from the
    // day before sorts as beginning at midnight).
    std::stable_sort(occurrences->begin(), occurrences->end(),
                     [](const Occurrence &a, const Occurrence &b) {
                         if (a.date != b.date)
                             return a.date < b.date;
                         // Whole covers both all-day events and the middle days of long ones.
                         const bool wholeA = !a.start.isValid() && !a.end.isValid();
                         const bool wholeB = !b.start.isValid() && !b.end.isValid();
                         if (wholeA != wholeB)
                             return wholeA;
                         // A continuation with only an end time sorts as midnight, so it comes
                         // before timed starts later that day; ties keep the order given.
                         const QTime from = a.start.isValid() ? a.start : QTime(0, 0);
                         const QTime to = b.start.isValid() ? b.start : QTime(0, 0);
                         return from < to;
                     });
}

struct EventObject::Parsed {
    Component root;
};

EventObject::EventObject(const QByteArray &data) : m(std::make_unique<Parsed>())
{
    ical::quietLibrary();
    // libical reads a C string: the bytes up to a NUL are the object.
    const QByteArray text(data.constData(), qsizetype(qstrnlen(data.constData(), data.size())));
    // A parse failure leaves root null, and isValid then reports false.
    m->root.reset(icalparser_parse_string(text.constData()));
}

EventObject::~EventObject() = default;
EventObject::EventObject(EventObject &&) noexcept = default;
EventObject &EventObject::operator=(EventObject &&) noexcept = default;

bool EventObject::isValid() const
{
    // A moved-from object has a null m, so it also reports false.
    return m && m->root;
}

std::vector<Occurrence> EventObject::occurrencesBetween(const QDate &first, const QDate &last,
                                                        int limit) const
{
    std::vector<Occurrence> out;
    // An invalid object, invalid dates, a reversed range or a non-positive limit each give an
    // empty result.
    if (!isValid() || !first.isValid() || !last.isValid() || last < first || limit <= 0)
        return out;
    const Range range{first, last, std::min(limit, kMaxOccurrences)};
    icalcomponent *root = m->root.get();

    std::vector<icalcomponent *> events;
    // A bare VEVENT is the only event; otherwise the VEVENT children are taken, up to kMaxListed.
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        events.push_back(root);
    } else {
        for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
             c && int(events.size()) < kMaxListed;
             c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
            events.push_back(c);
    }

    // Moved or cancelled instances, by the series they belong to.
    QHash<QString, std::vector<icalcomponent *>> overrides;
    QHash<QString, icalcomponent *> masters;
    // The first non-override of each UID becomes the master, and later duplicates are skipped
    // below. Overrides are grouped by UID.
    for (icalcomponent *event : events) {
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
            overrides[uidOf(event)].push_back(event);
        else if (!masters.contains(uidOf(event)))
            masters.insert(uidOf(event), event);
    }

    for (size_t index = 0; index < events.size(); ++index) {
        icalcomponent *event = events[index];
        if (int(out.size()) >= range.limit)
            break;
        const bool isOverride =
            icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        const QString uid = uidOf(event);
        icalcomponent *master = masters.value(uid);
        if (!isOverride) {
            // Skips duplicate masters and cancelled series; the overrides of a cancelled series
            // are dropped below.
            if (master != event || cancelled(event))
                continue;
            const icaltimetype start =
                timeOf(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY), root);
            // RECURRENCE-IDs are keyed in the master's DTSTART zone so they hide the instances
            // they replace.
            Exclusions moved;
            for (icalcomponent *o : overrides.value(uid))
                moved.add(
                    timeOf(icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY), root),
                    start.zone);
            // The VEVENT's position becomes each occurrence's source.
            expandSeries(event, int(index), root, moved, range, &out);
            continue;
        }
        // A moved instance stands on its own; one of a cancelled series goes with it.
        if (cancelled(event) || (master && cancelled(master)))
            continue;
        icaltimetype start =
            timeOf(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY), root);
        // An override without a usable DTSTART keeps its RECURRENCE-ID as its start.
        if (!usable(start))
            start =
                timeOf(icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY), root);
        if (!usable(start))
            continue;
        // When the kinds match, the master's length is the fallback, so an override that moves
        // only DTSTART keeps the series' length.
        qint64 fallback = start.is_date ? 1 : 0;
        if (master) {
            const icaltimetype masterStart =
                timeOf(icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY), root);
            if (usable(masterStart) && masterStart.is_date == start.is_date)
                fallback = lengthOf(master, root, masterStart, fallback);
        }
        place(start, lengthOf(event, root, start, fallback), textsOf(event, int(index)), range,
              &out);
    }
    if (int(out.size()) > range.limit)
        out.resize(size_t(range.limit));
    // Sorted by date alone, so within a date occurrences keep the order placed: VEVENT order, then
    // instance order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Occurrence &a, const Occurrence &b) { return a.date < b.date; });
    return out;
}

} // namespace tevuna::otherevents
