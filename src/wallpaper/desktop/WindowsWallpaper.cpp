#include "wallpaper/desktop/WindowsWallpaper.h"

#include <string>
#include <vector>

namespace tevuna {

namespace {

// The system wants backslashes; the paths are already full ones.
std::wstring nativePath(const QString &path)
{
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return native.toStdWString();
}

// The monitor's rectangle in the system's pixels. Qt keeps a screen's top-left in the system's
// pixels and divides only its size by the scale, so this is the rectangle a spanned picture
// gives it.
windows::PixelRect physicalRect(const MonitorInfo &monitor)
{
    const QRect r = monitor.spanRect();
    return {r.left(), r.top(), long(r.left()) + r.width(), long(r.top()) + r.height()};
}

} // namespace

WindowsWallpaper::WindowsWallpaper(Setter setter, MonitorSetter monitorSetter)
    : m_setter(std::move(setter)), m_monitorSetter(std::move(monitorSetter))
{}

bool WindowsWallpaper::setPerMonitor(const QList<MonitorPicture> &pictures, QString *error)
{
    if (pictures.isEmpty() || !m_monitorSetter)
        return DesktopWallpaper::setPerMonitor(pictures, error);
    std::vector<std::wstring> paths;
    for (const MonitorPicture &picture : pictures)
        paths.push_back(nativePath(picture.path));
    std::vector<windows::MonitorWallpaper> monitors;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        monitors.push_back({physicalRect(pictures[i].monitor), paths[size_t(i)].c_str()});

    const windows::WallpaperOutcome outcome =
        m_monitorSetter(monitors.data(), int(monitors.size()));
    const MonitorInfo monitor = pictures.value(outcome.monitor).monitor;
    QString text;
    switch (outcome.step) {
    case windows::WallpaperStep::Done:
        return true;
    case windows::WallpaperStep::StartCom:
    case windows::WallpaperStep::NoPerMonitor:
        // Windows 7 and older: one picture for every monitor, the one that carries the card.
        return set(pictures.first().path, error);
    case windows::WallpaperStep::ListMonitors:
        text = QStringLiteral("无法列出系统的显示器");
        break;
    case windows::WallpaperStep::MonitorNotFound: {
        // Nothing was changed, and there is no system error to show.
        const QRect r = monitor.spanRect();
        if (error)
            *error = QStringLiteral("系统中找不到显示器“%1”（%2×%3，左上角位于 %4, %5）")
                         .arg(monitor.name)
                         .arg(r.width())
                         .arg(r.height())
                         .arg(r.left())
                         .arg(r.top());
        return false;
    }
    case windows::WallpaperStep::SetPosition:
        text = QStringLiteral("系统拒绝了壁纸的“居中”位置");
        break;
    case windows::WallpaperStep::SetMonitor:
        text = QStringLiteral("系统拒绝了显示器“%1”的壁纸").arg(monitor.name);
        break;
    case windows::WallpaperStep::OpenKey:
    case windows::WallpaperStep::WriteWallpaper:
    case windows::WallpaperStep::WriteStyle:
    case windows::WallpaperStep::WriteTile:
    case windows::WallpaperStep::Apply:
        // The registry's steps are set()'s; the monitor setter does not stop at them.
        text = QStringLiteral("系统拒绝了新的桌面壁纸");
        break;
    }
    // An HRESULT reads as the hexadecimal number Windows' own messages and help pages use.
    if (error)
        *error = QStringLiteral("%1（错误代码 0x%2）")
                     .arg(text)
                     .arg(quint32(outcome.errorCode), 8, 16, QLatin1Char('0'));
    return false;
}

bool WindowsWallpaper::set(const QString &path, QString *error)
{
    const std::wstring native = nativePath(path);
    const windows::WallpaperOutcome outcome = m_setter(native.c_str());
    QString text;
    switch (outcome.step) {
    case windows::WallpaperStep::Done:
        return true;
    case windows::WallpaperStep::OpenKey:
        text = QStringLiteral("无法打开注册表项“HKEY_CURRENT_USER\\Control Panel\\Desktop”");
        break;
    case windows::WallpaperStep::WriteWallpaper:
        text = QStringLiteral("无法写入注册表值“Wallpaper”");
        break;
    case windows::WallpaperStep::WriteStyle:
        text = QStringLiteral("无法写入注册表值“WallpaperStyle”");
        break;
    case windows::WallpaperStep::WriteTile:
        text = QStringLiteral("无法写入注册表值“TileWallpaper”");
        break;
    case windows::WallpaperStep::Apply:
    // The per-monitor steps are setPerMonitor()'s; the registry setter does not stop at them.
    case windows::WallpaperStep::StartCom:
    case windows::WallpaperStep::NoPerMonitor:
    case windows::WallpaperStep::ListMonitors:
    case windows::WallpaperStep::MonitorNotFound:
    case windows::WallpaperStep::SetPosition:
    case windows::WallpaperStep::SetMonitor:
        text = QStringLiteral("系统拒绝了新的桌面壁纸");
        break;
    }
    if (error)
        *error = QStringLiteral("%1（错误代码 %2）").arg(text).arg(outcome.errorCode);
    return false;
}

} // namespace tevuna
