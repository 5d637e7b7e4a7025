/*
 * Picks the wallpaper back end for a session and builds it. chooseDesktop reads the environment:
 * TEVUNA_DESKTOP first, then on Unix the XDG_CURRENT_DESKTOP names against kDesktopNames, then
 * SWAYSOCK, the Wayland markers and DISPLAY. createDesktopWallpaper turns the chosen kind into a
 * DesktopWallpaper, handing each command-driven back end the same CommandRunner. When nothing
 * fits, or this build lacks the back end, an UnavailableWallpaper holds the reason and returns it
 * from every set call.
 */
#include "wallpaper/desktop/DesktopWallpaper.h"

#include "wallpaper/desktop/CommandRunner.h"
#include "wallpaper/desktop/GSettingsWallpaper.h"
#include "wallpaper/desktop/KdeWallpaper.h"
#include "wallpaper/desktop/PcmanfmWallpaper.h"
#include "wallpaper/desktop/SwayWallpaper.h"
#include "wallpaper/desktop/WindowsWallpaper.h"
#include "wallpaper/desktop/XfceWallpaper.h"
#ifdef TEVUNA_HAVE_X11
#include "wallpaper/desktop/X11RootWallpaper.h"
#endif

#include <QGuiApplication>
#include <QScreen>

namespace tevuna {

DesktopWallpaper::~DesktopWallpaper() = default;

// The fallback for desktops without per-monitor support: an empty list fails with a message, and
// otherwise only the first (the primary's) picture goes to set, so every monitor shows that one.
bool DesktopWallpaper::setPerMonitor(const QList<MonitorPicture> &pictures, QString *error)
{
    if (pictures.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有要设置的壁纸图片");
        return false;
    }
    return set(pictures.first().path, error);
}

namespace {

// Stands in when no desktop can be used: every apply fails with the same reason.
class UnavailableWallpaper : public DesktopWallpaper
{
public:
    explicit UnavailableWallpaper(QString reason) : m_reason(std::move(reason)) {}
    // The path is ignored; every call fails with the reason fixed at construction.
    bool set(const QString &, QString *error) override
    {
        if (error)
            *error = m_reason;
        return false;
    }
    // False, so applyDesktopWallpaper hands the picture over directly and makes no Mix-<number>
    // copies for a desktop that cannot show them.
    bool needsFreshPath() const override { return false; }

private:
    QString m_reason;
};

struct DesktopName {
    // Must stay lower case: lookUp lower-cases its input and then compares exactly.
    const char *name; // lower case
    DesktopKind kind;
};

// Names as XDG_CURRENT_DESKTOP spells them (compared without case), and our own short ones.
constexpr DesktopName kDesktopNames[] = {
    {"gnome", DesktopKind::Gnome},
    {"unity", DesktopKind::Gnome},
    {"budgie", DesktopKind::Gnome},
    {"budgie-desktop", DesktopKind::Gnome},
    {"gnome-flashback", DesktopKind::Gnome},
    {"gnome-classic", DesktopKind::Gnome},
    {"x-cinnamon", DesktopKind::Cinnamon},
    {"cinnamon", DesktopKind::Cinnamon},
    {"mate", DesktopKind::Mate},
    {"ukui", DesktopKind::Ukui},
    {"kde", DesktopKind::Kde},
    {"plasma", DesktopKind::Kde},
    {"xfce", DesktopKind::Xfce},
    {"lxqt", DesktopKind::Lxqt},
    {"lxde", DesktopKind::Lxde},
    {"sway", DesktopKind::Sway},
    {"hyprland", DesktopKind::Sway},
    {"river", DesktopKind::Sway},
    {"wayfire", DesktopKind::Sway},
};

// Trims and lower-cases the name, then scans the table; on a miss *kind is left as the caller set
// it. For example, " Budgie " becomes "budgie" and gives Gnome.
bool lookUp(const QString &name, DesktopKind *kind)
{
    const QString lower = name.trimmed().toLower();
    for (const DesktopName &entry : kDesktopNames) {
        if (lower == QLatin1String(entry.name)) {
            *kind = entry.kind;
            return true;
        }
    }
    return false;
}

DesktopChoice unavailable(const QString &reason)
{
    return {DesktopKind::Unavailable, reason};
}

} // namespace

DesktopChoice chooseDesktop(const QProcessEnvironment &env)
{
    // A forced value is final: a name that is not recognised gives Unavailable and does not fall
    // back on detection.
    const QString forced = env.value(QStringLiteral("TEVUNA_DESKTOP")).trimmed().toLower();
    if (!forced.isEmpty()) {
        DesktopKind kind = DesktopKind::Unavailable;
        // x11, windows and none are not in kDesktopNames, so they are checked before the table.
        if (forced == QLatin1String("x11"))
            return {DesktopKind::X11, {}};
        if (forced == QLatin1String("windows"))
            return {DesktopKind::Windows, {}};
        if (forced == QLatin1String("none"))
            return unavailable(QStringLiteral("已设置为不更改桌面壁纸（TEVUNA_DESKTOP=none）"));
        if (lookUp(forced, &kind))
            return {kind, {}};
        return unavailable(QStringLiteral("不认识的桌面类型“%1”（TEVUNA_DESKTOP）").arg(forced));
    }

#ifdef Q_OS_WIN
    // Windows builds ignore the XDG variables.
    return {DesktopKind::Windows, {}};
#else
    // A list such as "ubuntu:GNOME": the first name we know decides.
    const QStringList names = env.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                  .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // "ubuntu:GNOME": "ubuntu" is not in the table, so "GNOME" decides and gives Gnome;
    // SkipEmptyParts drops the empty names in "a::b".
    for (const QString &name : names) {
        DesktopKind kind = DesktopKind::Unavailable;
        if (lookUp(name, &kind))
            return {kind, {}};
    }

    // Either the session type or a Wayland display socket is enough to count as Wayland.
    const bool wayland = env.value(QStringLiteral("XDG_SESSION_TYPE"))
                                 .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
                         !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // Checked before the Wayland refusal, so a sway session that XDG_CURRENT_DESKTOP does not name
    // still gets the sway back end.
    if (!env.value(QStringLiteral("SWAYSOCK")).isEmpty())
        return {DesktopKind::Sway, {}};
    // Under Wayland an X server, if any, only serves old programs: its root window is
    // never seen.
    if (wayland)
        return unavailable(QStringLiteral("不支持在此 Wayland 桌面（%1）上设置壁纸")
                               .arg(names.isEmpty() ? QStringLiteral("未知") : names.join(':')));
    // Reached only outside Wayland, where DISPLAY means a plain X11 session whose root window is
    // visible.
    if (!env.value(QStringLiteral("DISPLAY")).isEmpty())
        return {DesktopKind::X11, {}};
    return unavailable(QStringLiteral("没有可用的桌面（未设置 DISPLAY 或 WAYLAND_DISPLAY）"));
#endif
}

std::unique_ptr<DesktopWallpaper> createDesktopWallpaper(const DesktopChoice &choice,
                                                         std::shared_ptr<CommandRunner> runner,
                                                         const QStringList &screenNames)
{
    switch (choice.kind) {
    // Unavailable falls out of the switch to the final return, which carries chooseDesktop's
    // reason.
    case DesktopKind::Unavailable:
        break;
    case DesktopKind::Windows:
#ifdef Q_OS_WIN
        return std::make_unique<WindowsWallpaper>(&windows::setSystemWallpaper,
                                                  &windows::setMonitorWallpapers);
#else
        return std::make_unique<UnavailableWallpaper>(
            QStringLiteral("此版本不能设置 Windows 桌面壁纸"));
#endif
    case DesktopKind::Gnome:
        return std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::gnome(), runner);
    case DesktopKind::Cinnamon:
        return std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::cinnamon(), runner);
    case DesktopKind::Mate:
        return std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::mate(), runner);
    case DesktopKind::Ukui:
        return std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::ukui(), runner);
    case DesktopKind::Kde:
        return std::make_unique<KdeWallpaper>(runner);
    case DesktopKind::Xfce:
        return std::make_unique<XfceWallpaper>(runner, screenNames);
    case DesktopKind::Lxqt:
        return std::make_unique<LxqtWallpaper>(runner, defaultConfigDir());
    case DesktopKind::Lxde:
        return std::make_unique<LxdeWallpaper>(runner, defaultConfigDir(),
                                               LxdeWallpaper::defaultSocketPath());
    case DesktopKind::Sway:
        return std::make_unique<SwayWallpaper>(runner, SwayWallpaper::defaultRuntimeDir(),
                                               qEnvironmentVariable("SWAYSOCK"));
    case DesktopKind::X11:
#ifdef TEVUNA_HAVE_X11
        return std::make_unique<X11RootWallpaper>();
#else
        return std::make_unique<UnavailableWallpaper>(
            QStringLiteral("此版本不能设置 X11 桌面壁纸"));
#endif
    }
    // Also reached for any kind that no case returns for, with choice.reason as the message.
    return std::make_unique<UnavailableWallpaper>(choice.reason);
}

std::unique_ptr<DesktopWallpaper> createDesktopWallpaper()
{
    QStringList screenNames;
    // Screens exist only under a QGuiApplication; under a plain QCoreApplication, or with no
    // application at all, screenNames stays empty, and of the back ends built here only XFCE
    // receives them.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (const QScreen *screen : QGuiApplication::screens())
            screenNames << screen->name();
    }
    // Every back end built here runs its external commands through one new ProcessRunner.
    return createDesktopWallpaper(chooseDesktop(QProcessEnvironment::systemEnvironment()),
                                  std::make_shared<ProcessRunner>(), screenNames);
}

} // namespace tevuna
