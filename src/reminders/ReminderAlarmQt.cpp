#include "reminders/ReminderAlarm.h"

#include <QTimer>

#include <algorithm>

namespace tevuna {

namespace {

// A timer counts elapsed time, not the wall clock: a clock set by hand or a suspend is seen
// only when it next rings, so it rings at least once an hour and the schedule looks again.
constexpr qint64 kLongestWaitMs = 60 * 60 * 1000;

class PlainTimerAlarm : public ReminderAlarm
{
public:
    PlainTimerAlarm()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::VeryCoarseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ReminderAlarm::rang);
    }

    void arm(const QDateTime &when) override
    {
        m_timer.stop();
        if (!when.isValid())
            return;
        const qint64 wait =
            std::clamp<qint64>(QDateTime::currentDateTime().msecsTo(when), 0, kLongestWaitMs);
        m_timer.start(int(wait));
    }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ReminderAlarm> createReminderAlarm()
{
    return std::make_unique<PlainTimerAlarm>();
}

} // namespace tevuna
