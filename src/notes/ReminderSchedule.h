#pragma once

#include "notes/YearlyDays.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace tevuna {

// Which reminders of the yearly days are due at a moment and when the next one falls due. A
// plain class over the days and what was shown already: no timer, no database, no desktop.
//
// A reminder is due once its time (yearly::reminderTime) has come, for an occurrence that is
// today or later, until it has been shown: a time that passed while nothing ran (the
// computer off, the day added late) still gives its reminder, once, at the next look.
class ReminderSchedule
{
public:
    struct Reminder {
        qint64 id = 0;    // the yearly day's
        QDate occurrence; // the day it falls on this time
        QDateTime time;   // when the reminder fell due
        QString text; // "3 天后：妈妈生日（农历三月初八）", counted from the moment asked
    };
    // Whether the reminder for the day's occurrence on that date was shown already.
    using ShownCheck = std::function<bool(qint64 id, const QDate &occurrence)>;

    void setDays(std::vector<yearly::YearlyDay> days);
    const std::vector<yearly::YearlyDay> &days() const { return m_days; }
    // Whether any day asks for a reminder at all.
    bool hasReminders() const;

    // The reminders due at `now` that were not shown, earliest first.
    std::vector<Reminder> dueAt(const QDateTime &now, const ShownCheck &shown) const;
    // The first reminder time after `now`; invalid when no day has a reminder to come.
    QDateTime nextAfter(const QDateTime &now) const;

private:
    std::vector<yearly::YearlyDay> m_days;
};

} // namespace tevuna
