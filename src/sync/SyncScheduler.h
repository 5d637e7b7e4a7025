#pragma once

// When the sync rounds run: at start, a little after a change here, every few minutes, and
// after a failure again with a growing wait. Each round runs on a thread of its own; this
// object lives on the window's thread and only hears the result, so the window never waits.
#include "sync/SyncEngine.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class QTimer;

namespace tevuna::sync {

struct SchedulerTimes {
    int afterChangeMs = 5 * 1000;
    int periodicMs = 5 * 60 * 1000;
    int firstRetryMs = 30 * 1000;
    int longestRetryMs = 30 * 60 * 1000;
};

// The wait before the next try after `failures` failed rounds in a row: the first retry's,
// doubled for each further failure, never longer than the longest.
int retryDelayMs(const SchedulerTimes &times, int failures);

// The quiet line the window shows for a round's result: "已同步", "离线，N 条待同步" or
// "出错：" and why.
QString stateText(const RoundResult &result);

class SyncScheduler : public QObject
{
    Q_OBJECT

public:
    // One round, on the worker thread; it ends at once when `stop` is set.
    using Round = std::function<RoundResult(const std::atomic<bool> &stop)>;

    explicit SyncScheduler(SchedulerTimes times = {}, QObject *parent = nullptr);
    // Stops: the round under way is ended and waited for.
    ~SyncScheduler() override;

    // Starts with this round (a new account, or the first): one now, then on the timer.
    void start(Round round);
    // Ends the round under way and waits for it; no round runs until start() again.
    void stop();
    // Something changed here: a round soon (not sooner than the wait after a failure).
    void changedHere();
    // A round as soon as possible: now, or right after the one under way.
    void syncNow();

    bool active() const { return bool(m_round); }
    bool roundRunning() const { return m_worker.joinable(); }
    // The wait now armed before the next round, -1 when none is (for tests and the status).
    int armedDelayMs() const { return m_armedMs; }
    int failuresInARow() const { return m_failures; }
    QString stateText() const { return m_state; }

signals:
    void stateChanged(const QString &text);
    void roundFinished(const tevuna::sync::RoundResult &result);
    // stop() ended the rounds (a round under way was ended without a result).
    void stopped();

private:
    void arm(int ms);
    void runRound();
    void roundDone(quint64 round, const RoundResult &result);
    void setState(const QString &text);

    SchedulerTimes m_times;
    Round m_round;
    QTimer *m_timer;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    quint64 m_rounds = 0;
    int m_failures = 0;
    int m_armedMs = -1;
    // A change or a request came while a round ran: another follows it.
    bool m_again = false;
    bool m_againSoon = false;
    QString m_state;
};

} // namespace tevuna::sync
