#include "notes/YearlyCalendar.h"

#include "notes/uDM.h"

#include <algorithm>

namespace tevuna::yearly {

namespace {

constexpr qint64 kDaySeconds = 24 * 60 * 60;
// Before this year the engine counts days of the Julian calendar, while iCalendar writes every
// date in the Gregorian one: DTSTART is then taken from a later year.
constexpr int kFirstExchangeYear = 1583;
// The first year where DTSTART cannot say it: unknown (0), or before kFirstExchangeYear.
const QByteArray kFirstYearProperty = "X-TEVUNA-FIRST-YEAR";

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The reminder an alarm stands for: its day before the occurrence (the nearest we offer that
// is not later) and its time of day.
void setReminder(YearlyDay &day, const ical::Alarm &alarm)
{
    const qint64 dayOffset = floorDiv(alarm.triggerSeconds, kDaySeconds);
    day.remindMinutes = int((alarm.triggerSeconds - dayOffset * kDaySeconds) / 60);
    const qint64 before = std::max<qint64>(0, -dayOffset);
    const auto *offered = std::find_if(std::begin(kReminderDays), std::end(kReminderDays),
                                       [before](int d) { return d >= before; });
    day.remindDaysBefore =
        offered != std::end(kReminderDays) ? *offered : std::end(kReminderDays)[-1];
}

ical::Recurrence::Skip skipOf(YearlyDay::Skip skip)
{
    switch (skip) {
    case YearlyDay::Skip::Omit:
        return ical::Recurrence::Skip::Omit;
    case YearlyDay::Skip::Forward:
        return ical::Recurrence::Skip::Forward;
    case YearlyDay::Skip::Backward:
        break;
    }
    return ical::Recurrence::Skip::Backward;
}

YearlyDay::Skip skipOf(ical::Recurrence::Skip skip)
{
    switch (skip) {
    case ical::Recurrence::Skip::Omit:
        return YearlyDay::Skip::Omit;
    case ical::Recurrence::Skip::Forward:
        return YearlyDay::Skip::Forward;
    case ical::Recurrence::Skip::Backward:
        break;
    }
    return YearlyDay::Skip::Backward;
}

bool sameDate(const YearlyDay &a, const YearlyDay &b)
{
    return a.name == b.name && a.lunar == b.lunar && a.month == b.month && a.day == b.day &&
           a.leap == b.leap;
}

} // namespace

QString uidOf(const YearlyDay &day)
{
    return day.uid.isEmpty() ? QStringLiteral("yearly-%1@tevuna").arg(day.id) : day.uid;
}

ical::Event eventOf(const YearlyDay &day, int thisYear)
{
    ical::Event event;
    event.uid = uidOf(day);
    event.summary = day.name;
    event.description = dateText(day);
    event.transparent = true;

    std::optional<Occurrence> first;
    if (day.firstYear >= kFirstExchangeYear)
        first = occurrenceIn(day, day.firstYear);
    if (!first) {
        // A day its rule leaves out of some years: the nearest year from this one that has it;
        // for one no year of the calendar has, the day the year would have (the rule itself
        // still says it is left out).
        const int from = std::clamp(thisYear, kFirstExchangeYear, kLastYear);
        for (int year = from; !first && year <= kLastYear; ++year)
            first = occurrenceIn(day, year);
        for (int year = from - 1; !first && year >= kFirstExchangeYear; --year)
            first = occurrenceIn(day, year);
        if (!first) {
            YearlyDay moved = day;
            moved.skip = YearlyDay::Skip::Backward;
            first = occurrenceIn(moved, from);
        }
        event.extra.append({kFirstYearProperty, QString::number(day.firstYear)});
    }
    if (first) {
        event.start = first->date;
        event.end = first->date.addDays(1);
    }

    ical::Recurrence rule;
    rule.yearly = true;
    rule.month = day.month;
    rule.monthDay = day.day;
    if (day.lunar) {
        rule.scale = QStringLiteral("CHINESE");
        rule.leapMonth = day.leap;
        rule.skip = skipOf(day.skip);
    } else if (day.month == 2 && day.day == 29) {
        // Our 2-29 falls on 2-28 in common years. RFC 5545 alone would leave those years out;
        // RFC 7529 says it, and a program that knows only RFC 5545 still shows the leap years.
        rule.scale = QStringLiteral("GREGORIAN");
        rule.skip = skipOf(day.skip);
    }
    event.rule = rule;

    if (day.hasReminder())
        event.alarm = ical::Alarm{-day.remindDaysBefore * kDaySeconds + day.remindMinutes * 60LL,
                                  QStringLiteral("%1（%2）").arg(day.name, dateText(day)),
                                  {}};
    return event;
}

std::optional<YearlyDay> dayOf(const ical::Event &event)
{
    if (!event.rule || !event.start.isValid())
        return std::nullopt;
    const ical::Recurrence &rule = *event.rule;
    if (!rule.yearly || rule.interval != 1 || rule.bounded || rule.otherParts)
        return std::nullopt;
    const bool lunar = rule.scale == QLatin1String("CHINESE");
    if (!lunar && !rule.scale.isEmpty() && rule.scale != QLatin1String("GREGORIAN"))
        return std::nullopt;

    YearlyDay day;
    if (lunar) {
        const std::optional<YearlyDay> start = fromDate(event.start, true);
        if (!start)
            return std::nullopt;
        day = *start;
    } else {
        // iCalendar's dates are Gregorian in every year, as QDate's are.
        day.lunar = false;
        day.month = event.start.month();
        day.day = event.start.day();
        day.firstYear = event.start.year();
    }
    if (rule.month > 0) {
        day.month = rule.month;
        day.leap = rule.leapMonth;
    }
    if (rule.monthDay > 0)
        day.day = rule.monthDay;
    // The rule matters only for a day some years lack; any other keeps ours, so that the day
    // reads back as it was written.
    if (day.lunar || (day.month == 2 && day.day == 29))
        day.skip = skipOf(rule.skip);

    bool known = false;
    const int firstYear = event.extraValue(kFirstYearProperty).trimmed().toInt(&known);
    if (known)
        day.firstYear = firstYear;
    else if (event.startYearOmitted)
        day.firstYear = 0;

    day.name = event.summary.simplified();
    day.uid = event.uid;
    if (event.alarm)
        setReminder(day, *event.alarm);
    if (!isValid(day))
        return std::nullopt;
    return day;
}

bool merge(TDM &dm, const std::vector<YearlyDay> &incoming, Merged *merged, QString *error)
{
    std::vector<YearlyDay> stored;
    if (!dm.loadYearlyDays(&stored, error))
        return false;
    for (YearlyDay day : incoming) {
        auto match = stored.end();
        if (!day.uid.isEmpty())
            match = std::find_if(stored.begin(), stored.end(),
                                 [&](const YearlyDay &s) { return uidOf(s) == day.uid; });
        if (match == stored.end())
            match = std::find_if(stored.begin(), stored.end(),
                                 [&](const YearlyDay &s) { return sameDate(s, day); });
        if (match == stored.end()) {
            day.id = 0;
            if (!dm.saveYearlyDay(&day, error))
                return false;
            stored.push_back(day);
            ++merged->added;
            continue;
        }
        day.id = match->id;
        // A stored UID stays; our own export's stand-in for none is no new UID.
        if (!match->uid.isEmpty() || day.uid == uidOf(*match))
            day.uid = match->uid;
        if (day == *match) {
            ++merged->present;
            continue;
        }
        if (!dm.saveYearlyDay(&day, error))
            return false;
        *match = day;
        ++merged->updated;
    }
    return true;
}

} // namespace tevuna::yearly
