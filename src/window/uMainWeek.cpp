// The week's layout in the month: whether rows start on Monday, as Chinese work weeks do, and
// whether ISO week numbers show beside them. The card's month follows the same first day.
#include "window/uMain.h"

#include "base/Reporter.h"
#include "base/WeekLayout.h"
#include "calendarview/ChnCalendarPicker.h"

#include <QAction>
#include <QMenu>

namespace tevuna {

void TMainFrm::applyWeekLayout()
{
    const WeekLayout layout = readWeekLayout();
    ChnCalendar1->setMondayFirst(layout.mondayFirst);
    if (layout.weekNumbers == ChnCalendar1->ShowWeekNum())
        return;
    ChnCalendar1->setShowWeekNum(layout.weekNumbers);
    // Once the calendar is laid out, its day columns are divided again beside the new
    // week-number column, so the seventh keeps its full width; before that its first layout
    // does it.
    if (ChnCalendar1->ShowTitle())
        ChnCalendar1->setShowTitle(true);
}

void TMainFrm::addWeekSettings(QMenu *menu)
{
    N_MondayFirst = menu->addAction(QStringLiteral("每周从星期一开始"));
    N_MondayFirst->setObjectName(QStringLiteral("N_MondayFirst"));
    N_MondayFirst->setCheckable(true);
    N_MondayFirst->setToolTip(QStringLiteral("日历和桌面卡片的每一行从星期一排到星期日"));
    N_WeekNumbers = menu->addAction(QStringLiteral("显示周数"));
    N_WeekNumbers->setObjectName(QStringLiteral("N_WeekNumbers"));
    N_WeekNumbers->setCheckable(true);
    N_WeekNumbers->setToolTip(QStringLiteral("在日历左侧显示 ISO 8601 周数"));
    // The choice is a file that `tevuna --apply` reads too: the marks say what it holds now.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        const WeekLayout layout = readWeekLayout();
        N_MondayFirst->setChecked(layout.mondayFirst);
        N_WeekNumbers->setChecked(layout.weekNumbers);
    });
    const auto choose = [this] {
        const WeekLayout chosen{N_MondayFirst->isChecked(), N_WeekNumbers->isChecked()};
        QString error;
        if (!writeWeekLayout(chosen, &error)) {
            const WeekLayout kept = readWeekLayout();
            N_MondayFirst->setChecked(kept.mondayFirst);
            N_WeekNumbers->setChecked(kept.weekNumbers);
            reportError(QStringLiteral("没能记下这个设置：%1").arg(error));
            return;
        }
        applyWeekLayout();
    };
    connect(N_MondayFirst, &QAction::triggered, this, choose);
    connect(N_WeekNumbers, &QAction::triggered, this, choose);
}

} // namespace tevuna
