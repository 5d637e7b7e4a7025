#include "base/ICalendar.h"

#include <QStringList>

#include <libical/ical.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace tevuna::ical {

namespace {

struct FreeComponent {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;
struct FreeParser {
    void operator()(icalparser *p) const { icalparser_free(p); }
};
using Parser = std::unique_ptr<icalparser, FreeParser>;
struct FreeBuffer {
    void operator()(char *s) const { icalmemory_free_buffer(s); }
};
using Buffer = std::unique_ptr<char, FreeBuffer>;
struct FreeProperty {
    void operator()(icalproperty *p) const { icalproperty_free(p); }
};
using Property = std::unique_ptr<icalproperty, FreeProperty>;

constexpr qint64 kDaySeconds = 24 * 60 * 60;
// Longer than any calendar covers; keeps day arithmetic on hostile durations in range.
constexpr qint64 kMaxDays = 1000000;

// A value as libical gives it, without what it cannot write back: it drops backspace, form
// feed and carriage return, so a CR is a line break, as the writer makes it.
QString text(const char *value)
{
    if (!value)
        return {};
    QString out = QString::fromUtf8(value);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.remove(QLatin1Char('\b'));
    out.remove(QLatin1Char('\f'));
    return out;
}

// The bytes as libical's line reader wants them (as fgets gives them): up to a line break,
// CR LF and a lone CR both ending a line, NULs (which would end libical's strings) dropped.
// Every content line (a line the next one does not continue) gets kLineEnd before its break:
// libical trims blanks off the end of a line, and a memo's text may end in blanks.
constexpr char kLineEnd = '\x01';

struct Source {
    const char *at;
    const char *end;
    QByteArray pending; // what did not fit into the last chunk
    bool lineOpen = false;
};

char *nextChunk(char *out, size_t size, void *data)
{
    auto *source = static_cast<Source *>(data);
    if (size < 2)
        return nullptr;
    const size_t room = size - 1;
    size_t n = 0;
    const auto put = [&](char c) {
        if (n < room)
            out[n++] = c;
        else
            source->pending += c;
    };
    while (!source->pending.isEmpty() && n < room) {
        out[n++] = source->pending.front();
        source->pending.remove(0, 1);
    }
    // libical reads on while a chunk is full and does not end in a line break.
    bool ended = n > 0 && out[n - 1] == '\n';
    while (!ended && n < room && source->at != source->end) {
        char c = *source->at++;
        if (c == '\0')
            continue;
        if (c == '\r') {
            if (source->at != source->end && *source->at == '\n')
                continue; // the LF ends the line
            c = '\n';
        }
        if (c != '\n') {
            put(c);
            source->lineOpen = true;
            continue;
        }
        const char *next = source->at;
        while (next != source->end && *next == '\0')
            ++next;
        const bool continued = next != source->end && (*next == ' ' || *next == '\t');
        if (!continued)
            put(kLineEnd);
        put('\n');
        source->lineOpen = false;
        ended = true;
    }
    if (!ended && n < room && source->at == source->end && source->lineOpen) {
        put(kLineEnd); // the last line, without a break
        put('\n');
        source->lineOpen = false;
    }
    if (n == 0)
        return nullptr;
    out[n] = '\0';
    return out;
}

// libical also trims blanks off the start of every value. In the texts we read they are the
// memo's own: they go to libical as escapes it reads back as the same blanks ("\t" a tab,
// any other escape a blank).
QByteArray keepingBlanks(const QByteArray &line)
{
    const qsizetype nameEnd = [&] {
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == ';' || line[i] == ':')
                return i;
        }
        return qsizetype(-1);
    }();
    const QByteArray name = line.left(nameEnd).trimmed().toUpper();
    if (nameEnd < 0 || (name != "SUMMARY" && name != "DESCRIPTION"))
        return line;
    // The value starts after the first colon outside a quoted parameter value.
    qsizetype valueStart = -1;
    bool quoted = false;
    for (qsizetype i = nameEnd; i < line.size() && valueStart < 0; ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            valueStart = i + 1;
    }
    if (valueStart < 0)
        return line;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype first = valueStart;
    while (first < line.size() && blank(line[first]))
        ++first;
    qsizetype last = line.size();
    while (last > first && blank(line[last - 1]))
        --last;
    const auto escaped = [](QByteArrayView blanks) {
        QByteArray out;
        for (const char c : blanks)
            out += c == '\t' ? "\\t" : "\\s";
        return out;
    };
    return line.left(valueStart) +
           escaped(QByteArrayView(line).sliced(valueStart, first - valueStart)) +
           line.mid(first, last - first) + escaped(QByteArrayView(line).sliced(last));
}

