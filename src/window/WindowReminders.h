#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMessageBox;

namespace tevuna {

class Autostart;
class Notifier;
class Reminders;
class TDM;
class YearlyDayList;

// The reminders of the yearly days while the window runs, and the option of the options menu
// that has `tevuna --remind` give them from login on. The first reminder saved turns that
// option on, unless the user turned it off.
class WindowReminders : public QObject
{
    Q_OBJECT

public:
    // Adds the option to the menu; nothing else happens before start().
    WindowReminders(TDM &dm, YearlyDayList &days, QMenu *options, QObject *parent = nullptr);
    ~WindowReminders() override;

    // Shows what is due (missed reminders included) and waits for the next one; once the
    // window's first frame is up.
    void start();
    void N_RemindAtLoginClick();
    // Whether `tevuna --remind` should take the reminders over when the window ends.
    bool remindsAfterLeaving() const;
    Reminders *reminders() const { return m_reminders; }

    QAction *N_RemindAtLogin = nullptr;
    // The window's own box for the reminders no notification service took: one box lists
    // them all, and it stays until the user acknowledges it with 确定 (they count as shown
    // then). Non-modal, so no one waits on it.
    QPointer<QMessageBox> reminderBox;
    // Where the login start of `tevuna --remind` is set; tests put their own.
    std::unique_ptr<Autostart> remindAutostart;
    // Makes the desktop's notifier; tests put their own.
    std::function<std::unique_ptr<Notifier>()> makeNotifier;
    // Stops what gave the reminders while no window ran (a resident `tevuna --remind`), at
    // start() before the window's own begin: not before the first frame, which must not wait
    // for it. The program sets it; tests leave it empty or put their own.
    std::function<void()> handOver;

signals:
    // A notification's action: the window shows that day.
    void dayRequested(const QDate &day);

private:
    void daysChanged();
    void showInBox(const QString &key, const QString &text);
    void boxClosed();

    TDM &m_dm;
    YearlyDayList &m_days;
    Reminders *m_reminders = nullptr;
    QWidget *m_window = nullptr;
    // What the box lists, in the order they came.
    QStringList m_boxKeys;
    QStringList m_boxTexts;
};

} // namespace tevuna
