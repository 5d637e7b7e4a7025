// The reminders of the yearly days while the window runs, and their login start.
#include "app/uMain.h"

#include "app/Autostart.h"
#include "app/Notifier.h"
#include "app/ReminderAlarm.h"
#include "app/Reminders.h"
#include "base/Log.h"
#include "base/Reporter.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/YearlyDayList.h"

#include <QAction>
#include <QMenu>

namespace tevuna {

void TMainFrm::buildRemindersMenu()
{
    N_RemindAtLogin = popSysset->addAction(QStringLiteral("登录时提醒每年的日子"));
    N_RemindAtLogin->setObjectName(QStringLiteral("N_RemindAtLogin"));
    N_RemindAtLogin->setCheckable(true);
    N_RemindAtLogin->setToolTip(
        QStringLiteral("不开日历窗口时也在后台等待，到时提醒生日、纪念日等每年的日子"));
    connect(N_RemindAtLogin, &QAction::triggered, this, &TMainFrm::N_RemindAtLoginClick);
    // The check mark is read again each time the menu opens, so it shows the login start as it is
    // now rather than the last click.
    connect(popSysset, &QMenu::aboutToShow, this, [this] {
        N_RemindAtLogin->setChecked(remindAutostart && remindAutostart->isEnabled());
    });
    // startReminders calls makeNotifier, so this must be set before the reminders start.
    remindAutostart = createAutostart(LoginTask::Reminders);
    makeNotifier = [] { return createNotifier(); };
}

void TMainFrm::N_RemindAtLoginClick()
{
    if (!remindAutostart)
        return;
    QString error;
    if (!remindAutostart->setEnabled(N_RemindAtLogin->isChecked(), &error))
        reportError(error);
    // The check mark is set from the real state afterwards: when the change fails, it goes back to
    // what it was.
    N_RemindAtLogin->setChecked(remindAutostart->isEnabled());
}

void TMainFrm::startReminders()
{
    // A second call does nothing, so the reminders and their connections exist once.
    if (reminders)
        return;
    reminders = new Reminders(m_memo.dataModule(), createReminderAlarm(), makeNotifier(), this);
    // No notification service: the window says it itself, without stopping the user.
    reminders->setFallback(
        [](const QString &text, const QDate &) { Reporter::current().notice(text); });
    connect(reminders, &Reminders::dayRequested, this, &TMainFrm::showDay);
    connect(yearlyDays, &YearlyDayList::changed, this, &TMainFrm::yearlyDaysChanged);
    // Called once here so the schedule holds the days before any change arrives.
    yearlyDaysChanged();
}

void TMainFrm::yearlyDaysChanged()
{
    reminders->setDays(yearlyDays->days());
    // The login start is turned on by itself only when there are reminders, it exists, is off, and
    // the user never turned it off; a failure is only logged.
    if (!reminders->schedule().hasReminders() || !remindAutostart || remindAutostart->isEnabled() ||
        remindAutostart->wasTurnedOff())
        return;
    QString error;
    if (!remindAutostart->setEnabled(true, &error))
        qCInfo(lcNotes) << "cannot turn the reminders at login on" << error;
}

void TMainFrm::showDay(const QDate &day)
{
    // An invalid date only brings the window forward on the shown day; the picker's time of day is
    // kept.
    if (day.isValid())
        ChnCalendar1->setDateTime(QDateTime(day, ChnCalendar1->DateTime().time()));
    showNormal();
    raise();
    activateWindow();
}

bool TMainFrm::remindsAfterLeaving() const
{
    // main checks this after its event loop ends to decide whether a windowless reminder process
    // must take over.
    return reminders && reminders->schedule().hasReminders() && remindAutostart &&
           remindAutostart->isEnabled();
}

} // namespace tevuna
