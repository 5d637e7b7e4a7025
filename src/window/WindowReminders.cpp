/*
 * Connects the window to the yearly-day reminders and to a login option that keeps them running in
 * the background. The constructor only adds the checkable menu action, which is tied to the login
 * autostart entry. start() creates the Reminders object once and reloads the day list into it
 * whenever the list changes. Reminders that no notifier takes are gathered into one non-modal box,
 * and closing that box acknowledges each gathered key. Each day-list change can also turn the
 * login entry on, unless the user turned it off.
 */
#include "window/WindowReminders.h"

#include "base/Log.h"
#include "base/Reporter.h"
#include "notes/YearlyDayList.h"
#include "process/Autostart.h"
#include "reminders/Notifier.h"
#include "reminders/ReminderAlarm.h"
#include "reminders/Reminders.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QSpacerItem>

#include <utility>

namespace tevuna {

// m_window is the top-level window of the menu's parent widget, or null when the menu has no
// parent; the reminder box is parented to it.
WindowReminders::WindowReminders(TDM &dm, YearlyDayList &days, QMenu *options, QObject *parent)
    : QObject(parent), remindAutostart(createAutostart(LoginTask::Reminders)),
      makeNotifier([] { return createNotifier(); }), m_dm(dm), m_days(days),
      m_window(options->parentWidget() ? options->parentWidget()->window() : nullptr)
{
    N_RemindAtLogin = options->addAction(QStringLiteral("登录时提醒每年的日子"));
    N_RemindAtLogin->setObjectName(QStringLiteral("N_RemindAtLogin"));
    N_RemindAtLogin->setCheckable(true);
    N_RemindAtLogin->setToolTip(
        QStringLiteral("不开日历窗口时也在后台等待，到时提醒生日、纪念日等每年的日子"));
    connect(N_RemindAtLogin, &QAction::triggered, this, &WindowReminders::N_RemindAtLoginClick);
    // The entry may have been changed elsewhere: the check mark says what is there now.
    connect(options, &QMenu::aboutToShow, this, [this] {
        // remindAutostart can be null, and then the action shows unchecked.
        N_RemindAtLogin->setChecked(remindAutostart && remindAutostart->isEnabled());
    });
}

WindowReminders::~WindowReminders() = default;

void WindowReminders::start()
{
    // A second call does nothing, so there is only ever one Reminders and one connection to the
    // list's changed signal.
    if (m_reminders)
        return;
    // Runs before the window's Reminders is created; when handOver is empty, the step is skipped.
    if (handOver)
        handOver();
    m_reminders = new Reminders(m_dm, createReminderAlarm(), makeNotifier(), this);
    // No notification service: the window says it itself, without stopping the user.
    m_reminders->setFallback(
        [this](const QString &key, const QString &text, const QDate &) { showInBox(key, text); });
    connect(m_reminders, &Reminders::dayRequested, this, &WindowReminders::dayRequested);
    connect(&m_days, &YearlyDayList::changed, this, &WindowReminders::daysChanged);
    // Called directly once, so the current list reaches the Reminders without waiting for a
    // change.
    daysChanged();
}

void WindowReminders::showInBox(const QString &key, const QString &text)
{
    // The two lists grow together: entry i of one belongs to entry i of the other.
    m_boxKeys << key;
    m_boxTexts << text;
    // reminderBox is a QPointer and becomes null once WA_DeleteOnClose deletes the box, so the
    // next reminder builds a new one.
    if (!reminderBox) {
        reminderBox = new QMessageBox(QMessageBox::Information, applicationTitle(), QString(),
                                      QMessageBox::Ok, m_window);
        reminderBox->setObjectName(QStringLiteral("reminderBox"));
        // Wide enough for the whole title beside the desktop's buttons in the title bar.
        if (auto *grid = qobject_cast<QGridLayout *>(reminderBox->layout()))
            grid->addItem(
                new QSpacerItem(
                    reminderBox->fontMetrics().horizontalAdvance(applicationTitle()) * 3 / 2 + 160,
                    0, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
        reminderBox->setAttribute(Qt::WA_DeleteOnClose);
        reminderBox->setModal(false);
        // It waits for the user; it does not take the keyboard from what they are typing.
        reminderBox->setAttribute(Qt::WA_ShowWithoutActivating);
        connect(reminderBox, &QDialog::finished, this, &WindowReminders::boxClosed);
    }
    // Every call rewrites the whole text, one line per gathered reminder, and shows and raises the
    // box again.
    reminderBox->setText(m_boxTexts.join(QLatin1Char('\n')));
    reminderBox->show();
    reminderBox->raise();
}

void WindowReminders::boxClosed()
{
    // Both lists are emptied before any key is acknowledged, so the next box starts fresh.
    const QStringList keys = std::exchange(m_boxKeys, {});
    m_boxTexts.clear();
    for (const QString &key : keys)
        m_reminders->acknowledged(key);
}

void WindowReminders::N_RemindAtLoginClick()
{
    if (!remindAutostart)
        return;
    QString error;
    if (!remindAutostart->setEnabled(N_RemindAtLogin->isChecked(), &error))
        reportError(error);
    // The check mark is reset from the entry's actual state, so a failed change shows the previous
    // state again.
    N_RemindAtLogin->setChecked(remindAutostart->isEnabled());
}

void WindowReminders::daysChanged()
{
    // m_reminders is set here, because this slot is only connected and called in start() after it
    // is created.
    m_reminders->setDays(m_days.days());
    // The entry is switched on only when there are reminders, an autostart exists, it is off, and
    // the user never turned it off; a failure here is only logged.
    if (!m_reminders->schedule().hasReminders() || !remindAutostart ||
        remindAutostart->isEnabled() || remindAutostart->wasTurnedOff())
        return;
    QString error;
    if (!remindAutostart->setEnabled(true, &error))
        qCInfo(lcNotes) << "cannot turn the reminders at login on" << error;
}

bool WindowReminders::remindsAfterLeaving() const
{
    // This is false before start(), because m_reminders is still null then.
    return m_reminders && m_reminders->schedule().hasReminders() && remindAutostart &&
           remindAutostart->isEnabled();
}

} // namespace tevuna
