/*
 * Links the yearly-day schedule, the alarm and the notifier. check() runs on setDays(), on each
 * ring of the alarm and on a clock change. It reloads the days if asked to, gets what is due from
 * the schedule, hands each reminder to the notifier under a key and parks it in m_pending, then
 * arms the alarm for the next moment. The notifier's shown signal records the reminder in the
 * database and drops it from m_pending. Its failed signal either drops it, so it stays due, or
 * keeps it pending and hands it to the fallback, whose acknowledgement goes through acknowledged()
 * to shown().
 */
#include "reminders/Reminders.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "notes/uDM.h"
#include "reminders/Notifier.h"
#include "reminders/ReminderAlarm.h"

namespace tevuna {

namespace {

// The key names one occurrence of one day: id 42 gives "42/" followed by the occurrence's ISO date
// (yyyy-MM-dd), so each yearly occurrence is its own reminder.
QString keyOf(qint64 id, const QDate &occurrence)
{
    return QString::number(id) + QLatin1Char('/') + occurrence.toString(Qt::ISODate);
}

} // namespace

Reminders::Reminders(TDM &dm, std::unique_ptr<ReminderAlarm> alarm,
                     std::unique_ptr<Notifier> notifier, QObject *parent)
    : QObject(parent), m_dm(dm), m_alarm(std::move(alarm)), m_notifier(std::move(notifier))
{
    // A changed wall clock needs the same full pass as a ring: the due set and the next moment are
    // both worked out again.
    connect(m_alarm.get(), &ReminderAlarm::rang, this, &Reminders::check);
    connect(m_alarm.get(), &ReminderAlarm::clockChanged, this, &Reminders::check);
    connect(m_notifier.get(), &Notifier::shown, this, &Reminders::shown);
    connect(m_notifier.get(), &Notifier::failed, this, &Reminders::failed);
    connect(m_notifier.get(), &Notifier::dayRequested, this, &Reminders::dayRequested);
}

Reminders::~Reminders() = default;

void Reminders::setFallback(
    std::function<void(const QString &, const QString &, const QDate &)> fallback)
{
    m_fallback = std::move(fallback);
}

// Only a key still pending is recorded, so a repeated or unknown acknowledgement changes nothing.
void Reminders::acknowledged(const QString &key)
{
    if (m_pending.contains(key))
        shown(key);
}

void Reminders::setDays(std::vector<yearly::YearlyDay> days)
{
    m_schedule.setDays(std::move(days));
    // Checking at once shows whatever the new days make due and re-arms the alarm for their next
    // moment.
    check();
}

void Reminders::check()
{
    // A failed reload keeps the schedule already held and only logs the error.
    if (m_readDays) {
        std::vector<yearly::YearlyDay> days;
        QString error;
        if (m_dm.loadYearlyDays(&days, &error))
            m_schedule.setDays(std::move(days));
        else
            qCInfo(lcNotes) << "cannot read the yearly days again" << error;
    }
    const QDateTime now = Clock::current().now();
    // Pending keys are tested first, so a reminder handed out and not yet answered is never handed
    // out again. If the database cannot be read, shown stays false, and the reminder counts as not
    // shown.
    const auto shownBefore = [this](qint64 id, const QDate &occurrence) {
        if (m_pending.contains(keyOf(id, occurrence)))
            return true;
        bool shown = false;
        QString error;
        if (!m_dm.reminderShown(id, occurrence, &shown, &error))
            qCInfo(lcNotes) << "cannot read whether a reminder was shown" << error;
        return shown;
    };
    for (const ReminderSchedule::Reminder &reminder : m_schedule.dueAt(now, shownBefore)) {
        const QString key = keyOf(reminder.id, reminder.occurrence);
        // Added before show(), because the outcome signal can arrive later and finds the reminder
        // by this key.
        m_pending.insert(key, reminder);
        m_notifier->show(key, reminder.text,
                         reminder.occurrence.toString(QStringLiteral("yyyy年M月d日")),
                         reminder.occurrence);
    }
    // When no reminder is to come this is invalid, and arm() then puts the alarm off.
    m_armedFor = m_schedule.nextAfter(now);
    m_alarm->arm(m_armedFor);
}

void Reminders::shown(const QString &key)
{
    // take() also removes the key, so a later acknowledged() with it does nothing. A reminder
    // whose id is 0 is never recorded.
    const auto reminder = m_pending.take(key);
    QString error;
    if (reminder.id != 0 && !m_dm.markReminderShown(reminder.id, reminder.occurrence, &error))
        qCInfo(lcNotes) << "cannot record a reminder as shown" << error;
}

void Reminders::failed(const QString &key)
{
    // Once dropped from m_pending, the next check's test rests on the database alone, which has
    // not recorded it, so it is due again.
    if (!m_fallback) {
        // Left due: the next look, or the window's next start, shows it.
        m_pending.remove(key);
        return;
    }
    // Pending until the user acknowledges it: seen surely, and not shown twice meanwhile.
    const auto reminder = m_pending.value(key);
    // value() rather than take(): the entry stays in m_pending until acknowledged() passes the key
    // to shown().
    m_fallback(key, reminder.text, reminder.occurrence);
}

} // namespace tevuna