enum class Boundary { None, Begin, End };

// BEGIN or END as libical's parser tells them: the name before the first ';' or ':'.
Boundary boundaryOf(const char *line, QByteArray *component)
{
    const QByteArray l = QByteArray(line).trimmed();
    const qsizetype colon = l.indexOf(':');
    const qsizetype semicolon = l.indexOf(';');
    qsizetype nameEnd = colon;
    if (semicolon >= 0 && (colon < 0 || semicolon < colon))
        nameEnd = semicolon;
    if (nameEnd < 0)
        return Boundary::None;
    const QByteArray name = l.left(nameEnd).trimmed().toUpper();
    if (name != "BEGIN" && name != "END")
        return Boundary::None;
    *component = colon < 0 ? QByteArray() : l.mid(colon + 1).trimmed().toUpper();
    return name == "BEGIN" ? Boundary::Begin : Boundary::End;
}

QDate dateOf(const icaltimetype &t)
{
    // The four digits of a year: libical also reads "-0240101" as a date.
    if (icaltime_is_null_time(t) || t.year < 1 || t.year > 9999)
        return {};
    return QDate(t.year, t.month, t.day);
}

// Whether an event left unread starts in year 0, a date no calendar of ours shows.
bool startsBeforeYearOne(icalcomponent *c)
{
    icalproperty *start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!start)
        return false;
    const icaltimetype t = icalproperty_get_dtstart(start);
    return !icaltime_is_null_time(t) && t.year == 0 && t.month >= 1 && t.month <= 12;
}

qint64 secondsOf(const icaldurationtype &d)
{
    const qint64 s = qint64(d.seconds) +
                     60 * (qint64(d.minutes) +
                           60 * (qint64(d.hours) + 24 * (qint64(d.days) + 7 * qint64(d.weeks))));
    return d.is_neg ? -s : s;
}

// The values of a BY list: ICAL_RECURRENCE_ARRAY_MAX ends a list that is not full.
template <size_t N> std::vector<short> listOf(const short (&values)[N])
{
    std::vector<short> out;
    for (size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.push_back(values[i]);
    return out;
}

Recurrence recurrenceOf(const icalrecurrencetype &r)
{
    Recurrence out;
    out.scale = text(r.rscale).toUpper();
    out.yearly = r.freq == ICAL_YEARLY_RECURRENCE;
    out.interval = r.interval;
    out.bounded = r.count > 0 || !icaltime_is_null_time(r.until);
    out.skip = r.skip == ICAL_SKIP_BACKWARD  ? Recurrence::Skip::Backward
               : r.skip == ICAL_SKIP_FORWARD ? Recurrence::Skip::Forward
                                             : Recurrence::Skip::Omit;
    out.otherParts = !listOf(r.by_second).empty() || !listOf(r.by_minute).empty() ||
                     !listOf(r.by_hour).empty() || !listOf(r.by_day).empty() ||
                     !listOf(r.by_year_day).empty() || !listOf(r.by_week_no).empty() ||
                     !listOf(r.by_set_pos).empty();
    const std::vector<short> months = listOf(r.by_month);
    if (months.size() == 1) {
        out.month = icalrecurrencetype_month_month(months[0]);
        out.leapMonth = icalrecurrencetype_month_is_leap(months[0]) != 0;
        if (out.month < 1 || out.month > 13)
            out.otherParts = true;
    } else if (months.size() > 1) {
        out.otherParts = true;
    }
    const std::vector<short> days = listOf(r.by_month_day);
    if (days.size() == 1 && days[0] >= 1)
        out.monthDay = days[0];
    else if (!days.empty())
        out.otherParts = true;
    return out;
}

std::optional<Alarm> alarmOf(icalcomponent *event, qint64 eventDays)
{
    for (icalcomponent *a = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(t.time))
            continue; // at a fixed moment, not relative to the event
        Alarm alarm;
        alarm.triggerSeconds = secondsOf(t.duration);
        icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            alarm.triggerSeconds += eventDays * kDaySeconds;
        if (icalproperty *d = icalcomponent_get_first_property(a, ICAL_DESCRIPTION_PROPERTY))
            alarm.description = text(icalproperty_get_description(d));
        if (icalproperty *seen = icalcomponent_get_first_property(a, ICAL_ACKNOWLEDGED_PROPERTY)) {
            const icaltimetype at = icalproperty_get_acknowledged(seen);
            // Only a moment in UTC, as RFC 9074 asks: a floating time names no moment.
            if (!icaltime_is_null_time(at) && !at.is_date && icaltime_is_utc(at))
                alarm.acknowledged = QDateTime::fromSecsSinceEpoch(
                    qint64(icaltime_as_timet_with_zone(at, icaltimezone_get_utc_timezone())),
                    Qt::UTC);
        }
        return alarm;
    }
    return std::nullopt;
}

