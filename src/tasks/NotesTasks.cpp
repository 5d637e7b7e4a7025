/*
 * Carries out the notes tasks: putting a day's card onto the desktop, export, import, the daily
 * backup and restoring from it. Two one-line files under Data keep the picture rotation and the
 * card's choice about other calendars' events. applyDay gathers the memo's plain text, the yearly
 * days and the other events, asks the wallpaper applier while stepping over missing pictures, and
 * records the new place in the rotation. Export and import go through withNotes(). After
 * workInBackground() it runs them on a worker thread with a database of its own while a local
 * event loop keeps this thread's events flowing; before that it runs them directly. run()
 * dispatches a command to apply, export or import.
 */
#include "tasks/NotesTasks.h"

#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/DateText.h"
#include "base/LineFile.h"
#include "base/Log.h"
#include "notes/MemoDocument.h"
#include "notes/MemoExchange.h"
#include "notes/NotesBackup.h"
#include "notes/OtherEventList.h"
#include "notes/YearlyDayList.h"
#include "notes/uDM.h"
#include "wallpaper/WallpaperApplier.h"
#include "wallpaper/uGlobal.h"

#include <QDir>
#include <QEventLoop>

#include <thread>

namespace tevuna {

namespace {

QString recordPath()
{
    return appfolder::path(QStringLiteral("Data/DailyApply.ini"));
}

QString cardEventsPath()
{
    return appfolder::path(QStringLiteral("Data/CardEvents.ini"));
}

TaskOutcome outcomeOf(const exchange::Outcome &done)
{
    return {done.ok, done.message};
}

} // namespace

DailyApplyRecord readDailyApplyRecord()
{
    DailyApplyRecord record;
    QStringList lines;
    try {
        lines = linefile::read(recordPath());
    } catch (const AppError &) {
        return record;
    }
    // Three lines are expected: the day as yyyyMMdd, the next picture index and the list length.
    // Any missing or malformed line gives the default record (invalid day, index -1, no entries).
    if (lines.size() < 3)
        return record;
    bool indexOk = false, entriesOk = false;
    const int index = lines[1].toInt(&indexOk);
    const int entries = lines[2].toInt(&entriesOk);
    const QDate day = QDate::fromString(lines[0], QStringLiteral("yyyyMMdd"));
    if (!day.isValid() || !indexOk || !entriesOk)
        return record;
    record.day = day;
    record.nextPicIndex = index;
    record.listEntries = entries;
    return record;
}

bool writeDailyApplyRecord(const DailyApplyRecord &record, QString *error)
{
    try {
        linefile::write(recordPath(), {dateKey(record.day), QString::number(record.nextPicIndex),
                                       QString::number(record.listEntries)});
    } catch (const AppError &e) {
        *error = e.text();
        return false;
    }
    return true;
}

bool cardShowsOtherEvents()
{
    try {
        const QStringList lines = linefile::read(cardEventsPath());
        // Only a first line of "0" turns the events off; an empty or unreadable file leaves them
        // on.
        return lines.isEmpty() || lines[0].trimmed() != QLatin1String("0");
    } catch (const AppError &) {
        return true;
    }
}

bool setCardShowsOtherEvents(bool show, QString *error)
{
    try {
        linefile::write(cardEventsPath(), {show ? QStringLiteral("1") : QStringLiteral("0")});
    } catch (const AppError &e) {
        *error = e.text();
        return false;
    }
    return true;
}

QString recordNotKeptMessage(const QString &error)
{
    return QStringLiteral("但没能记下这次换壁纸（%1），到了新的一天卡片不会自动更新。").arg(error);
}

NotesTasks::NotesTasks(TDM &dm, TDeskBGSetFrm &composition, DesktopWallpaper *desktop)
    : m_dm(dm), m_composition(composition), m_desktop(desktop)
{}

TaskOutcome NotesTasks::applyDay(const QDateTime &day, int *picIndex)
{
    TaskOutcome outcome;
    QByteArray document;
    QString error;
    // On a load failure *picIndex is left alone and nothing is recorded.
    if (!m_dm.loadMemoData(dateKey(day.date()), &document, &error)) {
        outcome.message = QStringLiteral("读不出%1的记事：%2")
                              .arg(day.date().toString(QStringLiteral("yyyy-MM-dd")), error);
        return outcome;
    }
    const QString text = memodoc::plainText(document);
    // The day's birthdays and anniversaries go on the card too; without them it still goes.
    YearlyDayList yearlyDays(m_dm);
    if (!yearlyDays.reload(&error))
        qCInfo(lcNotes) << "no yearly days on the card:" << error;
    const QStringList yearlyTexts = yearlyDays.textsOn(day.date());
    // So do the events of the synced calendar's other clients, unless the user said no.
    QStringList eventLines;
    if (cardShowsOtherEvents()) {
        OtherEventList events(m_dm);
        if (events.reload(&error))
            eventLines = events.linesOn(day.date());
        else
            qCInfo(lcNotes) << "no other events on the card:" << error;
    }
    const int entries = int(wallpaperGlobals().picList.size());
    WallpaperApplyResult result;
    // A missing picture only moves the rotation on; the next one is tried, once round the list.
    for (int attempt = 0; attempt <= entries; ++attempt) {
        result = WallpaperApplier(m_composition, m_desktop)
                     .apply(text, day, *picIndex, yearlyTexts, eventLines);
        *picIndex = result.nextPicIndex;
        if (result.applied || !result.message.isEmpty())
            break;
    }
    if (result.applied) {
        outcome.ok = true;
        outcome.message = QStringLiteral("已把%1的记事卡片设为桌面壁纸。")
                              .arg(day.date().toString(QStringLiteral("yyyy年M月d日")));
        QString recordError;
        // A failed record write keeps the outcome ok and only adds a note to the message.
        if (!writeDailyApplyRecord({day.date(), *picIndex, entries}, &recordError))
            outcome.message += recordNotKeptMessage(recordError);
        return outcome;
    }
    if (!result.message.isEmpty())
        outcome.message = result.message;
    else
        outcome.message =
            QStringLiteral("壁纸图片列表里的图片都找不到了，请点击“选择壁纸”重新添加。");
    return outcome;
}

void NotesTasks::workInBackground(Busy busy)
{
    // There is no way back: every later export and import goes through the worker in withNotes().
    m_background = true;
    m_busy = std::move(busy);
}

TaskOutcome NotesTasks::withNotes(const QString &doing, bool changesNotes,
                                  const std::function<TaskOutcome(TDM &)> &work)
{
    // Foreground: the work runs on this module's database, on the calling thread.
    if (!m_background)
        return work(m_dm);
    TaskOutcome outcome;
    QEventLoop loop;
    const QString path = m_dm.path();
    // References to locals are safe because the thread is joined before return. The worker opens
    // its own TDM on the same file path rather than using m_dm.
    std::thread worker([&outcome, &loop, &work, path] {
        TDM dm(path);
        QString message;
        if (dm.OpenDatabase(&message))
            outcome = work(dm);
        else
            outcome = {false, message};
        // Queued: the loop may not have started yet, and then quits as soon as it does.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Told only after the worker has started; the loop then keeps events flowing until the
    // worker's queued quit arrives.
    if (m_busy)
        m_busy(doing, changesNotes);
    loop.exec();
    worker.join();
    // An empty text tells the listener the task is over, with the same changesNotes flag.
    if (m_busy)
        m_busy({}, changesNotes);
    return outcome;
}

TaskOutcome NotesTasks::exportNotes(const QString &path, const QDateTime &now)
{
    return withNotes(QStringLiteral("正在导出记事……"), false,
                     [&](TDM &dm) { return outcomeOf(exchange::exportMemos(dm, path, now)); });
}

TaskOutcome NotesTasks::importNotes(const QString &path)
{
    return withNotes(QStringLiteral("正在导入记事……"), true,
                     [&](TDM &dm) { return outcomeOf(exchange::importMemos(dm, path)); });
}

TaskOutcome NotesTasks::makeDailyCopy(const QDate &today)
{
    TaskOutcome outcome;
    QString error;
    outcome.ok = backup::makeDailyCopy(m_dm, backup::folder(), today, &error);
    // A successful copy returns an empty message.
    if (!outcome.ok)
        outcome.message = QStringLiteral("记事的每日备份没有做成：%1").arg(error);
    return outcome;
}

TaskOutcome NotesTasks::restoreCopy(const backup::Copy &copy, const QDateTime &now)
{
    TaskOutcome outcome;
    QString aside, error;
    outcome.ok = backup::restore(m_dm, copy.path, backup::folder(), now, &aside, &error);
    const QString name = backup::copyName(copy);
    // The aside path is given with the platform's own separators.
    if (outcome.ok)
        outcome.message = QStringLiteral("记事已恢复为“%1”中的样子。恢复前的记事另存在 %2，"
                                         "在“从备份恢复记事…”的列表里也可以恢复回来。")
                              .arg(name, QDir::toNativeSeparators(aside));
    else
        outcome.message = QStringLiteral("没有恢复“%1”，记事还是原来的样子：%2").arg(name, error);
    return outcome;
}

TaskOutcome NotesTasks::run(const Command &command, const QDateTime &now, int *picIndex)
{
    switch (command.kind) {
    case Command::Kind::Apply:
        return applyDay(now, picIndex);
    case Command::Kind::Export:
        return exportNotes(command.path, now);
    case Command::Kind::Import:
        return importNotes(command.path);
    // Any other command kind is answered as unknown and not ok.
    default:
        return {false, QStringLiteral("不认识的请求。")};
    }
}

} // namespace tevuna
