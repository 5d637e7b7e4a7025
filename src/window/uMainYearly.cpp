// Days that come back every year, where the window meets them: the day's menu in the calendar
// and the memo box's menu, the dialog and the list window, the hearts in the month and the
// line under the calendar.
#include "window/uMain.h"

#include "base/Clock.h"
#include "base/Reporter.h"
#include "base/WindowPlace.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/YearlyDayDialog.h"
#include "notes/YearlyDayList.h"
#include "notes/YearlyDaysWindow.h"

#include <QAction>
#include <QMenu>

namespace tevuna {

void TMainFrm::buildYearlyDays()
{
    N_YearlyDays = new QAction(QStringLiteral("每年的日子…"), popSysset);
    N_YearlyDays->setObjectName(QStringLiteral("N_YearlyDays"));
    // Beside the search: both look through what the notes hold.
    popSysset->insertAction(N_MemoExchange->menuAction(), N_YearlyDays);
    connect(N_YearlyDays, &QAction::triggered, this, &TMainFrm::N_YearlyDaysClick);

    QMenu *memoMenu = rdtAbc->pmDeskTopMonCal;
    memoMenu->addSeparator()->setObjectName(QStringLiteral("N_MemoYearly_"));
    N_MemoYearlyDay = memoMenu->addAction(QStringLiteral("每年的这一天…"));
    N_MemoYearlyDay->setObjectName(QStringLiteral("N_MemoYearlyDay"));
    N_MemoYearlyDays = memoMenu->addAction(QStringLiteral("每年的日子…"));
    N_MemoYearlyDays->setObjectName(QStringLiteral("N_MemoYearlyDays"));
    // The memo box's day is the calendar's.
    connect(N_MemoYearlyDay, &QAction::triggered, this,
            [this] { addYearlyDay(ChnCalendar1->DateTime().date()); });
    connect(N_MemoYearlyDays, &QAction::triggered, this, &TMainFrm::N_YearlyDaysClick);

    pmCalendarDay = new QMenu(this);
    pmCalendarDay->setObjectName(QStringLiteral("pmCalendarDay"));
    connect(ChnCalendar1, &TChnCalendar::dayContextMenu, this, &TMainFrm::showDayMenu);

    connect(yearlyDays, &YearlyDayList::changed, this, [this] {
        refreshYearlyMarks();
        refreshRestNote();
    });
}

void TMainFrm::showDayMenu(const QDate &day, QPoint globalPos)
{
    pmCalendarDay->clear();
    QAction *add = pmCalendarDay->addAction(QStringLiteral("每年的这一天…"));
    add->setObjectName(QStringLiteral("N_DayYearlyDay"));
    connect(add, &QAction::triggered, this, [this, day] { addYearlyDay(day); });
    // The day's own yearly days, to change from where they show.
    for (const YearlyDayList::Mark &mark : yearlyDays->marksBetween(day, day)) {
        const yearly::YearlyDay *stored = yearlyDays->find(mark.id);
        if (!stored)
            continue;
        QAction *edit = pmCalendarDay->addAction(QStringLiteral("修改“%1”…").arg(stored->name));
        edit->setObjectName(QStringLiteral("N_DayYearlyDayEdit"));
        const qint64 id = mark.id;
        connect(edit, &QAction::triggered, this, [this, id] { editYearlyDay(id); });
    }
    // The day's events of the synced calendar, read-only: their text can go into the memo.
    addCopyToMemoEntries(pmCalendarDay, day);
    pmCalendarDay->addSeparator();
    QAction *all = pmCalendarDay->addAction(QStringLiteral("每年的日子…"));
    all->setObjectName(QStringLiteral("N_DayYearlyDays"));
    connect(all, &QAction::triggered, this, &TMainFrm::N_YearlyDaysClick);
    pmCalendarDay->popup(globalPos);
}

namespace {

YearlyDayDialog *opened(YearlyDayDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &YearlyDayDialog::saveFailed, dialog,
                     [](const QString &text) { reportError(text); });
    dialog->open();
    return dialog;
}

} // namespace

YearlyDayDialog *TMainFrm::addYearlyDay(const QDate &day)
{
    return opened(new YearlyDayDialog(*yearlyDays, day, this));
}

YearlyDayDialog *TMainFrm::editYearlyDay(qint64 id)
{
    const yearly::YearlyDay *day = yearlyDays->find(id);
    return day ? opened(new YearlyDayDialog(*yearlyDays, *day, this)) : nullptr;
}

void TMainFrm::N_YearlyDaysClick()
{
    if (!yearlyDaysWindow) {
        yearlyDaysWindow = new YearlyDaysWindow(*yearlyDays, this);
        yearlyDaysWindow->confirm = [](const QString &question) {
            return Reporter::current().ask(question, QStringLiteral("删除"),
                                           QStringLiteral("不删除"));
        };
        connect(yearlyDaysWindow, &YearlyDaysWindow::failed, this,
                [](const QString &text) { reportError(text); });
        connect(yearlyDaysWindow, &YearlyDaysWindow::dateChosen, this, [this](const QDate &date) {
            ChnCalendar1->setDateTime(QDateTime(date, ChnCalendar1->DateTime().time()));
        });
        yearlyDaysWindow->newDay = [this] { return ChnCalendar1->DateTime().date(); };
    }
    // Today may have moved on since it was last shown.
    yearlyDaysWindow->refresh();
    yearlyDaysWindow->show();
    // Its dialogs open over it from where the desktop really put it.
    keepWindowPlaceTrue(yearlyDaysWindow);
    yearlyDaysWindow->raise();
    yearlyDaysWindow->activateWindow();
}

void TMainFrm::refreshYearlyMarks()
{
    if (!ChnCalendar1)
        return;
    const auto [first, last] = ChnCalendar1->shownDays();
    QHash<QDate, QStringList> days;
    if (first.isValid()) {
        for (const YearlyDayList::Mark &mark : yearlyDays->marksBetween(first, last))
            days[mark.occurrence.date] << mark.text;
    }
    ChnCalendar1->setYearlyDays(days);
}

QString TMainFrm::yearlyNote() const
{
    return yearlyDays->noteText(Clock::current().now().date(), ChnCalendar1->DateTime().date());
}

} // namespace tevuna