// The event's fields; false when it has no start date.
bool readEvent(icalcomponent *c, Event &event)
{
    icalproperty *start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!start)
        return false;
    const icaltimetype startTime = icalproperty_get_dtstart(start);
    event.start = dateOf(startTime);
    if (!event.start.isValid())
        return false;
    for (icalparameter *p = icalproperty_get_first_parameter(start, ICAL_X_PARAMETER); p;
         p = icalproperty_get_next_parameter(start, ICAL_X_PARAMETER)) {
        if (qstricmp(icalparameter_get_xname(p), "X-APPLE-OMIT-YEAR") == 0)
            event.startYearOmitted =
                text(icalparameter_get_xvalue(p)).trimmed().toInt() == event.start.year();
    }

    bool hasEnd = false;
    if (icalproperty *end = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        event.end = dateOf(icalproperty_get_dtend(end));
        hasEnd = true;
    }
    if (!hasEnd || !event.end.isValid() || event.end <= event.start) {
        qint64 days = 1;
        if (icalproperty *d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY))
            days = std::min(secondsOf(icalproperty_get_duration(d)) / kDaySeconds, kMaxDays);
        event.end = event.start.addDays(std::max<qint64>(1, days));
    }

    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_SUMMARY_PROPERTY))
        event.summary = text(icalproperty_get_summary(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY))
        event.description = text(icalproperty_get_description(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_UID_PROPERTY))
        // Blanks at its ends do not survive a write (libical trims them as it reads), and an
        // escape libical does not know reads as one: without them the UID reads back the same.
        event.uid = text(icalproperty_get_uid(p)).trimmed();
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_TRANSP_PROPERTY))
        event.transparent = icalproperty_get_transp(p) == ICAL_TRANSP_TRANSPARENT;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const QByteArray name = QByteArray(icalproperty_get_x_name(p)).toUpper();
        if (name.isEmpty() || name == "X-LIC-ERROR")
            continue;
        const QString value = text(icalproperty_get_x(p));
        if (name == "X-APPLE-SPECIAL-DAY")
            event.specialDay = value.trimmed().toUpper();
        else
            event.extra.append({name, value});
    }
    event.cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
    event.changedInstance =
        icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.freq != ICAL_NO_RECURRENCE)
            event.rule = recurrenceOf(rule);
    }
    event.alarm = alarmOf(c, event.start.daysTo(event.end));
    return true;
}

// Line breaks as iCalendar knows them: one LF each (libical writes it as "\n").
QByteArray lines(const QString &value)
{
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    v.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    v.replace(QChar::LineSeparator, QLatin1Char('\n'));
    v.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return v.toUtf8();
}

