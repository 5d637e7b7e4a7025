#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace tevuna {

class HolidaySubscriptionDialog;

namespace sync {
class HolidaySubscription;
}

// The window's part of the holiday-calendar subscription: the options menu's item and its
// dialog, and the fetches of a week-old copy, at start (once the first frame is up) and while
// the window stays open.
class WindowHolidaySubscription : public QObject
{
    Q_OBJECT

public:
    // Adds the item to the menu before `before` and reads the subscription's copy in the
    // folder, so the first month already shows its days. Nothing is fetched before start().
    WindowHolidaySubscription(const QString &dataFolder, QMenu *options, QAction *before,
                              QWidget *window);
    ~WindowHolidaySubscription() override;

    void start();
    // Fetches the copy again when it is a week old.
    void tmrSubscriptionTimer();
    HolidaySubscriptionDialog *N_SubscribeHolidaysClick();

    sync::HolidaySubscription &subscription() const { return *m_subscription; }
    // A few words for the quiet line under the calendar while the last fetch failed; empty
    // otherwise.
    QString quietNote() const;

    QAction *N_SubscribeHolidays = nullptr;
    QTimer *tmrSubscription = nullptr;

private:
    QWidget *m_window;
    sync::HolidaySubscription *m_subscription;
    QPointer<HolidaySubscriptionDialog> m_dialog;
};

} // namespace tevuna
