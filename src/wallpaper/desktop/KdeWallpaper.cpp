#include "wallpaper/desktop/KdeWallpaper.h"

#include "wallpaper/desktop/CommandRunner.h"

#include <QUrl>
#include <QVariant>

namespace tevuna {

namespace {

// A JavaScript string literal holding text: everything but plain URI characters becomes a
// \uXXXX escape, so quotes, backslashes and line breaks cannot end the literal.
QString scriptString(const QString &text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           QStringLiteral(":/.-_%~").contains(c);
        if (plain)
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

} // namespace

KdeWallpaper::KdeWallpaper(std::shared_ptr<CommandRunner> runner) : m_runner(std::move(runner)) {}

QString KdeWallpaper::script(const QString &path)
{
    // FillMode 0 is Stretch in the image plugin (the values of a Qt Quick Image's fillMode).
    return QStringLiteral(
               "var image = %1;\n"
               "var all = desktops();\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    var d = all[i];\n"
               "    d.wallpaperPlugin = \"org.kde.image\";\n"
               "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", "
               "\"General\"];\n"
               "    d.writeConfig(\"Image\", image);\n"
               "    d.writeConfig(\"FillMode\", 0);\n"
               "    print(d.wallpaperPlugin + \" \" + d.readConfig(\"Image\") + \"\\n\");\n"
               "}\n")
        .arg(scriptString(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())));
}

QString KdeWallpaper::script(const QList<MonitorPicture> &pictures)
{
    // Plasma numbers its screens itself (0 is the primary, the others in the order it first
    // saw them, kept across sessions), so a desktop's screen is matched to our monitor by its
    // geometry, which Plasma and we both take from the windowing system in logical pixels.
    // A screen no monitor matches (geometry changed in between, a detached desktop of
    // another activity at -1) takes the picture of our monitor of the same number, primary
    // first as in Plasma, else the primary's. FillMode 2 is PreserveAspectCrop ("Scaled and
    // Cropped"): a picture of the screen's pixels shows as it is, any other is not distorted.
    QString monitors;
    for (const MonitorPicture &picture : pictures) {
        const QRect g = picture.monitor.geometry;
        monitors += QStringLiteral("    {x: %1, y: %2, w: %3, h: %4, image: %5},\n")
                        .arg(g.x())
                        .arg(g.y())
                        .arg(g.width())
                        .arg(g.height())
                        .arg(scriptString(
                            QString::fromLatin1(QUrl::fromLocalFile(picture.path).toEncoded())));
    }
    return QStringLiteral(
               "var monitors = [\n%1];\n"
               "function pictureFor(screen) {\n"
               "    if (screen >= 0) {\n"
               "        var g = screenGeometry(screen);\n"
               "        for (var m = 0; m < monitors.length; ++m) {\n"
               "            var o = monitors[m];\n"
               "            if (g.x == o.x && g.y == o.y && g.width == o.w && "
               "g.height == o.h)\n"
               "                return o.image;\n"
               "        }\n"
               "        if (screen < monitors.length)\n"
               "            return monitors[screen].image;\n"
               "    }\n"
               "    return monitors[0].image;\n"
               "}\n"
               "var all = desktops();\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    var d = all[i];\n"
               "    d.wallpaperPlugin = \"org.kde.image\";\n"
               "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", "
               "\"General\"];\n"
               "    d.writeConfig(\"Image\", pictureFor(d.screen));\n"
               "    d.writeConfig(\"FillMode\", 2);\n"
               "    print(d.wallpaperPlugin + \" \" + d.readConfig(\"Image\") + \"\\n\");\n"
               "}\n")
        .arg(monitors);
}

// The script prints each desktop's plugin and picture as Plasma keeps them, a line each (its
// print() ends no line of its own, so two desktops' lines would run together): no line means no
// desktop was there to change (the shell still starting), another picture means it kept its.
bool KdeWallpaper::taken(const QString &printed, const QStringList &paths, QString *error)
{
    QStringList expected;
    for (const QString &path : paths)
        expected << QStringLiteral("org.kde.image ") +
                        QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    const QStringList lines = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString message;
    if (lines.isEmpty())
        message = QStringLiteral("KDE Plasma 还没有可以设置背景的桌面，请稍后再试一次。");
    for (const QString &line : lines) {
        if (!expected.contains(line.trimmed()) && message.isEmpty())
            message =
                QStringLiteral("KDE Plasma 没有接受新背景：桌面读回的是“%1”。").arg(line.trimmed());
    }
    if (message.isEmpty())
        return true;
    if (error)
        *error = message;
    return false;
}

bool KdeWallpaper::set(const QString &path, QString *error)
{
    return evaluate(script(path), {path}, error);
}

bool KdeWallpaper::setPerMonitor(const QList<MonitorPicture> &pictures, QString *error)
{
    if (pictures.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有要设置的壁纸图片");
        return false;
    }
    QStringList paths;
    for (const MonitorPicture &picture : pictures)
        paths << picture.path;
    return evaluate(script(pictures), paths, error);
}

bool KdeWallpaper::evaluate(const QString &script, const QStringList &paths, QString *error)
{
    const DBusCall call{QStringLiteral("org.kde.plasmashell"),
                        QStringLiteral("/PlasmaShell"),
                        QStringLiteral("org.kde.PlasmaShell"),
                        QStringLiteral("evaluateScript"),
                        {script}};
    QString reason;
    QVariant reply;
    if (m_runner->callSessionBus(call, &reply, &reason))
        return taken(reply.toString(), paths, error);
    if (error) {
        // Plasma's two refusals of every script, in words that say who can lift them.
        if (reason.contains(QLatin1String("Widgets are locked"), Qt::CaseInsensitive))
            *error = QStringLiteral("KDE Plasma 的桌面部件已锁定，无法更换壁纸。"
                                    "请先解锁部件再试一次；若无法解锁，请联系系统管理员。");
        else if (reason.contains(QLatin1String("Administrative policies"), Qt::CaseInsensitive))
            *error = QStringLiteral("系统管理员的策略禁止 KDE Plasma 运行桌面脚本，无法更换壁纸。");
        else
            *error = QStringLiteral("无法设置 KDE Plasma 桌面背景：%1").arg(reason);
    }
    return false;
}

} // namespace tevuna
