/*
 * Turns a login task on or off: on Windows as a value under the user's Run key holding the quoted
 * program path and the task's argument, elsewhere as an XDG autostart .desktop file. The file's
 * Exec line is built from an optional env prefix, the program and the argument, each escaped for
 * desktop-entry rules. Turning the reminders off writes a hidden entry rather than deleting it, so
 * wasTurnedOff can tell a refusal from an entry that never existed.
 */
#include "process/Autostart.h"

#include "base/FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <QStandardPaths>

#include <algorithm>

namespace tevuna {

namespace {

// Each task has its own entry file, so the two are turned on and off independently.
QString entryName(LoginTask task)
{
    return task == LoginTask::Reminders ? QStringLiteral("tevuna-remind.desktop")
                                        : QStringLiteral("tevuna-apply.desktop");
}

QString argumentOf(LoginTask task)
{
    return task == LoginTask::Reminders ? QStringLiteral("--remind") : QStringLiteral("--apply");
}

// One argument of an Exec key: quoted when it holds a character the key reserves, then
// escaped as a string value is (a backslash doubled); a literal % is written %%.
QString execArgument(const QString &argument)
{
    // The characters that force quoting; a % is handled before this and never needs it.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString out = argument;
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // "50%" becomes 50%% unquoted, while a\b holds a reserved backslash: inside quotes it becomes
    // "a\\b", and the doubling below writes "a\\\\b" into the file.
    const bool quote = out.isEmpty() || std::any_of(out.cbegin(), out.cend(),
                                                    [](QChar c) { return reserved.contains(c); });
    if (quote) {
        QString quoted;
        for (const QChar c : out) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        out = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The doubling covers the whole argument, quotes included, because the Exec value is first
    // read as a string value, which undoes one level before the quoting applies.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return out;
}

#ifdef Q_OS_WIN
// HKEY_CURRENT_USER's Run key: its value is the command line Windows starts at logon.
class WindowsAutostart : public Autostart
{
public:
    // The value name differs per task, so each task has its own Run entry.
    explicit WindowsAutostart(LoginTask task)
        : m_task(task),
          kValue(task == LoginTask::Reminders ? QStringLiteral("TevunaReminders")
                                              : QStringLiteral("TevunaDailyWallpaper"))
    {}
    bool isEnabled() const override { return settings().contains(kValue); }
    bool setEnabled(bool enabled, QString *error) override
    {
        QSettings run = settings();
        if (enabled)
            run.setValue(kValue,
                         QLatin1Char('"') +
                             QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) +
                             QStringLiteral("\" ") + argumentOf(m_task));
        else
            run.remove(kValue);
        // sync writes now, so status reports a failure of this very change.
        run.sync();
        if (run.status() != QSettings::NoError) {
            if (error)
                *error = QStringLiteral("无法修改登录时自动运行的设置。");
            return false;
        }
        return true;
    }

private:
    static QSettings settings()
    {
        return QSettings(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
            QSettings::NativeFormat);
    }
    LoginTask m_task;
    const QString kValue;
};
#endif

} // namespace

Autostart::~Autostart() = default;

XdgAutostart::XdgAutostart(QString folder, QString program, QStringList environment, LoginTask task)
    : m_task(task), m_folder(std::move(folder)), m_program(std::move(program)),
      m_environment(std::move(environment))
{}

QString XdgAutostart::entryPath() const
{
    return QDir(m_folder).filePath(entryName(m_task));
}

QByteArray XdgAutostart::entry(bool enabled) const
{
    QStringList exec;
    // With an environment, the line starts with env and the NAME=value settings, so the program
    // runs with them.
    if (!m_environment.isEmpty())
        exec << QStringLiteral("env") << m_environment;
    exec << m_program << argumentOf(m_task);
    for (QString &argument : exec)
        argument = execArgument(argument);
    const bool reminders = m_task == LoginTask::Reminders;
    // Placeholders are filled by arg's order, not by their place in the text: %1 gets the Exec
    // line, %2 the name and %3 the comment.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=%2\n"
                                  "Comment=%3\n"
                                  "Exec=%1\n"
                                  "Icon=tevuna\n"
                                  "Terminal=false\n"
                                  "NoDisplay=true\n"
                                  "X-GNOME-Autostart-enabled=true\n")
                       .arg(exec.join(QLatin1Char(' ')),
                            reminders ? QStringLiteral("Tevuna桌面日历 提醒")
                                      : QStringLiteral("Tevuna桌面日历 每日壁纸"),
                            reminders ? QStringLiteral("登录后在后台等待，到时提醒每年的日子")
                                      : QStringLiteral("登录时把今天的记事卡片设为桌面壁纸"));
    // Hidden: the desktop starts nothing, and the entry remembers that the user said no.
    if (!enabled)
        text += QStringLiteral("Hidden=true\n");
    return text.toUtf8();
}

bool XdgAutostart::isEnabled() const
{
    // An entry is a few lines; anything else in its place is not ours.
    const fileio::ReadResult file = fileio::readRegular(entryPath(), 64 * 1024);
    if (!file.ok())
        return false;
    const QByteArray &text = file.bytes;
    // An entry the user turned off in the desktop's settings says so itself.
    return text.contains(argumentOf(m_task).toLatin1()) && !text.contains("\nHidden=true") &&
           !text.contains("\nX-GNOME-Autostart-enabled=false");
}

bool XdgAutostart::setEnabled(bool enabled, QString *error)
{
    const QString path = entryPath();
    // Turning off the daily task deletes its entry, a missing file counting as done; the
    // reminders' entry is instead rewritten hidden, as is every entry turned on.
    if (!enabled && m_task != LoginTask::Reminders) {
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("无法删除自动运行的设置文件 %1。")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    QString why;
    // mkpath creates the autostart folder when the config folder has none yet.
    if (!QDir().mkpath(m_folder) || !fileio::writeWhole(path, entry(enabled), &why)) {
        if (error)
            *error = QStringLiteral("无法写入自动运行的设置文件 %1。")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

bool XdgAutostart::wasTurnedOff() const
{
    // An entry that exists but does not count as enabled, such as the hidden reminders' entry,
    // means the user turned the task off.
    return QFileInfo::exists(entryPath()) && !isEnabled();
}

std::unique_ptr<Autostart> createAutostart(LoginTask task)
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsAutostart>(task);
#else
    QStringList environment;
    // A relocated application folder must be the one the login start works on too.
    const QString home = qEnvironmentVariable("TEVUNA_HOME");
    if (!home.isEmpty())
        environment << QStringLiteral("TEVUNA_HOME=") + QDir(home).absolutePath();
    return std::make_unique<XdgAutostart>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("autostart")),
        QCoreApplication::applicationFilePath(), environment, task);
#endif
}

} // namespace tevuna
