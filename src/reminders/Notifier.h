#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

namespace tevuna {

// Desktop notifications: the reminders reach the user without a window. Showing is
// asynchronous (the service may first have to be started); the outcome comes back as a signal
// with the key the caller gave.
class Notifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Asks the desktop to show a notification whose default action is to open `day`.
    virtual void show(const QString &key, const QString &summary, const QString &body,
                      const QDate &day) = 0;

signals:
    void shown(const QString &key);
    // No notification service took it: the caller shows it another way, or later.
    void failed(const QString &key);
    // The user chose the notification's default action.
    void dayRequested(const QDate &day);
};

// The desktop's notifications: the freedesktop service on the session bus
// (org.freedesktop.Notifications); on Windows a message from the notification area.
std::unique_ptr<Notifier> createNotifier();

} // namespace tevuna
