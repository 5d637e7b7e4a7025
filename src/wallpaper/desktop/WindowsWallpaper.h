#pragma once

#include "wallpaper/desktop/DesktopWallpaper.h"
#include "wallpaper/desktop/WindowsWallpaperApi.h"

#include <functional>

namespace tevuna {

// Windows: the registry values and SystemParametersInfo, and the per-monitor wallpaper object,
// through the Qt-free setters; this side turns paths and monitors into the system's form and
// the outcome into a message.
class WindowsWallpaper : public DesktopWallpaper
{
public:
    using Setter = std::function<windows::WallpaperOutcome(const wchar_t *path)>;
    using MonitorSetter = std::function<windows::WallpaperOutcome(
        const windows::MonitorWallpaper *monitors, int count)>;
    // setter: windows::setSystemWallpaper on Windows, monitorSetter:
    // windows::setMonitorWallpapers; tests pass their own. Without a monitor setter every
    // monitor gets the primary's picture through setter.
    explicit WindowsWallpaper(Setter setter, MonitorSetter monitorSetter = {});
    bool set(const QString &path, QString *error) override;
    // Each picture on its own monitor; where Windows has no per-monitor wallpaper (before 8),
    // the primary's picture through set().
    bool setPerMonitor(const QList<MonitorPicture> &pictures, QString *error) override;
    // Windows reads the file again on every call, whatever its name.
    bool needsFreshPath() const override { return false; }

private:
    Setter m_setter;
    MonitorSetter m_monitorSetter;
};

} // namespace tevuna
