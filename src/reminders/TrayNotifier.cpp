// Windows has no notification service on a bus: a message from the program's icon in the
// notification area, which Windows 10 and 11 show as a toast and keep in the action centre.
#include "reminders/Notifier.h"

#include "base/Log.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tevuna {

namespace {

const QString kApplicationName = QStringLiteral("Tevuna桌面日历");
// A hint only: Windows decides how long a toast stays.
constexpr int kShownForMs = 60000;

class TrayNotifier : public Notifier
{
    Q_OBJECT

public:
    TrayNotifier()
    {
        m_icon.setIcon(QIcon(QStringLiteral(":/artwork/tevuna.svg")));
        m_icon.setToolTip(kApplicationName);
        // One message shows at a time, so a click belongs to the last one.
        connect(&m_icon, &QSystemTrayIcon::messageClicked, this, [this] {
            if (m_lastDay.isValid())
                emit dayRequested(m_lastDay);
        });
        connect(&m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger && m_lastDay.isValid())
                        emit dayRequested(m_lastDay);
                });
    }

    void show(const QString &key, const QString &summary, const QString &body,
              const QDate &day) override
    {
        // Like the bus's answer, the outcome comes after the call returns.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
            !QSystemTrayIcon::isSystemTrayAvailable()) {
            qCInfo(lcNotes) << "no notification area for the reminder";
            QTimer::singleShot(0, this, [this, key] { emit failed(key); });
            return;
        }
        m_icon.show();
        m_icon.showMessage(summary, body, QSystemTrayIcon::Information, kShownForMs);
        m_lastDay = day;
        QTimer::singleShot(0, this, [this, key] { emit shown(key); });
    }

private:
    QSystemTrayIcon m_icon;
    QDate m_lastDay;
};

} // namespace

std::unique_ptr<Notifier> createNotifier()
{
    return std::make_unique<TrayNotifier>();
}

} // namespace tevuna

#include "TrayNotifier.moc"
