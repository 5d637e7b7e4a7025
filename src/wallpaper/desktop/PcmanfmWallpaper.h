#pragma once

#include "wallpaper/desktop/DesktopWallpaper.h"

#include <memory>

namespace tevuna {

// LXQt: pcmanfm-qt's desktop window draws the wallpaper over the root window. The picture
// goes through "pcmanfm-qt --set-wallpaper", which hands it over the session bus to the
// running instance; that instance saves its settings once its desktop shows the picture.
// Only a picture found in a profile's settings.conf afterwards counts as shown: with no
// desktop (a file-manager instance only) pcmanfm-qt keeps the picture in memory and says
// nothing.
class LxqtWallpaper : public DesktopWallpaper
{
public:
    // configDir: $XDG_CONFIG_HOME, where pcmanfm-qt/<profile>/settings.conf lie.
    // readBackMs: how long the settings file may take to show the new picture.
    LxqtWallpaper(std::shared_ptr<CommandRunner> runner, QString configDir, int readBackMs = 5000);
    bool set(const QString &path, QString *error) override;
    // One window spans every monitor with one picture: the monitors' pictures spanned and
    // stretched over it, which is each picture unscaled at its monitor. A profile that draws
    // the picture on each screen apart (PerScreenWallpaper) gets the first picture instead.
    bool setPerMonitor(const QList<MonitorPicture> &pictures, QString *error) override;

private:
    // The profile file that holds path once the desktop took it, or an empty string.
    bool show(const QString &path, QString *settingsFile, QString *error);

    std::shared_ptr<CommandRunner> m_runner;
    QString m_configDir;
    int m_readBackMs;
};

// LXDE: pcmanfm's desktop. "pcmanfm --set-wallpaper" passes the picture through pcmanfm's
// single-instance socket to the running instance and ends at once; the instance then writes
// the desktop's settings (desktop-items-0.conf of its profile) when idle. Without a running
// instance the command would become one and open an error window, so a missing socket is
// reported before anything runs.
class LxdeWallpaper : public DesktopWallpaper
{
public:
    // socketPath: pcmanfm's socket for this display (see defaultSocketPath).
    LxdeWallpaper(std::shared_ptr<CommandRunner> runner, QString configDir, QString socketPath,
                  int readBackMs = 5000);
    // The command reaches the desktop of the first monitor only; the default per-monitor
    // apply (the first picture) is all it can do.
    bool set(const QString &path, QString *error) override;

    // $XDG_RUNTIME_DIR/pcmanfm-socket-<host>-<display number>, as pcmanfm names it.
    static QString defaultSocketPath();

private:
    std::shared_ptr<CommandRunner> m_runner;
    QString m_configDir;
    QString m_socketPath;
    int m_readBackMs;
};

// $XDG_CONFIG_HOME, or ~/.config.
QString defaultConfigDir();

} // namespace tevuna
