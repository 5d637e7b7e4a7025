/*
 * Reads the program's arguments into a Command, and turns commands into the single text lines one
 * start of the program sends to a running one, with that one's answer back. Fields in a line are
 * split by tabs; requestLine and commandOfRequest undo each other for the kinds that can be
 * forwarded, and an unknown line reads back as the default Window command. Answers are "ok" or
 * "fail", a tab and a one-line message.
 */
#include "process/Commands.h"

#include <QDir>
#include <QUrl>

namespace tevuna {

namespace {

QString usage()
{
    return QStringLiteral(
        "用法：tevuna [--day 年-月-日 | --apply | --remind | --stop-reminders |\n"
        "              --export 路径 | --import 路径 |\n"
        "              --sync-setup 地址 用户名 | --sync]\n"
        "  不带参数        打开日历窗口\n"
        "  --day 年-月-日  打开日历窗口，翻到这一天\n"
        "  --apply         把今天的记事卡片放到壁纸列表的下一张图片上，设为桌面壁纸\n"
        "  --remind        不开窗口，在后台等待，到时提醒每年的日子；日历窗口打开时由窗口提醒\n"
        "  --stop-reminders\n"
        "                  结束在后台等待的提醒（安装新版本或卸载前）\n"
        "  --export 路径   导出全部记事：路径以 .ics 结尾时写成一个 iCalendar 日历文件，"
        "否则写进这个文件夹，每天一个“年-月-日.md”文件\n"
        "  --import 路径   从 .ics 文件、这样的文件夹或一个 .md 文件导入记事；"
        "某天已有不同的记事时，导入的内容加在它后面\n"
        "  --sync-setup 地址 用户名\n"
        "                  设置与 CalDAV 日历服务器的同步：密码从标准输入读一行；"
        "使用服务器上名为“Tevuna记事”的日历，没有时新建一个\n"
        "  --sync          与日历服务器同步一次；日历窗口打开时由窗口同步\n");
}

// The message comes first and the usage after it, so the wrong argument shows above the help.
Command invalid(const QString &what)
{
    Command command;
    command.kind = Command::Kind::Invalid;
    command.text = what + QLatin1Char('\n') + usage();
    return command;
}

// Request names: the options without their leading dashes.
const QString kApply = QStringLiteral("apply");
const QString kDay = QStringLiteral("day");
const QString kExport = QStringLiteral("export");
const QString kImport = QStringLiteral("import");
const QString kSync = QStringLiteral("sync");
const QString kSyncSetup = QStringLiteral("sync-setup");
const QChar kTab = QLatin1Char('\t');

} // namespace

// Only the first argument selects the command; each option then checks how many arguments follow
// it. No arguments leaves the default Window command with no day.
Command parseCommand(const QStringList &arguments, const QString &workingFolder)
{
    Command command;
    if (arguments.isEmpty())
        return command;
    const QString &option = arguments.first();
    if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
        command.kind = Command::Kind::Help;
        command.text = usage();
    } else if (option == QLatin1String("--apply")) {
        command.kind = Command::Kind::Apply;
        if (arguments.size() > 1)
            return invalid(QStringLiteral("--apply 后面不需要参数：%1").arg(arguments[1]));
    } else if (option == QLatin1String("--remind")) {
        command.kind = Command::Kind::Remind;
        if (arguments.size() > 1)
            return invalid(QStringLiteral("--remind 后面不需要参数：%1").arg(arguments[1]));
    } else if (option == QLatin1String("--stop-reminders")) {
        command.kind = Command::Kind::StopReminders;
        if (arguments.size() > 1)
            return invalid(QStringLiteral("--stop-reminders 后面不需要参数：%1").arg(arguments[1]));
    } else if (option == QLatin1String("--sync")) {
        command.kind = Command::Kind::Sync;
        if (arguments.size() > 1)
            return invalid(QStringLiteral("--sync 后面不需要参数：%1").arg(arguments[1]));
    } else if (option == QLatin1String("--sync-setup")) {
        command.kind = Command::Kind::SyncSetup;
        if (arguments.size() < 3 || arguments[1].isEmpty() || arguments[2].isEmpty())
            return invalid(QStringLiteral("--sync-setup 后面要写服务器地址和用户名，"
                                          "密码从标准输入读入。"));
        if (arguments.size() > 3)
            return invalid(
                QStringLiteral("--sync-setup 只要地址和用户名，多出了：%1").arg(arguments[3]));
        command.path = arguments[1];
        command.user = arguments[2];
    } else if (option == QLatin1String("--day")) {
        if (arguments.size() < 2)
            return invalid(QStringLiteral("--day 后面要写一个日期，如 2024-05-15。"));
        // --day keeps the kind Window and only sets the day; "2024-02-30" does not parse and is
        // rejected.
        command.day = QDate::fromString(arguments[1], Qt::ISODate);
        if (!command.day.isValid())
            return invalid(QStringLiteral("不是一个日期：%1").arg(arguments[1]));
        if (arguments.size() > 2)
            return invalid(QStringLiteral("--day 只要一个日期，多出了：%1").arg(arguments[2]));
    } else if (option == QLatin1String("--export") || option == QLatin1String("--import")) {
        command.kind =
            option == QLatin1String("--export") ? Command::Kind::Export : Command::Kind::Import;
        if (arguments.size() < 2 || arguments[1].isEmpty())
            return invalid(QStringLiteral("%1 后面要写一个文件或文件夹的路径。").arg(option));
        if (arguments.size() > 2)
            return invalid(QStringLiteral("%1 只要一个路径，多出了：%2").arg(option, arguments[2]));
        // Relative paths are resolved against workingFolder and cleaned, since commandOfRequest
        // takes the path as it comes; "../notes.ics" from /home/u/docs gives /home/u/notes.ics.
        command.path = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(arguments[1]));
    } else {
        return invalid(QStringLiteral("不认识的参数：%1").arg(option));
    }
    return command;
}

