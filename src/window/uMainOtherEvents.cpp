// Another calendar's events where the window shows them: the month's leaves and tooltips, the
// line under the calendar, 复制到记事 in the day's menu, the card's setting. They are only
// ever read here; the sync round keeps them.
#include "window/uMain.h"

#include "base/DateText.h"
#include "base/Log.h"
#include "base/Reporter.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "notes/MemoExchange.h"
#include "notes/OtherEventList.h"
#include "tasks/NotesTasks.h"
#include "window/WindowSync.h"

#include <QAction>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tevuna {

void TMainFrm::buildOtherEvents()
{
    connect(otherEvents, &OtherEventList::changed, this, [this] {
        refreshOtherEventMarks();
        refreshRestNote();
    });
}

void TMainFrm::refreshOtherEventMarks()
{
    if (!ChnCalendar1)
        return;
    const auto [first, last] = ChnCalendar1->shownDays();
    ChnCalendar1->setOtherEvents(first.isValid() ? otherEvents->linesBetween(first, last)
                                                 : QHash<QDate, QStringList>());
}

QString TMainFrm::otherEventsNote() const
{
    return otherEvents->noteText(ChnCalendar1->DateTime().date());
}

QStringList TMainFrm::cardEventLines(const QDate &day) const
{
    return cardShowsOtherEvents() ? otherEvents->linesOn(day) : QStringList();
}

void TMainFrm::addCopyToMemoEntries(QMenu *menu, const QDate &day)
{
    const std::vector<otherevents::Occurrence> events = otherEvents->occurrencesBetween(day, day);
    if (events.empty())
        return;
    menu->addSeparator()->setObjectName(QStringLiteral("N_DayOtherEvents_"));
    for (const otherevents::Occurrence &event : events) {
        // The entry names the event as briefly as the line does, without the place.
        otherevents::Occurrence brief = event;
        brief.location.clear();
        QString label = QStringLiteral("复制到记事：") + otherevents::lineOf(brief);
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *copy = menu->addAction(label);
        copy->setObjectName(QStringLiteral("N_DayCopyEvent"));
        // The memo gets the whole line and the event's description below it.
        QString text = event.line;
        if (!event.description.isEmpty())
            text += QLatin1Char('\n') + event.description;
        connect(copy, &QAction::triggered, this, [this, day, text] { copyToMemo(day, text); });
    }
}

bool TMainFrm::copyToMemo(const QDate &day, const QString &text)
{
    if (rdtAbc->isReadOnly()) {
        Reporter::current().message(QStringLiteral("记事正在导入或导出，请稍后再复制。"));
        return false;
    }
    if (day == ChnCalendar1->DateTime().date() && m_memo.loadedKey() == dateKey(day) &&
        !m_memo.loadFailed()) {
        // Added at the end as if typed there, one step to undo, and saved as typing is.
        QTextCursor cursor(rdtAbc->document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        const QString shown = rdtAbc->document()->toPlainText();
        if (!shown.isEmpty() && !shown.endsWith(QLatin1Char('\n')))
            cursor.insertBlock();
        cursor.insertText(text);
        cursor.endEditBlock();
        SaveMemo();
        return true;
    }
    QString error;
    if (!exchange::addToMemo(m_memo.dataModule(), day, text, &error)) {
        reportError(QStringLiteral("没能把日程复制到%1的记事：%2")
                        .arg(day.toString(QStringLiteral("yyyy年M月d日")), error));
        return false;
    }
    refreshMemoMarks();
    windowSync->changedHere();
    return true;
}

void TMainFrm::addOtherEventSettings(QMenu *menu)
{
    N_CardEvents = menu->addAction(QStringLiteral("卡片上显示其他日历的日程"));
    N_CardEvents->setObjectName(QStringLiteral("N_CardEvents"));
    N_CardEvents->setCheckable(true);
    N_CardEvents->setToolTip(QStringLiteral("桌面卡片在记事上方列出同步日历里其他设备的日程"));
    // The choice is a file that `tevuna --apply` reads too: the mark says what it holds now.
    connect(menu, &QMenu::aboutToShow, this,
            [this] { N_CardEvents->setChecked(cardShowsOtherEvents()); });
    connect(N_CardEvents, &QAction::triggered, this, [this](bool show) {
        QString error;
        if (!setCardShowsOtherEvents(show, &error)) {
            N_CardEvents->setChecked(!show);
            reportError(QStringLiteral("没能记下这个设置：%1").arg(error));
        }
    });
}

} // namespace tevuna
