#pragma once

#include "notes/ReminderSchedule.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

namespace tevuna {

class Notifier;
class ReminderAlarm;
class TDM;

// Gives the reminders of the yearly days: those due now (missed ones included) through the
// notifier, each once (what was shown is recorded in the notes database), then sleeps on the
// alarm until the next one. Used by the window and by the windowless `--remind`, so at any
// time one of them gives them.
class Reminders : public QObject
{
    Q_OBJECT

public:
    Reminders(TDM &dm, std::unique_ptr<ReminderAlarm> alarm, std::unique_ptr<Notifier> notifier,
              QObject *parent = nullptr);
    ~Reminders() override;

    // Shows a reminder no notification service took (the window's own way). It counts as
    // shown once the user acknowledged it (acknowledged() with its key); until then it is not
    // shown again in this run, and a run that ends first shows it at the next start. Without
    // a fallback it stays due, for the next look or the next start.
    void setFallback(
        std::function<void(const QString &key, const QString &text, const QDate &day)> fallback);
    // The user saw the reminder the fallback showed under this key.
    void acknowledged(const QString &key);
    // The days as they are now; what they make due is shown, and the alarm set again.
    void setDays(std::vector<yearly::YearlyDay> days);
    // Reads the days from the notes again at every look (the process without a window, which
    // hears of no change: an import from the command line is seen by the next look).
    void setReadDaysEachLook(bool read) { m_readDays = read; }
    // Shows what is due at the clock's moment and sets the alarm for the next reminder.
    void check();

    const ReminderSchedule &schedule() const { return m_schedule; }
    // The moment the alarm is set for; invalid when no reminder is to come.
    QDateTime armedFor() const { return m_armedFor; }

signals:
    // A notification's default action: open the window on that day.
    void dayRequested(const QDate &day);

private:
    void shown(const QString &key);
    void failed(const QString &key);

    TDM &m_dm;
    ReminderSchedule m_schedule;
    std::unique_ptr<ReminderAlarm> m_alarm;
    std::unique_ptr<Notifier> m_notifier;
    std::function<void(const QString &, const QString &, const QDate &)> m_fallback;
    // Reminders handed to the notifier and not yet answered: never handed twice.
    QHash<QString, ReminderSchedule::Reminder> m_pending;
    QDateTime m_armedFor;
    bool m_readDays = false;
};

} // namespace tevuna
