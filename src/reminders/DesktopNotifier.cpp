// Notifications through org.freedesktop.Notifications, which GNOME, KDE, XFCE, Cinnamon,
// MATE and the notification daemons of tiling desktops (dunst, mako) all provide.
#include "reminders/Notifier.h"

#include "base/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

namespace tevuna {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// The application's name as the notification shows it (also in the windowless program, which
// has no reporter).
const QString kApplicationName = QStringLiteral("Tevuna桌面日历");
// The service may be started by the bus on the first call: some seconds, then it is not there.
constexpr int kCallTimeoutMs = 10000;
// The notification stays until the user closes it: a birthday is not missed by a look away.
constexpr int kNeverExpires = 0;

class DesktopNotifier : public Notifier
{
    Q_OBJECT

public:
    void show(const QString &key, const QString &summary, const QString &body,
              const QDate &day) override
    {
        if (!connectBus()) {
            qCInfo(lcNotes) << "no session bus for the reminder";
            emit failed(key);
            return;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tevuna"));
        hints.insert(QStringLiteral("category"), QStringLiteral("x-tevuna.reminder"));
        call << kApplicationName << uint(0) << QStringLiteral("tevuna") << summary << body
             << QStringList{kDefaultAction, QStringLiteral("打开")} << hints << kNeverExpires;
        auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, key, day] {
            watcher->deleteLater();
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isError()) {
                qCInfo(lcNotes) << "no notification service took the reminder"
                                << reply.error().message();
                emit failed(key);
                return;
            }
            m_days.insert(reply.value(), day);
            emit shown(key);
        });
    }

private slots:
    void actionInvoked(uint id, const QString &action)
    {
        const auto it = m_days.constFind(id);
        if (it != m_days.constEnd() && action == kDefaultAction)
            emit dayRequested(*it);
    }
    void notificationClosed(uint id, uint) { m_days.remove(id); }

private:
    // The bus is reached with the first notification: a start without a reminder due never
    // connects to it.
    bool connectBus()
    {
        if (!m_bus) {
            m_bus = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
            if (m_bus->isConnected()) {
                m_bus->connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                               SLOT(actionInvoked(uint, QString)));
                m_bus->connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"),
                               this, SLOT(notificationClosed(uint, uint)));
            }
        }
        return m_bus->isConnected();
    }

    std::unique_ptr<QDBusConnection> m_bus;
    // The open notifications this program showed, and the day each opens.
    QHash<uint, QDate> m_days;
};

} // namespace

std::unique_ptr<Notifier> createNotifier()
{
    return std::make_unique<DesktopNotifier>();
}

} // namespace tevuna

#include "DesktopNotifier.moc"