icaltimetype dateValue(const QDate &date)
{
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

QString ruleText(const Recurrence &rule)
{
    QStringList parts;
    if (!rule.scale.isEmpty())
        parts << QStringLiteral("RSCALE=") + rule.scale;
    parts << QStringLiteral("FREQ=YEARLY");
    if (rule.interval != 1)
        parts << QStringLiteral("INTERVAL=%1").arg(rule.interval);
    if (rule.month > 0)
        parts << QStringLiteral("BYMONTH=%1%2")
                     .arg(rule.month)
                     .arg(rule.leapMonth ? QStringLiteral("L") : QString());
    if (rule.monthDay > 0)
        parts << QStringLiteral("BYMONTHDAY=%1").arg(rule.monthDay);
    // OMIT is what no SKIP says, and how the programs that write it leave it.
    if (rule.skip == Recurrence::Skip::Backward)
        parts << QStringLiteral("SKIP=BACKWARD");
    else if (rule.skip == Recurrence::Skip::Forward)
        parts << QStringLiteral("SKIP=FORWARD");
    return parts.join(QLatin1Char(';'));
}

// The component's text through libical; empty when it could not be written.
QByteArray written(icalcomponent *c)
{
    const Buffer s(icalcomponent_as_ical_string_r(c));
    return s ? QByteArray(s.get()) : QByteArray();
}

void addText(icalcomponent *c, icalproperty *(*make)(const char *), const QString &value)
{
    if (!value.isEmpty())
        icalcomponent_add_property(c, make(lines(value).constData()));
}

} // namespace

void quietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        icalerror_set_errors_are_fatal(0);
        // Made once here: libical builds it lazily, unguarded, and exports run on a thread.
        icaltimezone_get_utc_timezone();
    });
}

QString ruleTextOf(const Recurrence &rule)
{
    return ruleText(rule);
}

std::optional<Recurrence> recurrenceFromText(const QString &text)
{
    quietLibrary();
    const QByteArray bytes = text.toUtf8();
    const icalrecurrencetype r = icalrecurrencetype_from_string(bytes.constData());
    if (r.freq == ICAL_NO_RECURRENCE)
        return std::nullopt;
    return recurrenceOf(r);
}

QString Event::extraValue(const QByteArray &name) const
{
    for (const auto &[n, value] : extra) {
        if (n == name)
            return value;
    }
    return {};
}

// The zones of a file are read again with each of its events: a real file's are a few KB.
constexpr qsizetype kMaxZoneBytes = 1024 * 1024;

Calendar parse(const QByteArray &bytes)
{
    quietLibrary();
    Calendar calendar;
    Source source{bytes.constData(), bytes.constData() + bytes.size(), {}, false};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        source.at += 3;
    const Parser reader(icalparser_new());
    if (!reader)
        return calendar;
    icalparser_set_gen_data(reader.get(), &source);

    // Only an event's own lines go to a parser of its own, which gives the event back at its
    // END; the calendar around the events is never built.
    Parser eventParser;
    int depth = 0;
    bool tooDeep = false;
    bool sawCalendar = false;
    QByteArray eventText;
    int zoneDepth = 0; // inside a VTIMEZONE (with its STANDARD and DAYLIGHT parts)
    // The event libical gave back, or none for one left unread (the parser frees what it
    // holds of that one).
    const auto finishEvent = [&](Component event) {
        Event e;
        if (event && readEvent(event.get(), e)) {
            e.text = std::move(eventText);
            if (int(calendar.events.size()) < kMaxEvents)
                calendar.events.push_back(std::move(e));
            else
                ++calendar.dropped;
        } else if (event && startsBeforeYearOne(event.get())) {
            ++calendar.beforeYearOne;
        } else {
            ++calendar.skipped;
        }
        eventParser.reset();
        eventText.clear();
        depth = 0;
        tooDeep = false;
    };
    while (const Buffer raw{icalparser_get_line(reader.get(), nextChunk)}) {
        QByteArray line(raw.get());
        if (line.endsWith(kLineEnd))
            line.chop(1);
        QByteArray component;
        const Boundary boundary = boundaryOf(line.constData(), &component);
        if (depth == 0) {
            if (boundary == Boundary::Begin && component == "VCALENDAR")
                sawCalendar = true;
            if (zoneDepth > 0 || (boundary == Boundary::Begin && component == "VTIMEZONE")) {
                // Kept as text, bounded like the file: the zones are few and small.
                if (boundary == Boundary::Begin)
                    ++zoneDepth;
                if (boundary == Boundary::End)
                    --zoneDepth;
                if (zoneDepth <= kMaxDepth && calendar.timezones.size() < kMaxZoneBytes)
                    calendar.timezones += line + "\r\n";
                continue;
            }
            if (boundary != Boundary::Begin || component != "VEVENT")
                continue;
            eventParser.reset(icalparser_new());
            if (!eventParser)
                break;
        }
        if (boundary == Boundary::Begin && ++depth > kMaxDepth)
            tooDeep = true;
        if (boundary == Boundary::End)
            --depth;
        if (tooDeep) {
            // Not fed on: a deep tree would also be freed by deep recursion.
            if (depth == 0)
                finishEvent(nullptr);
            continue;
        }
        eventText += line + "\r\n";
        line = keepingBlanks(line);
        if (icalcomponent *done = icalparser_add_line(eventParser.get(), line.data()))
            finishEvent(Component(done));
    }
    if (eventParser) // the file ended inside an event
        finishEvent(nullptr);
    calendar.ok = sawCalendar;
    return calendar;
}

