// The chosen day's almanac where the window shows it: the panel below the welcome text, the
// 宜 and 忌 in the day's tooltip, the 干支 after the chosen date under the calendar, and the
// two settings (显示黄历, 卡片上显示宜忌), kept in files `tevuna --apply` reads too.
#include "window/uMain.h"

#include "base/AlmanacText.h"
#include "base/Log.h"
#include "base/Reporter.h"
#include "calendarview/ChnCalendarPicker.h"
#include "window/AlmanacPanel.h"

#include <QAction>
#include <QMenu>

namespace tevuna {

namespace {

// The brief panel below the picture button, in the left panel's free space; the full one over
// the welcome text, which it covers while open.
constexpr QRect kBriefRect(1, 360, 300, 55);
constexpr QRect kFullRect(1, 1, 300, 250);

} // namespace

void TMainFrm::buildAlmanac()
{
    almanacPanel = new AlmanacPanel(AlmanacPanel::Mode::Brief, pnlLeft);
    almanacPanel->setGeometry(kBriefRect);
    almanacFull = new AlmanacPanel(AlmanacPanel::Mode::Full, pnlLeft);
    almanacFull->setGeometry(kFullRect);
    almanacFull->hide();
    connect(almanacPanel, &AlmanacPanel::toggled, this, [this] {
        almanacFull->setVisible(!almanacFull->isVisible());
        almanacFull->raise();
    });
    connect(almanacFull, &AlmanacPanel::toggled, almanacFull, &QWidget::hide);
    ChnCalendar1->extraDayNote = [](const QDate &day) { return almanac::tooltipLines(day); };
    ChnCalendar1->selectedLineExtra = [](const QDate &day) { return almanac::ganZhiLine(day); };
    connect(ChnCalendar1, &TChnCalendar::OnChange, this, &TMainFrm::refreshAlmanac);
    refreshAlmanac();
}

void TMainFrm::refreshAlmanac()
{
    const bool shown = almanac::shown();
    almanacPanel->setVisible(shown);
    if (!shown)
        almanacFull->hide();
    if (shown && ChnCalendar1->DateTime().isValid()) {
        almanacPanel->setDay(ChnCalendar1->DateTime().date());
        almanacFull->setDay(ChnCalendar1->DateTime().date());
    }
    // What the panel says, for those who read the log (tevuna.calendarview.info).
    if (!shown)
        qCInfo(lcCalendarView) << "almanac hidden";
    else
        qCInfo(lcCalendarView).noquote()
            << "almanac of" << almanacFull->day().toString(Qt::ISODate)
            << "shown:" << almanacFull->texts().join(QStringLiteral(" | "));
}

void TMainFrm::addAlmanacSettings(QMenu *menu)
{
    N_ShowAlmanac = menu->addAction(QStringLiteral("显示黄历"));
    N_ShowAlmanac->setObjectName(QStringLiteral("N_ShowAlmanac"));
    N_ShowAlmanac->setCheckable(true);
    N_ShowAlmanac->setToolTip(QStringLiteral("在窗口、日期的提示和桌面卡片上显示宜忌等黄历内容"));
    N_CardAlmanac = menu->addAction(QStringLiteral("卡片上显示宜忌"));
    N_CardAlmanac->setObjectName(QStringLiteral("N_CardAlmanac"));
    N_CardAlmanac->setCheckable(true);
    N_CardAlmanac->setToolTip(QStringLiteral("桌面卡片在记事上方写出这一天的宜和忌"));
    // The choices are files `tevuna --apply` reads too: the marks say what they hold now.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        N_ShowAlmanac->setChecked(almanac::shown());
        N_CardAlmanac->setChecked(almanac::onCard());
        N_CardAlmanac->setEnabled(almanac::shown());
    });
    connect(N_ShowAlmanac, &QAction::triggered, this, [this](bool show) {
        QString error;
        if (!almanac::setShown(show, &error)) {
            N_ShowAlmanac->setChecked(!show);
            reportError(QStringLiteral("没能记下这个设置：%1").arg(error));
        }
        N_CardAlmanac->setEnabled(almanac::shown());
        refreshAlmanac();
    });
    connect(N_CardAlmanac, &QAction::triggered, this, [this](bool show) {
        QString error;
        if (!almanac::setOnCard(show, &error)) {
            N_CardAlmanac->setChecked(!show);
            reportError(QStringLiteral("没能记下这个设置：%1").arg(error));
        }
    });
}

} // namespace tevuna
