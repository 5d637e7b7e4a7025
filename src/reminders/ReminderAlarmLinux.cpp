#include "reminders/ReminderAlarm.h"

#include "base/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tevuna {

namespace {

// CLOCK_REALTIME with an absolute time: the kernel wakes us at that wall-clock moment, also
// after a suspend that passed it, and (TFD_TIMER_CANCEL_ON_SET) ends the wait with ECANCELED
// when the clock is set, so a change of time or time zone by hand is seen at once.
class TimerFdAlarm : public ReminderAlarm
{
public:
    TimerFdAlarm() : m_fd(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (m_fd < 0) {
            qCWarning(lcNotes) << "no real-time timer for the reminders" << errno;
            return;
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TimerFdAlarm::readTimer);
    }
    ~TimerFdAlarm() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TimerFdAlarm(const TimerFdAlarm &) = delete;
    TimerFdAlarm &operator=(const TimerFdAlarm &) = delete;

    void arm(const QDateTime &when) override
    {
        if (m_fd < 0)
            return;
        itimerspec setting{};
        if (when.isValid()) {
            const qint64 ms = when.toMSecsSinceEpoch();
            setting.it_value.tv_sec = time_t(ms / 1000);
            setting.it_value.tv_nsec = long(ms % 1000) * 1000000L;
            // A zero it_value would put the timer off instead of ringing at once.
            if (setting.it_value.tv_sec <= 0 && setting.it_value.tv_nsec <= 0)
                setting.it_value.tv_nsec = 1;
        }
        if (timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) !=
            0)
            qCWarning(lcNotes) << "cannot set the reminder timer" << errno;
    }

private:
    void readTimer()
    {
        std::uint64_t expirations = 0;
        const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
        if (got == sizeof expirations)
            emit rang();
        else if (got < 0 && errno == ECANCELED)
            emit clockChanged();
    }

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace

std::unique_ptr<ReminderAlarm> createReminderAlarm()
{
    return std::make_unique<TimerFdAlarm>();
}

} // namespace tevuna