Writer::Writer(const QString &calendarName)
{
    quietLibrary();
    const Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Tevuna//Tevuna Desktop Calendar//ZH"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    icalproperty *name = icalproperty_new_x(lines(calendarName).constData());
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(calendar.get(), name);
    // The calendar without its END: the events go in between.
    m_head = written(calendar.get());
    m_head.truncate(std::max<qsizetype>(0, m_head.lastIndexOf("END:VCALENDAR")));
}

Writer::~Writer() = default;

void Writer::add(const Event &event, const QDateTime &stamp)
{
    const Component c(icalcomponent_new(ICAL_VEVENT_COMPONENT));
    if (!event.uid.isEmpty()) // as it came: an identifier, not text with lines
        icalcomponent_add_property(c.get(), icalproperty_new_uid(event.uid.toUtf8().constData()));
    icalcomponent_add_property(
        c.get(), icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                     time_t(stamp.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone())));
    icalcomponent_add_property(c.get(), icalproperty_new_dtstart(dateValue(event.start)));
    if (event.end.isValid())
        icalcomponent_add_property(c.get(), icalproperty_new_dtend(dateValue(event.end)));
    addText(c.get(), icalproperty_new_summary, event.summary);
    addText(c.get(), icalproperty_new_description, event.description);
    if (event.rule) {
        // Parsed by libical from the rule's text, so only a rule it reads is written.
        if (Property rule{icalproperty_new_from_string(
                ("RRULE:" + ruleText(*event.rule)).toUtf8().constData())};
            rule && icalproperty_isa(rule.get()) == ICAL_RRULE_PROPERTY)
            icalcomponent_add_property(c.get(), rule.release());
    }
    for (const QDate &date : event.moreDates) {
        icaldatetimeperiodtype rdate{};
        rdate.time = dateValue(date);
        rdate.period = icalperiodtype_null_period();
        icalproperty *p = icalproperty_new_rdate(rdate);
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
        icalcomponent_add_property(c.get(), p);
    }
    if (event.transparent)
        icalcomponent_add_property(c.get(), icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    for (const auto &[name, value] : event.extra) {
        icalproperty *x = icalproperty_new_x(lines(value).constData());
        icalproperty_set_x_name(x, name.constData());
        icalcomponent_add_property(c.get(), x);
    }
    if (event.alarm) {
        icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // An alarm that shows something must say what (RFC 5545, 3.6.6).
        const QString description =
            event.alarm->description.isEmpty() ? event.summary : event.alarm->description;
        icalcomponent_add_property(alarm,
                                   icalproperty_new_description(lines(description).constData()));
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        // libical counts a duration's seconds in an int.
        trigger.duration = icaldurationtype_from_int(
            int(std::clamp<qint64>(event.alarm->triggerSeconds, -std::numeric_limits<int>::max(),
                                   std::numeric_limits<int>::max())));
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        if (event.alarm->acknowledged.isValid())
            icalcomponent_add_property(alarm,
                                       icalproperty_new_acknowledged(icaltime_from_timet_with_zone(
                                           time_t(event.alarm->acknowledged.toSecsSinceEpoch()), 0,
                                           icaltimezone_get_utc_timezone())));
        icalcomponent_add_component(c.get(), alarm);
    }
    m_body += written(c.get());
}

QByteArray Writer::finish() const
{
    return m_head + m_body + "END:VCALENDAR\r\n";
}

} // namespace tevuna::ical
