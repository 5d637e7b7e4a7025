#include "window/WindowHolidaySubscription.h"

#include "base/Clock.h"
#include "sync/HolidaySubscription.h"
#include "window/HolidaySubscriptionDialog.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace tevuna {

namespace {

// The copy is a week old at most this long before it is fetched again: a window left open
// for weeks still sees a new schedule soon after it is published.
constexpr int kCheckIntervalMs = 3600 * 1000;

} // namespace

WindowHolidaySubscription::WindowHolidaySubscription(const QString &dataFolder, QMenu *options,
                                                     QAction *before, QWidget *window)
    : QObject(window), m_window(window),
      m_subscription(new sync::HolidaySubscription(dataFolder, this))
{
    N_SubscribeHolidays = new QAction(QStringLiteral("订阅节假日日历…"), options);
    N_SubscribeHolidays->setObjectName(QStringLiteral("N_SubscribeHolidays"));
    options->insertAction(before, N_SubscribeHolidays);
    connect(N_SubscribeHolidays, &QAction::triggered, this,
            &WindowHolidaySubscription::N_SubscribeHolidaysClick);
    tmrSubscription = new QTimer(this);
    tmrSubscription->setObjectName(QStringLiteral("tmrSubscription"));
    tmrSubscription->setInterval(kCheckIntervalMs);
    connect(tmrSubscription, &QTimer::timeout, this,
            &WindowHolidaySubscription::tmrSubscriptionTimer);
}

WindowHolidaySubscription::~WindowHolidaySubscription() = default;

void WindowHolidaySubscription::start()
{
    tmrSubscriptionTimer();
    tmrSubscription->start();
}

void WindowHolidaySubscription::tmrSubscriptionTimer()
{
    if (m_subscription->due(Clock::current().now().toUTC()))
        m_subscription->update();
}

HolidaySubscriptionDialog *WindowHolidaySubscription::N_SubscribeHolidaysClick()
{
    // One dialog, kept: a fetch it started is still told when the user closed it meanwhile.
    if (!m_dialog)
        m_dialog = new HolidaySubscriptionDialog(*m_subscription, m_window);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    return m_dialog;
}

QString WindowHolidaySubscription::quietNote() const
{
    return m_subscription->state().failure.isEmpty()
               ? QString()
               : QStringLiteral("节假日日历未能更新，仍用上次的副本");
}

} // namespace tevuna
