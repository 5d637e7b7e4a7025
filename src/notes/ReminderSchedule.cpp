#include "notes/ReminderSchedule.h"

#include <algorithm>
#include <iterator>

namespace tevuna {

namespace {

// The most days before an occurrence a reminder may come.
constexpr int kMostDaysBefore =
    *std::max_element(std::begin(yearly::kReminderDays), std::end(yearly::kReminderDays));

} // namespace

void ReminderSchedule::setDays(std::vector<yearly::YearlyDay> days)
{
    m_days = std::move(days);
}

bool ReminderSchedule::hasReminders() const
{
    return std::any_of(m_days.begin(), m_days.end(),
                       [](const yearly::YearlyDay &day) { return day.hasReminder(); });
}

std::vector<ReminderSchedule::Reminder> ReminderSchedule::dueAt(const QDateTime &now,
                                                                const ShownCheck &shown) const
{
    std::vector<Reminder> due;
    const QDate today = now.date();
    for (const yearly::YearlyDay &day : m_days) {
        if (!day.hasReminder())
            continue;
        // Only an occurrence within the reminder's reach of today can be due already.
        for (const yearly::Occurrence &occurrence :
             yearly::occurrencesBetween(day, today, today.addDays(kMostDaysBefore))) {
            const QDateTime time = yearly::reminderTime(day, occurrence);
            if (!time.isValid() || time > now || shown(day.id, occurrence.date))
                continue;
            due.push_back(
                {day.id, occurrence.date, time, yearly::reminderText(day, occurrence, today)});
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Reminder &a, const Reminder &b) { return a.time < b.time; });
    return due;
}

QDateTime ReminderSchedule::nextAfter(const QDateTime &now) const
{
    QDateTime next;
    for (const yearly::YearlyDay &day : m_days) {
        if (!day.hasReminder())
            continue;
        // This year's occurrence may be past its reminder already; the one after is not (an
        // occurrence is at least 353 days from the next, a reminder at most 7 before it).
        QDate from = now.date();
        for (int tries = 0; tries < 2; ++tries) {
            const auto occurrence = yearly::nextOccurrence(day, from);
            if (!occurrence)
                break;
            const QDateTime time = yearly::reminderTime(day, *occurrence);
            if (time > now) {
                if (!next.isValid() || time < next)
                    next = time;
                break;
            }
            from = occurrence->date.addDays(1);
        }
    }
    return next;
}

} // namespace tevuna
