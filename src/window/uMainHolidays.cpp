// The rest days (休/班) of the main window's calendar: the user's schedule file read whenever it
// may have changed, a holiday calendar (.ics) imported into it, and the file opened for editing.
#include "window/uMain.h"

#include "base/AppFolder.h"
#include "base/FileAccess.h"
#include "base/HolidaysFile.h"
#include "base/ICalendar.h"
#include "base/Reporter.h"
#include "calendarview/ChnCalendarPicker.h"
#include "sync/HolidaySubscription.h"
#include "window/WindowHolidaySubscription.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QStringList>
#include <QUrl>

#include <map>

namespace tevuna {

namespace {

// A holiday calendar of many years is a few hundred kilobytes; a file far larger is surely
// not one, and is not read into memory.
constexpr qint64 kMaxCalendarBytes = 16 * 1024 * 1024;

QString shownName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void TMainFrm::addHolidayEntries(QMenu *menu)
{
    N_ImportHolidays = menu->addAction(QStringLiteral("导入节假日日历(.ics)…"));
    N_ImportHolidays->setObjectName(QStringLiteral("N_ImportHolidays"));
    N_EditHolidays = menu->addAction(QStringLiteral("编辑节假日安排…"));
    N_EditHolidays->setObjectName(QStringLiteral("N_EditHolidays"));
    connect(N_ImportHolidays, &QAction::triggered, this, &TMainFrm::N_ImportHolidaysClick);
    connect(N_EditHolidays, &QAction::triggered, this, &TMainFrm::N_EditHolidaysClick);
    holidaySubscription = new WindowHolidaySubscription(appfolder::path(appfolder::kDataDir), menu,
                                                        N_EditHolidays, this);
    connect(&holidaySubscription->subscription(), &sync::HolidaySubscription::changed, this,
            &TMainFrm::applyRestDays);
    chooseHolidayCalendar = [this] {
        // The dialog says what such a file is and where people get one: most users have
        // never met one.
        QFileDialog dialog(
            this, QStringLiteral("导入节假日日历"), QString(),
            QStringLiteral("iCalendar 日历 (*.ics *.ICS *.ical *.ifb *.icalendar);;所有文件 (*)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        auto *about = new QLabel(
            QStringLiteral("节假日日历是 iCalendar 格式（.ics）的日历文件，列出国务院每年公布的"
                           "放假安排：放假的日子标“休”，调休上班的日子标“班”。"
                           "网上发布中国节假日日历的网站和开源项目都提供这种文件，"
                           "手机或电脑日历里订阅的节假日日历一般也能导出为 .ics 文件。"
                           "下载后在这里选择它，日历上就会显示那一年的休和班。"),
            &dialog);
        about->setObjectName(QStringLiteral("lblHolidayCalendarHelp"));
        about->setWordWrap(true);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(about, grid->rowCount(), 0, 1, grid->columnCount());
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
}

void TMainFrm::refreshHolidays()
{
    if (!m_holidays.refresh())
        return;
    const holidays::FileRead &read = m_holidays.current();
    applyRestDays();
    if (!read.readError.isEmpty())
        Reporter::current().notice(
            QStringLiteral(
                "无法读取节假日文件 Data/Holidays.ini（%1），其中的放假安排这次没有显示。")
                .arg(read.readError));
    else if (!read.problems.isEmpty())
        Reporter::current().notice(holidays::problemsMessage(read.problems));
}

void TMainFrm::applyRestDays()
{
    // The subscribed calendar's days first: the user's own, later in the list, win.
    std::vector<calendar::RestDay> days;
    if (holidaySubscription)
        days = holidaySubscription->subscription().days();
    const std::vector<calendar::RestDay> &own = m_holidays.current().days;
    days.insert(days.end(), own.begin(), own.end());
    m_restSchedule.setAddedDays(days);
    // The control keeps a pointer to the schedule: it only needs to build its month again.
    if (ChnCalendar1)
        ChnCalendar1->setRestSchedule(&m_restSchedule);
    refreshRestNote();
}

void TMainFrm::refreshRestNote()
{
    if (!ChnCalendar1)
        return;
    // A year after every schedule known shows no 休 or 班 at all: the user hears why, once, in
    // a quiet line, and where the schedule comes from.
    const int year = ChnCalendar1->DateTime().date().year();
    // The subscription first (it keeps the coming years current by itself), by where it is in
    // the options menu; an import of a file is the other way.
    const QString rest =
        year > m_restSchedule.lastKnownYear()
            ? QStringLiteral("%1 年放假安排未收录：选项 ▸ 节假日 ▸ 订阅节假日日历…（也可导入）")
                  .arg(year)
            : QString();
    // Today's and the chosen day's birthdays and anniversaries come first: they are the user's
    // own.
    const QString yearly = yearlyNote();
    // A subscription that could not be fetched says so here, never in a box.
    const QString subscription = holidaySubscription ? holidaySubscription->quietNote() : QString();
    // The chosen day's events from the synced calendar last: the line is cut at its end, and
    // the tooltip holds it whole.
    const QString events = otherEventsNote();
    QStringList parts;
    for (const QString &part : {yearly, rest, subscription, events})
        if (!part.isEmpty())
            parts << part;
    ChnCalendar1->setNote(parts.join(QStringLiteral("　")));
}

void TMainFrm::changeEvent(QEvent *event)
{
    // Coming back to the window is when an edit of the schedule file may have been saved.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshHolidays();
    QWidget::changeEvent(event);
}

void TMainFrm::N_ImportHolidaysClick()
{
    const QString path = chooseHolidayCalendar ? chooseHolidayCalendar() : QString();
    if (path.isEmpty())
        return;
    Reporter &reporter = Reporter::current();
    const fileio::ReadResult file = fileio::readRegular(path, kMaxCalendarBytes);
    if (file.status == fileio::ReadStatus::TooLarge) {
        reporter.message(QStringLiteral("“%1”太大，不像是节假日日历文件，没有导入任何内容。")
                             .arg(shownName(path)));
        return;
    }
    if (!file.ok()) {
        reporter.message(QStringLiteral("无法打开“%1”：%2。没有导入任何内容。")
                             .arg(QDir::toNativeSeparators(path), fileio::reason(file)));
        return;
    }
    const ical::Calendar calendar = ical::parse(file.bytes);
    if (!calendar.ok) {
        reporter.message(QStringLiteral("“%1”不是 iCalendar 日历文件（.ics），没有导入任何内容。")
                             .arg(shownName(path)));
        return;
    }
    const holidays::Imported imported = holidays::fromCalendar(calendar);
    if (imported.days.empty()) {
        reporter.message(QStringLiteral("日历“%1”的 %2 个日程里没有标明“休”或“班”的日子，"
                                        "没有导入任何内容。")
                             .arg(shownName(path))
                             .arg(calendar.events.size()));
        return;
    }

    // Only what changes the calendar is written: a day it already shows the same way needs no
    // line. Within the calendar a later event wins, as in the file.
    std::map<int, calendar::RestDay> latest;
    for (const calendar::RestDay &day : imported.days)
        latest[day.key] = day;
    std::vector<calendar::RestDay> added;
    int rest = 0, work = 0, same = 0;
    for (const auto &[key, day] : latest) {
        if (m_restSchedule.find(key).kind == day.kind) {
            ++same;
            continue;
        }
        added.push_back(day);
        ++(day.kind == calendar::RestKind::Rest ? rest : work);
    }

    QString skipped;
    if (imported.unmarked > 0)
        skipped +=
            QStringLiteral("另有 %1 个日程没有标明“休”或“班”，已略过。").arg(imported.unmarked);
    if (imported.tooLong > 0)
        skipped +=
            QStringLiteral("另有 %1 个日程长于一个月，不像是假期，已略过。").arg(imported.tooLong);
    if (added.empty()) {
        reporter.message(
            QStringLiteral("日历“%1”中的 %2 天与日历已显示的节假日安排相同，无需导入。%3")
                .arg(shownName(path))
                .arg(same)
                .arg(skipped));
        return;
    }
    QString error;
    if (!holidays::append(holidays::filePath(), added, &error)) {
        reporter.message(
            QStringLiteral("节假日安排无法写入 Data/Holidays.ini（%1），没有导入任何内容。")
                .arg(error));
        return;
    }
    refreshHolidays();
    reporter.message(QStringLiteral("已从“%1”导入 %2 天节假日安排：休 %3 天，班 %4 天。%5")
                         .arg(shownName(path))
                         .arg(added.size())
                         .arg(rest)
                         .arg(work)
                         .arg(skipped));
}

void TMainFrm::N_EditHolidaysClick()
{
    const QString path = holidays::filePath();
    QString error;
    if (!holidays::createIfMissing(path, &error)) {
        Reporter::current().message(
            QStringLiteral("无法创建节假日文件 Data/Holidays.ini（%1）。").arg(error));
        return;
    }
    // The file opens in the user's text editor; coming back to the window reads it again.
    if (!openUrl(QUrl::fromLocalFile(path)))
        Reporter::current().message(
            QStringLiteral("没有找到可以打开文本文件的程序。节假日安排在这个文件里，"
                           "可以用任意文本编辑器打开它（UTF-8 编码）：\n%1")
                .arg(QDir::toNativeSeparators(path)));
}

} // namespace tevuna
