/*
 * Decides when sync rounds run and runs each one on a worker thread while this object stays on its
 * own thread. A single-shot timer fires runRound(), which starts the worker with a copy of the
 * round function. The worker posts its result back as a queued call to roundDone(), which joins
 * it, updates the state line, counts failures and arms the timer for the next round. changedHere()
 * and syncNow() arm the timer, or, while a round runs, set flags that roundDone() reads. Nothing
 * runs between stop() and the next start().
 */
#include "sync/SyncScheduler.h"

#include <QTimer>

#include <algorithm>

namespace tevuna::sync {

int retryDelayMs(const SchedulerTimes &times, int failures)
{
    // Doubling starts at the second failure and halts once the cap is reached, and the 64-bit
    // value holds the last doubling past it. With the default times, 3 failures give 120000 ms,
    // and 7 or more give the 1800000 ms cap.
    qint64 delay = times.firstRetryMs;
    for (int i = 1; i < failures && delay < times.longestRetryMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, times.longestRetryMs));
}

QString stateText(const RoundResult &result)
{
    if (result.ok)
        return result.pending > 0 ? QStringLiteral("同步中，%1 条待同步").arg(result.pending)
                                  : QStringLiteral("已同步");
    switch (result.failure.kind) {
    case Failure::Kind::Offline:
    case Failure::Kind::Timeout:
        return QStringLiteral("离线，%1 条待同步").arg(result.pending);
    default:
        break;
    }
    // The failure's own message comes first; a leading "出错：" is dropped so the prefix is not shown
    // twice.
    QString why = result.failure.message.isEmpty() ? result.message : result.failure.message;
    const QString prefix = QStringLiteral("出错：");
    if (why.startsWith(prefix))
        why = why.mid(prefix.size());
    return prefix + (why.isEmpty() ? QStringLiteral("同步没有完成") : why);
}

SyncScheduler::SyncScheduler(SchedulerTimes times, QObject *parent)
    : QObject(parent), m_times(times), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SyncScheduler::runRound);
}

SyncScheduler::~SyncScheduler()
{
    stop();
}

void SyncScheduler::start(Round round)
{
    stop();
    m_round = std::move(round);
    m_failures = 0;
    runRound();
}

void SyncScheduler::stop()
{
    // Taken before clearing, so stopped() is emitted only when rounds were on.
    const bool wasActive = bool(m_round);
    m_round = nullptr;
    m_timer->stop();
    m_armedMs = -1;
    m_again = m_againSoon = false;
    if (m_worker.joinable()) {
        // The round sees the flag and returns; its queued result then finds no joinable worker and
        // is dropped by roundDone().
        m_stop = true;
        m_worker.join();
    }
    if (wasActive)
        emit stopped();
}

void SyncScheduler::changedHere()
{
    if (!m_round)
        return;
    if (roundRunning()) {
        m_again = true;
        return;
    }
    // After a failure the growing wait holds: a save does not hammer a server that is down.
    if (m_failures == 0)
        arm(m_times.afterChangeMs);
}

void SyncScheduler::syncNow()
{
    if (!m_round)
        return;
    if (roundRunning()) {
        m_again = m_againSoon = true;
        return;
    }
    m_timer->stop();
    runRound();
}

void SyncScheduler::arm(int ms)
{
    // A sooner round already armed stays.
    if (m_timer->isActive() && m_timer->remainingTime() <= ms)
        return;
    m_armedMs = ms;
    m_timer->start(ms);
}

void SyncScheduler::runRound()
{
    if (!m_round || roundRunning())
        return;
    m_armedMs = -1;
    m_again = m_againSoon = false;
    m_stop = false;
    setState(QStringLiteral("同步中"));
    // The worker touches only its copy of the round and the stop flag; its result comes back
    // as a queued call, which the destructor's join makes sure finds this object alive.
    const quint64 round = ++m_rounds;
    m_worker = std::thread([this, round, work = m_round] {
        RoundResult result = work(m_stop);
        QMetaObject::invokeMethod(
            this, [this, round, result] { roundDone(round, result); }, Qt::QueuedConnection);
    });
}

void SyncScheduler::roundDone(quint64 round, const RoundResult &result)
{
    // A round that stop() already waited for is over and told nothing.
    if (round != m_rounds || !m_worker.joinable())
        return;
    m_worker.join();
    if (!m_round)
        return;
    const bool stopped = !result.ok && result.failure.kind == Failure::Kind::Stopped;
    if (!stopped)
        setState(sync::stateText(result));
    if (result.ok)
        m_failures = 0;
    else if (!stopped)
        ++m_failures;
    emit roundFinished(result);
    if (!m_round)
        return;
    // Precedence: the growing failure wait first, then at once for syncNow(), then the short wait
    // for a change or pending items, else the periodic wait.
    if (m_failures > 0)
        arm(retryDelayMs(m_times, m_failures));
    else if (m_againSoon)
        arm(0);
    else if (m_again || result.pending > 0)
        arm(m_times.afterChangeMs);
    else
        arm(m_times.periodicMs);
}

void SyncScheduler::setState(const QString &text)
{
    if (text == m_state)
        return;
    m_state = text;
    emit stateChanged(text);
}

} // namespace tevuna::sync
