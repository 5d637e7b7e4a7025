#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

namespace tevuna {

// One alarm at a moment of the wall clock, for the next reminder: nothing wakes the program
// before it. On Linux a timer on the real-time clock, which the kernel fires at once after a
// resume that passed its time and cancels when the clock is set; elsewhere a plain timer
// that looks again at least once an hour.
class ReminderAlarm : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Rings at `when` (at once when it has passed); an invalid moment puts the alarm off.
    virtual void arm(const QDateTime &when) = 0;

signals:
    // The moment came (or a plain timer looks again): see what is due.
    void rang();
    // The wall clock was set: what is due and the next moment must be worked out again.
    void clockChanged();
};

std::unique_ptr<ReminderAlarm> createReminderAlarm();

} // namespace tevuna
