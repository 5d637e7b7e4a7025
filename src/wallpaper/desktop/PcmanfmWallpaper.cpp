#include "wallpaper/desktop/PcmanfmWallpaper.h"

#include "wallpaper/desktop/CommandRunner.h"
#include "wallpaper/desktop/SpannedPicture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <functional>

namespace tevuna {

namespace {

// Both desktops take "stretch": a picture made at the screen's pixels is shown as it is, and
// pcmanfm-qt 1.2 ignores "zoom" on its command line although its help lists it.
const QString kStretch = QStringLiteral("--wallpaper-mode=stretch");

bool failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Looks at the profiles' files until one holds the picture or the time is up: the desktop
// writes its settings in its own time. Returns that file, or an empty string.
QString waitForProfile(const QString &folder, const QString &fileName, int timeoutMs,
                       const std::function<bool(const QString &file)> &holds)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QDir profiles(folder);
        for (const QString &profile : profiles.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString file = profiles.filePath(profile + QLatin1Char('/') + fileName);
            // Only a regular file: a FIFO in its place would block the read for good.
            if (QFileInfo(file).isFile() && holds(file))
                return file;
        }
        if (deadline.hasExpired())
            return {};
        QThread::msleep(50);
    }
}

} // namespace

QString defaultConfigDir()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    return config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config;
}

// ---- LXQt ----

LxqtWallpaper::LxqtWallpaper(std::shared_ptr<CommandRunner> runner, QString configDir,
                             int readBackMs)
    : m_runner(std::move(runner)), m_configDir(std::move(configDir)), m_readBackMs(readBackMs)
{}

bool LxqtWallpaper::show(const QString &path, QString *settingsFile, QString *error)
{
    // Without a running instance the command would become one that sets nothing.
    QVariant owned;
    QString reason;
    if (!m_runner->callSessionBus({QStringLiteral("org.freedesktop.DBus"),
                                   QStringLiteral("/org/freedesktop/DBus"),
                                   QStringLiteral("org.freedesktop.DBus"),
                                   QStringLiteral("NameHasOwner"),
                                   {QStringLiteral("org.pcmanfm.PCManFM")}},
                                  &owned, &reason))
        return failed(error, QStringLiteral("无法查看 LXQt 桌面是否在运行：%1").arg(reason));
    if (!owned.toBool())
        return failed(error, QStringLiteral("LXQt 桌面（pcmanfm-qt --desktop）没有运行，"
                                            "无法设置桌面壁纸。"));
    // The profile only matters to an instance this command would start itself; LXQt's
    // session runs its desktop with this one.
    if (!m_runner->run(
            QStringLiteral("pcmanfm-qt"),
            {QStringLiteral("--profile=lxqt"), QStringLiteral("--set-wallpaper=") + path, kStretch},
            nullptr, &reason))
        return failed(error, QStringLiteral("无法设置 LXQt 桌面壁纸：%1").arg(reason));
    *settingsFile =
        waitForProfile(m_configDir + QStringLiteral("/pcmanfm-qt"), QStringLiteral("settings.conf"),
                       m_readBackMs, [&path](const QString &file) {
                           return QSettings(file, QSettings::IniFormat)
                                      .value(QStringLiteral("Desktop/Wallpaper"))
                                      .toString() == path;
                       });
    if (settingsFile->isEmpty())
        return failed(error, QStringLiteral("LXQt 桌面没有接受新壁纸：pcmanfm-qt 的设置里没有"
                                            "新图片（运行中的 pcmanfm-qt 没有显示桌面？）。"));
    return true;
}

bool LxqtWallpaper::set(const QString &path, QString *error)
{
    QString settingsFile;
    return show(path, &settingsFile, error);
}

bool LxqtWallpaper::setPerMonitor(const QList<MonitorPicture> &pictures, QString *error)
{
    if (pictures.size() <= 1)
        return DesktopWallpaper::setPerMonitor(pictures, error);
    const QString spanned = writeSpannedPicture(pictures, error);
    if (spanned.isEmpty())
        return false;
    QString settingsFile;
    if (!show(spanned, &settingsFile, error)) {
        // Not on screen: nothing else would ever remove it.
        QFile::remove(spanned);
        return false;
    }
    if (!QSettings(settingsFile, QSettings::IniFormat)
             .value(QStringLiteral("Desktop/PerScreenWallpaper"))
             .toBool())
        return true;
    // Each screen would show the whole spanned picture squeezed into it.
    const bool shown = show(pictures.first().path, &settingsFile, error);
    if (shown)
        QFile::remove(spanned);
    return shown;
}

// ---- LXDE ----

LxdeWallpaper::LxdeWallpaper(std::shared_ptr<CommandRunner> runner, QString configDir,
                             QString socketPath, int readBackMs)
    : m_runner(std::move(runner)), m_configDir(std::move(configDir)),
      m_socketPath(std::move(socketPath)), m_readBackMs(readBackMs)
{}

QString LxdeWallpaper::defaultSocketPath()
{
    // "host:12.0" gives host and 12, as pcmanfm reads it (glib falls back on the cache
    // folder without a runtime folder).
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? QString() : display.left(colon);
    const int number =
        colon < 0 ? 0 : display.mid(colon + 1).section(QLatin1Char('.'), 0, 0).toInt();
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        runtime = qEnvironmentVariable("XDG_CACHE_HOME");
        if (runtime.isEmpty())
            runtime = QDir::homePath() + QStringLiteral("/.cache");
    }
    return QStringLiteral("%1/pcmanfm-socket-%2-%3").arg(runtime, host).arg(number);
}

bool LxdeWallpaper::set(const QString &path, QString *error)
{
    if (!QFileInfo::exists(m_socketPath))
        return failed(error, QStringLiteral("LXDE 桌面（pcmanfm --desktop）没有运行，"
                                            "无法设置桌面壁纸。"));
    QString reason;
    if (!m_runner->run(QStringLiteral("pcmanfm"),
                       {QStringLiteral("--set-wallpaper=") + path, kStretch}, nullptr, &reason))
        return failed(error, QStringLiteral("无法设置 LXDE 桌面壁纸：%1").arg(reason));
    // "wallpaper=PATH", or "wallpaper<N>=PATH" for a workspace of its own: the path as it is.
    const QString found = waitForProfile(
        m_configDir + QStringLiteral("/pcmanfm"), QStringLiteral("desktop-items-0.conf"),
        m_readBackMs, [&path](const QString &file) {
            QFile settings(file);
            if (!settings.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray &line : settings.readAll().split('\n')) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0 && line.startsWith("wallpaper") &&
                    QString::fromUtf8(line.mid(eq + 1)) == path)
                    return true;
            }
            return false;
        });
    if (found.isEmpty())
        return failed(error, QStringLiteral("LXDE 桌面没有接受新壁纸：pcmanfm 的桌面设置里没有"
                                            "新图片（运行中的 pcmanfm 没有显示桌面？）。"));
    return true;
}

} // namespace tevuna
