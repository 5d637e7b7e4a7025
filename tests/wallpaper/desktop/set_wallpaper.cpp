// set_wallpaper PICTURE: what "添加到桌面" does once Mix.bmp is written, for the scripts
// that start a real desktop and look at its screen. Exit 0 when the desktop took the
// picture, 1 with the user's message on stderr when it did not.
// set_wallpaper --per-monitor NAME=PATH ...: one picture per monitor of the session, named as
// the screens are (QScreen::name), in the order of currentMonitors().
#include "wallpaper/desktop/ApplyDesktopWallpaper.h"
#include "wallpaper/desktop/DesktopWallpaper.h"
#include "wallpaper/desktop/Monitors.h"

#include <QGuiApplication>
#include <QHash>

#include <cstdio>

int main(int argc, char **argv)
{
    // A GUI application, as the program is: XFCE's back end names the screens it finds.
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool perMonitor = arguments.value(1) == QLatin1String("--per-monitor");
    if ((!perMonitor && arguments.size() != 2) || (perMonitor && arguments.size() < 3)) {
        std::fputs("usage: set_wallpaper PICTURE\n"
                   "       set_wallpaper --per-monitor NAME=PATH ...\n",
                   stderr);
        return 2;
    }
    const auto backend = tevuna::createDesktopWallpaper();
    QString error;
    bool ok = false;
    if (perMonitor) {
        QHash<QString, QString> paths;
        for (const QString &argument : arguments.mid(2)) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            paths.insert(argument.left(equals), argument.mid(equals + 1));
        }
        QList<tevuna::MonitorPicture> pictures;
        for (const tevuna::MonitorInfo &monitor : tevuna::currentMonitors()) {
            if (!paths.contains(monitor.name)) {
                std::fprintf(stderr, "no picture for monitor %s\n", qPrintable(monitor.name));
                return 2;
            }
            pictures << tevuna::MonitorPicture{monitor, paths.value(monitor.name)};
        }
        ok = tevuna::applyDesktopWallpaper(*backend, pictures, &error);
    } else {
        ok = tevuna::applyDesktopWallpaper(*backend, arguments.at(1), &error);
    }
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    return 0;
}
