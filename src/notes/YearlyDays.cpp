/*
 * Finds where a yearly day falls by converting between QDate's Julian day numbers and the calendar
 * engine's labels and lunar dates. occurrenceIn does the core work: it checks the day, turns its
 * lunar or Gregorian rule into a real date for one year of the day's own calendar, and applies the
 * skip rule when that year lacks the day. occurrencesBetween and nextOccurrence walk years and
 * filter the results by date, and sortByNext sorts on nextOccurrence. The text functions format
 * names, dates, year counts and reminders, and reminderTime shifts an occurrence by its reminder
 * setting.
 */
#include "notes/YearlyDays.h"

#include "calendar/ChnCalendarUse.h"
#include "calendar/CnCalendar.h"

#include <QTime>

#include <algorithm>

namespace tevuna::yearly {

namespace {

namespace cal = tevuna::calendar;

// The Julian day number of the engine's day number 0 (0000-12-31 of the proleptic Gregorian
// calendar), which is also how QDate counts its days.
constexpr qint64 kDayNumberEpoch = 1721425;
// The longest lunar month; a 三十 rule is tried again on 29 when the month in that year is short.
constexpr int kLunarMonthDays = 30;

int gregorianDaysIn(int year, int month)
{
    return cal::DaysInMonthEx(year, month);
}

} // namespace

QDate dateOf(int y, int m, int d)
{
    // Labels past the engine's range, impossible month or day numbers, or a day the engine does
    // not count as a calendar day give an invalid QDate rather than a wrong one.
    if (y < cal::kMinYear || y > cal::kMaxYear + 1 || m < 1 || m > 12 || d < 1 ||
        d > cal::DaysInMonthEx(y, m) || cal::CalendarKindOf(y, m, d) == 0)
        return {};
    // Engine day number 0 maps to Julian day 1721425; both count whole days, so one addition
    // converts.
    return QDate::fromJulianDay(cal::DayNumber(y, m, d) + kDayNumberEpoch);
}

bool labelsOf(const QDate &date, int &y, int &m, int &d)
{
    if (!date.isValid())
        return false;
    // A far QDate can lie outside int; it is refused rather than truncated into a wrong engine
    // day.
    const qint64 number = date.toJulianDay() - kDayNumberEpoch;
    if (number < INT_MIN || number > INT_MAX)
        return false;
    return cal::DateOfDayNumber(static_cast<int>(number), y, m, d);
}

bool isValid(const YearlyDay &day)
{
    if (day.name.trimmed().isEmpty() || day.month < 1 || day.month > 12 || day.day < 1)
        return false;
    // A lunar day may be up to 30 in any month; a Gregorian day is checked against the month in
    // 2000, a leap year, so 2-29 passes and 2-30 or 4-31 fail.
    if (day.lunar ? day.day > kLunarMonthDays
                  : day.leap || day.day > gregorianDaysIn(2000, day.month)) // 2000: with 2-29
        return false;
    // remindMinutes is checked even without a reminder, so a stored day always has a real time of
    // day.
    if (day.hasReminder() && std::find(std::begin(kReminderDays), std::end(kReminderDays),
                                       day.remindDaysBefore) == std::end(kReminderDays))
        return false;
    return day.remindMinutes >= 0 && day.remindMinutes < 24 * 60;
}

std::optional<YearlyDay> fromDate(const QDate &date, bool lunar)
{
    int y = 0, m = 0, d = 0;
    // Fails for dates the engine cannot label, such as ones outside its years.
    if (!labelsOf(date, y, m, d))
        return std::nullopt;
    YearlyDay day;
    day.lunar = lunar;
    if (!lunar) {
        day.month = m;
        day.day = d;
        day.firstYear = y;
        return day;
    }
    cal::LunarDate lunarDate;
    if (!cal::GregorianToLunar(y, m, d, lunarDate) || lunarDate.day < 1)
        return std::nullopt;
    day.month = lunarDate.month;
    day.day = lunarDate.day;
    day.leap = lunarDate.leap;
    // The lunar year, which for a January or February date is often the Gregorian year before.
    day.firstYear = lunarDate.year;
    return day;
}

std::optional<Occurrence> occurrenceIn(const YearlyDay &day, int year)
{
    if (!isValid(day) || year < kFirstYear || year > kLastYear)
        return std::nullopt;
    using Skip = YearlyDay::Skip;
    int y = 0, m = 0, d = 0;
    // A day the month does not have: the month's last day (BACKWARD) or the day after it.
    int daysAfter = 0;
    if (day.lunar) {
        // The leap month only in a year that has it; else BACKWARD takes the ordinary month of
        // that number, FORWARD the month after it.
        const bool hasLeap = cal::LeapMonthOf(year) == day.month;
        // Under OMIT a leap-month day has no occurrence in years without that leap month.
        if (day.leap && !hasLeap && day.skip == Skip::Omit)
            return std::nullopt;
        int lunarYear = year;
        int month = day.month;
        // FORWARD takes the month after; a leap month 12 rolls over to month 1 of the next lunar
        // year.
        if (day.leap && !hasLeap && day.skip == Skip::Forward && ++month > 12) {
            month = 1;
            ++lunarYear;
        }
        const bool leap = day.leap && hasLeap;
        bool found = cal::LunarToGregorian(lunarYear, month, day.day, leap, y, m, d);
        // A 三十 in a 29-day month falls on 廿九 (BACKWARD) or one day later, the first day of the
        // next month (FORWARD); OMIT leaves the year empty.
        if (!found && day.day == kLunarMonthDays && day.skip != Skip::Omit) {
            found = cal::LunarToGregorian(lunarYear, month, kLunarMonthDays - 1, leap, y, m, d);
            daysAfter = day.skip == Skip::Forward ? 1 : 0;
        }
        if (!found)
            return std::nullopt;
    } else {
        y = year;
        m = day.month;
        d = day.day;
        // Example: 2-29 in 2023 becomes 2-28 under BACKWARD and 2-28 plus one day, 3-1, under
        // FORWARD.
        if (d > gregorianDaysIn(year, day.month)) {
            if (day.skip == Skip::Omit)
                return std::nullopt;
            d = gregorianDaysIn(year, day.month);
            daysAfter = day.skip == Skip::Forward ? 1 : 0;
        }
    }
    QDate date = dateOf(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    date = date.addDays(daysAfter);
    // The year stays the one asked for, even when FORWARD moved the date into the next Gregorian
    // year.
    return Occurrence{date, year};
}

std::vector<Occurrence> occurrencesBetween(const YearlyDay &day, const QDate &first,
                                           const QDate &last)
{
    std::vector<Occurrence> out;
    int firstY = 0, lastY = 0, m = 0, d = 0;
    if (!labelsOf(first, firstY, m, d) || !labelsOf(last, lastY, m, d) || last < first)
        return out;
    // A lunar year's days fall in its own Gregorian year or early in the next one.
    for (int year = day.lunar ? firstY - 1 : firstY; year <= lastY; ++year) {
        // Year 0 is skipped; the years count down from 1 to -1 without one, and occurrenceIn
        // refuses years before kFirstYear anyway.
        if (year == 0)
            continue;
        const auto occurrence = occurrenceIn(day, year);
        if (occurrence && occurrence->date >= first && occurrence->date <= last)
            out.push_back(*occurrence);
    }
    return out;
}

std::optional<Occurrence> nextOccurrence(const YearlyDay &day, const QDate &from)
{
    int y = 0, m = 0, d = 0;
    if (!labelsOf(from, y, m, d))
        return std::nullopt;
    // A day its rule leaves out of some years (OMIT) may be years away.
    const int lastYear = day.skip == YearlyDay::Skip::Omit ? kLastYear : std::min(y + 1, kLastYear);
    for (int year = day.lunar ? y - 1 : y; year <= lastYear; ++year) {
        if (year == 0)
            continue;
        const auto occurrence = occurrenceIn(day, year);
        if (occurrence && occurrence->date >= from)
            return occurrence;
    }
    return std::nullopt;
}

int yearsSince(const YearlyDay &day, const Occurrence &occurrence)
{
    if (day.firstYear == 0 || occurrence.year <= day.firstYear)
        return 0;
    // Years before 1 count down without a year 0.
    const int years = occurrence.year - day.firstYear;
    // Example: first year -5 and occurrence year 2 give 7, less the missing year 0, so 6.
    return day.firstYear < 0 && occurrence.year > 0 ? years - 1 : years;
}

QString dateText(const YearlyDay &day)
{
    if (!day.lunar)
        return QStringLiteral("%1月%2日").arg(day.month).arg(day.day);
    const QString month = QString::fromStdString(cal::LunarMonthText(day.month, false));
    return QStringLiteral("农历%1%2%3")
        .arg(day.leap ? QStringLiteral("闰") : QString(), month,
             QString::fromStdString(cal::LunarDayName(day.day)));
}

QString occurrenceText(const YearlyDay &day, const Occurrence &occurrence)
{
    const int years = yearsSince(day, occurrence);
    if (years == 0)
        return QStringLiteral("%1（%2）").arg(day.name, dateText(day));
    return QStringLiteral("%1（%2，第 %3 年）").arg(day.name, dateText(day)).arg(years);
}

QString reminderSettingText(const YearlyDay &day)
{
    if (!day.hasReminder())
        return QStringLiteral("不提醒");
    // Example: 540 minutes added to midnight gives "09:00".
    const QString time = QTime(0, 0).addSecs(day.remindMinutes * 60).toString(u"HH:mm");
    if (day.remindDaysBefore == 0)
        return QStringLiteral("当天 %1").arg(time);
    return QStringLiteral("提前 %1 天 %2").arg(day.remindDaysBefore).arg(time);
}

QDateTime reminderTime(const YearlyDay &day, const Occurrence &occurrence)
{
    if (!day.hasReminder() || !occurrence.date.isValid())
        return {};
    // Example: 3 days before 2026-04-24 with 540 minutes gives 2026-04-21 09:00.
    return QDateTime(occurrence.date.addDays(-day.remindDaysBefore),
                     QTime(0, 0).addSecs(day.remindMinutes * 60));
}

QString reminderText(const YearlyDay &day, const Occurrence &occurrence, const QDate &today)
{
    const qint64 days = today.daysTo(occurrence.date);
    QString when;
    // A past occurrence also reads 今天, never as a negative count.
    if (days <= 0)
        when = QStringLiteral("今天");
    else if (days == 1)
        when = QStringLiteral("明天");
    else
        when = QStringLiteral("%1 天后").arg(days);
    return QStringLiteral("%1：%2（%3）").arg(when, day.name, dateText(day));
}

void sortByNext(std::vector<YearlyDay> &days, const QDate &from)
{
    // Each next occurrence is computed once here, not on every comparison; the days are moved out
    // and back.
    std::vector<std::pair<QDate, YearlyDay>> keyed;
    keyed.reserve(days.size());
    for (auto &day : days) {
        const auto next = nextOccurrence(day, from);
        keyed.emplace_back(next ? next->date : QDate(), std::move(day));
    }
    // Stable: days with no next occurrence go last, and ties keep the order they had.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first.isValid() != b.first.isValid())
            return a.first.isValid();
        return a.first < b.first;
    });
    days.clear();
    for (auto &entry : keyed)
        days.push_back(std::move(entry.second));
}

} // namespace tevuna::yearly