QString requestLine(const Command &command)
{
    // Remind, StopReminders, Help and Invalid have no request and give an empty line, as does
    // Window without a day.
    switch (command.kind) {
    case Command::Kind::Apply:
        return kApply;
    case Command::Kind::Export:
        return kExport + kTab + command.path;
    case Command::Kind::Import:
        return kImport + kTab + command.path;
    case Command::Kind::Sync:
        return kSync;
    case Command::Kind::SyncSetup: {
        // Each field percent-encoded: a tab or a line break in a password stays inside it.
        QStringList fields{kSyncSetup};
        for (const QString &field : {command.path, command.user, command.password})
            fields << QString::fromLatin1(QUrl::toPercentEncoding(field));
        return fields.join(kTab);
    }
    case Command::Kind::Window:
        return command.day.isValid() ? kDay + kTab + command.day.toString(Qt::ISODate) : QString();
    default:
        return {};
    }
}

Command commandOfRequest(const QString &line)
{
    Command command;
    // The name is what stands before the first tab and the path everything after it, further tabs
    // included. Sync and Apply must have no tab; a day and a path need one.
    const qsizetype tab = line.indexOf(kTab);
    const QString name = tab < 0 ? line : line.left(tab);
    const QString path = tab < 0 ? QString() : line.mid(tab + 1);
    if (name == kSyncSetup) {
        const QStringList fields = line.split(kTab);
        // Exactly four fields are needed and the address and user must not be empty, while an
        // empty password is accepted.
        if (fields.size() == 4 && !fields[1].isEmpty() && !fields[2].isEmpty()) {
            command.kind = Command::Kind::SyncSetup;
            command.path = QUrl::fromPercentEncoding(fields[1].toLatin1());
            command.user = QUrl::fromPercentEncoding(fields[2].toLatin1());
            command.password = QUrl::fromPercentEncoding(fields[3].toLatin1());
        }
    } else if (name == kSync && tab < 0) {
        command.kind = Command::Kind::Sync;
    } else if (name == kDay && tab >= 0) {
        // An unreadable date leaves day invalid, so the window opens on the clock's day rather
        // than failing.
        command.day = QDate::fromString(path, Qt::ISODate);
    } else if (name == kApply && tab < 0) {
        command.kind = Command::Kind::Apply;
    } else if ((name == kExport || name == kImport) && !path.isEmpty()) {
        command.kind = name == kExport ? Command::Kind::Export : Command::Kind::Import;
        command.path = path;
    }
    return command;
}

QString answerLine(const TaskOutcome &outcome)
{
    QString message = outcome.message;
    // Line breaks become spaces so the answer stays a single line.
    message.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return (outcome.ok ? QStringLiteral("ok") : QStringLiteral("fail")) + kTab + message;
}

TaskOutcome outcomeOfAnswer(const QString &line)
{
    TaskOutcome outcome;
    const qsizetype tab = line.indexOf(kTab);
    const QString status = line.left(tab);
    // Anything but ok or fail followed by a tab, an empty line included, becomes a failure with a
    // fixed message.
    if (tab < 0 || (status != QLatin1String("ok") && status != QLatin1String("fail"))) {
        outcome.message = QStringLiteral("正在运行的Tevuna桌面日历没有给出结果。");
        return outcome;
    }
    outcome.ok = status == QLatin1String("ok");
    // The message is everything after the first tab, further tabs included.
    outcome.message = line.mid(tab + 1);
    return outcome;
}

} // namespace tevuna
