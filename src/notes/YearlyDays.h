#pragma once

// Days that come back every year (birthdays, anniversaries, days of remembrance), by the lunar
// or by the Gregorian calendar, and where each falls in a given year. The rules are those of
// RFC 7529, SKIP=BACKWARD unless the day came from another calendar with another one: a day of
// a leap month falls, in years without that leap month, on the same day of the ordinary month
// of that number; a 三十 falls on the last day (廿九) of a short month; a Gregorian 2-29 falls
// on 2-28 in common years. The days come from the engine, so they are right for every year it
// covers.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tevuna::yearly {

// No reminder for the day.
inline constexpr int kNoReminder = -1;
// The days before that a reminder may be given: on the day, 1, 3 or 7 days before.
inline constexpr int kReminderDays[] = {0, 1, 3, 7};
// 09:00, minutes after midnight.
inline constexpr int kDefaultRemindMinutes = 9 * 60;
// The years an occurrence may fall in, as far as the calendar shows them.
inline constexpr int kFirstYear = 1;
inline constexpr int kLastYear = 2500;

struct YearlyDay {
    qint64 id = 0; // its row in the notes database; 0 while not stored
    QString name;  // 妈妈生日, 结婚纪念日
    bool lunar = true;
    int month = 1;     // 1..12
    int day = 1;       // 1..30 lunar, 1..31 Gregorian
    bool leap = false; // a leap month (lunar only)
    // The year of the first day in the day's own calendar (the lunar year for a lunar day), for
    // "第 N 年"; 0 when not known.
    int firstYear = 0;
    int remindDaysBefore = kNoReminder; // kNoReminder or one of kReminderDays
    int remindMinutes = kDefaultRemindMinutes;
    // The iCalendar UID it was imported with or exported as, so that an exchange finds it again.
    QString uid;
    // A year without the day (no such leap month, no 三十, no 2-29): BACKWARD the day before,
    // FORWARD the day after, OMIT none. Another calendar's rule is kept as it wrote it.
    enum class Skip { Backward = 0, Omit = 1, Forward = 2 };
    Skip skip = Skip::Backward;

    bool hasReminder() const { return remindDaysBefore != kNoReminder; }
    friend bool operator==(const YearlyDay &, const YearlyDay &) = default;
};

// Whether the fields describe a day that can fall somewhere: a name, a month 1..12, a day the
// month can have (30 lunar, 31 for the month Gregorian), leap only for lunar days, a reminder
// of kReminderDays at a time of day.
bool isValid(const YearlyDay &day);

// The yearly day that a date is: its lunar month and day (by the engine) or its Gregorian
// month and day, with the date's year (lunar or Gregorian) as the first year. An empty name;
// nothing where the engine has no lunar date.
std::optional<YearlyDay> fromDate(const QDate &date, bool lunar);

// A real day of a QDate and the engine's (Julian before 1582-10-15) calendar labels, both ways.
QDate dateOf(int y, int m, int d);
bool labelsOf(const QDate &date, int &y, int &m, int &d);

struct Occurrence {
    QDate date;
    int year = 0; // the year of the day's own calendar it belongs to (the lunar year)
};

// Where the day falls in `year` of its own calendar; nothing where the engine has no such day
// (a year outside its tables) or the fields are not valid.
std::optional<Occurrence> occurrenceIn(const YearlyDay &day, int year);
// Every occurrence from `first` to `last`, both included, in date order.
std::vector<Occurrence> occurrencesBetween(const YearlyDay &day, const QDate &first,
                                           const QDate &last);
// The first occurrence on or after `from`.
std::optional<Occurrence> nextOccurrence(const YearlyDay &day, const QDate &from);

// "N" of "第 N 年" for an occurrence: years since the first year; 0 when not known or not past.
int yearsSince(const YearlyDay &day, const Occurrence &occurrence);

// "农历三月初八", "农历闰四月三十", "3月8日".
QString dateText(const YearlyDay &day);
// "妈妈生日（农历三月初八，第 60 年）", without the count where it is 0.
QString occurrenceText(const YearlyDay &day, const Occurrence &occurrence);
// "提前 3 天 09:00", "当天 09:00", "不提醒".
QString reminderSettingText(const YearlyDay &day);

// The moment a reminder of the occurrence is due: the day before it by remindDaysBefore, at
// remindMinutes, in local time. Invalid for a day without a reminder.
QDateTime reminderTime(const YearlyDay &day, const Occurrence &occurrence);
// What a reminder says: "3 天后：妈妈生日（农历三月初八）", "明天：…", "今天：…", counted from
// `today` to the occurrence.
QString reminderText(const YearlyDay &day, const Occurrence &occurrence, const QDate &today);

// The days sorted by their next occurrence on or after `from` (days without one last).
void sortByNext(std::vector<YearlyDay> &days, const QDate &from);

} // namespace tevuna::yearly
