// What "添加到桌面" does once the pictures are written, for the scripts that start a real
// desktop and look at its screen:
//   set_wallpaper PICTURE                        one picture, as a single-picture caller
//   set_wallpaper --per-monitor NAME=PICTURE...  one picture per monitor, the monitors as
//                                                currentMonitors() finds them
//   set_wallpaper --monitors                     prints those monitors, one a line:
//                                                NAME X Y W H RATIO PIXELW PIXELH primary|other
// Exit 0 when the desktop took the pictures, 1 with the user's message on stderr when it did
// not, 2 on a wrong command line or a monitor name the session does not have.
#include "wallpaper/desktop/ApplyDesktopWallpaper.h"
#include "wallpaper/desktop/DesktopWallpaper.h"
#include "wallpaper/desktop/Monitors.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: set_wallpaper PICTURE | --per-monitor NAME=PICTURE... | --monitors\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // A GUI application, as the program is: the back ends and currentMonitors() read the
    // screens it finds.
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QList<tevuna::MonitorInfo> monitors = tevuna::currentMonitors();

    if (arguments.first() == QLatin1String("--monitors")) {
        for (const tevuna::MonitorInfo &m : monitors) {
            std::printf("%s %d %d %d %d %g %d %d %s\n", m.name.toUtf8().constData(), m.geometry.x(),
                        m.geometry.y(), m.geometry.width(), m.geometry.height(),
                        double(m.devicePixelRatio), m.pixelSize().width(), m.pixelSize().height(),
                        m.primary ? "primary" : "other");
        }
        return 0;
    }

    QList<tevuna::MonitorPicture> pictures;
    if (arguments.first() == QLatin1String("--per-monitor")) {
        for (const QString &pair : arguments.mid(1)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return usage();
            const QString name = pair.left(eq);
            const auto found =
                std::find_if(monitors.begin(), monitors.end(),
                             [&](const tevuna::MonitorInfo &m) { return m.name == name; });
            if (found == monitors.end()) {
                std::fprintf(stderr, "no monitor named %s\n", name.toUtf8().constData());
                return 2;
            }
            pictures << tevuna::MonitorPicture{*found, pair.mid(eq + 1)};
        }
        if (pictures.isEmpty())
            return usage();
    } else if (arguments.size() == 1) {
        pictures << tevuna::MonitorPicture{tevuna::MonitorInfo{}, arguments.first()};
    } else {
        return usage();
    }

    const auto backend = tevuna::createDesktopWallpaper();
    QString error;
    if (!tevuna::applyDesktopWallpaper(*backend, pictures, &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    return 0;
}
