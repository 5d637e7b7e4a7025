// The options menu that drops from 选项: help and feedback, the notes beyond the window, the
// rest days, the settings of what runs beside the window (login starts, reminders, sync), and
// 退出程序 last, where Up from the closed menu reaches it.
#include "window/uMain.h"

#include "base/AppFolder.h"
#include "base/FileAccess.h"
#include "base/Log.h"
#include "base/Reporter.h"
#include "notes/OtherEventList.h"
#include "notes/YearlyDayList.h"
#include "process/Autostart.h"
#include "window/WindowReminders.h"
#include "window/WindowSync.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QUrl>

namespace tevuna {

void TMainFrm::buildOptionsMenu()
{
    popSysset = new QMenu(this);
    popSysset->setObjectName(QStringLiteral("popSysset"));
    N_help = popSysset->addAction(QStringLiteral("帮助说明"));
    N_help->setObjectName(QStringLiteral("N_help"));
    N_Submit = popSysset->addAction(QStringLiteral("意见反馈"));
    N_Submit->setObjectName(QStringLiteral("N_Submit"));
    connect(N_help, &QAction::triggered, this, &TMainFrm::N_helpClick);
    connect(N_Submit, &QAction::triggered, this, &TMainFrm::N_SubmitClick);

    popSysset->addSeparator()->setObjectName(QStringLiteral("N_Notes_"));
    addNotesEntries(popSysset);
    popSysset->addSeparator()->setObjectName(QStringLiteral("N_Settings_"));
    N_HolidayMenu = popSysset->addMenu(QStringLiteral("节假日"));
    N_HolidayMenu->setObjectName(QStringLiteral("N_HolidayMenu"));
    N_HolidayMenu->menuAction()->setObjectName(QStringLiteral("N_HolidayMenu"));
    addHolidayEntries(N_HolidayMenu);
    N_SettingsMenu = popSysset->addMenu(QStringLiteral("设置"));
    N_SettingsMenu->setObjectName(QStringLiteral("N_SettingsMenu"));
    N_SettingsMenu->menuAction()->setObjectName(QStringLiteral("N_SettingsMenu"));
    addSettingsEntries(N_SettingsMenu);

    popSysset->addSeparator()->setObjectName(QStringLiteral("N4"));
    N_ExitPrj = popSysset->addAction(QStringLiteral("退出程序"));
    N_ExitPrj->setObjectName(QStringLiteral("N_ExitPrj"));
    connect(N_ExitPrj, &QAction::triggered, this, &TMainFrm::N_ExitPrjClick);
}

void TMainFrm::addSettingsEntries(QMenu *menu)
{
    N_DailyApply = menu->addAction(QStringLiteral("每天自动更新桌面"));
    N_DailyApply->setObjectName(QStringLiteral("N_DailyApply"));
    N_DailyApply->setCheckable(true);
    N_DailyApply->setToolTip(QStringLiteral("登录时把当天的记事卡片设为桌面壁纸"));
    connect(N_DailyApply, &QAction::triggered, this, &TMainFrm::N_DailyApplyClick);
    autostart = createAutostart();
    // The entry may have been removed elsewhere: the check mark says what is there now.
    connect(menu, &QMenu::aboutToShow, this,
            [this] { N_DailyApply->setChecked(autostart && autostart->isEnabled()); });
    addOtherEventSettings(menu);
    addWeekSettings(menu);
    addAlmanacSettings(menu);
    yearlyReminders = new WindowReminders(m_memo.dataModule(), *yearlyDays, menu, this);
    connect(yearlyReminders, &WindowReminders::dayRequested, this, &TMainFrm::showDay);
    menu->addSeparator()->setObjectName(QStringLiteral("N_Sync_"));
    windowSync = new WindowSync(m_memo.dataModule(), menu, this, this);
    connect(windowSync, &WindowSync::notesChanged, this, &TMainFrm::notesSynced);
    connect(windowSync, &WindowSync::roundEnded, this, [this] {
        if (QString error; !otherEvents->reload(&error))
            qCInfo(lcNotes) << "cannot read the other calendar's events" << error;
    });
    connect(yearlyDays, &YearlyDayList::changed, windowSync, &WindowSync::changedHere);
}

void TMainFrm::lblSetClick()
{
    // From now on a right click on the label opens the menu too, at the cursor.
    if (lblSet->contextMenuPolicy() != Qt::CustomContextMenu) {
        lblSet->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(lblSet, &QWidget::customContextMenuRequested, this,
                [this](QPoint pos) { popSysset->popup(lblSet->mapToGlobal(pos)); });
    }
    popSysset->popup(lblSet->mapToGlobal(QPoint(0, lblSet->height())));
}

void TMainFrm::N_helpClick()
{
    openBundledPage(QStringLiteral("help"));
}

void TMainFrm::N_SubmitClick()
{
    openBundledPage(QStringLiteral("feedback"));
}

void TMainFrm::openBundledPage(const QString &name)
{
    // The user's browser cannot read the program's resources: the page goes beside the
    // working files first, fresh each time so it always matches this version.
    const QString folder = appfolder::path(QStringLiteral("Data/pages"));
    const QString target = QDir(folder).filePath(name + QStringLiteral(".html"));
    const QString title =
        name == QLatin1String("help") ? QStringLiteral("帮助说明") : QStringLiteral("意见反馈");
    QFile source(QStringLiteral(":/pages/%1.html").arg(name));
    QString error;
    if (!QDir().mkpath(folder) || !source.open(QIODevice::ReadOnly) ||
        !fileio::writeWhole(target, source.readAll(), &error)) {
        Reporter::current().message(QStringLiteral("无法把“%1”的网页写到 %2：%3")
                                        .arg(title, QDir::toNativeSeparators(target), error));
        return;
    }
    if (!openUrl(QUrl::fromLocalFile(target)))
        Reporter::current().message(
            QStringLiteral("没有找到可以打开网页的浏览器。“%1”是这个文件，可以用浏览器打开它：\n%2")
                .arg(title, QDir::toNativeSeparators(target)));
}

} // namespace tevuna
