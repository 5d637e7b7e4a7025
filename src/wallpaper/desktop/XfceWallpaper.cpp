#include "wallpaper/desktop/XfceWallpaper.h"

#include "wallpaper/desktop/CommandRunner.h"

namespace tevuna {

namespace {
const QString kXfconfQuery = QStringLiteral("xfconf-query");
const QString kChannel = QStringLiteral("xfce4-desktop");
const QString kImageKey = QStringLiteral("/last-image");
const QString kStyleKey = QStringLiteral("/image-style");
// xfdesktop's image-style values: 0 none, 1 centred, 2 tiled, 3 stretched, 4 scaled, 5 zoomed.
const QString kStretched = QStringLiteral("3");
// Zoomed covers the monitor keeping the picture's proportions, cropping what is over: a
// picture made at the monitor's pixels is shown as it is, and one a pixel off after
// rounding (fractional scaling) or from before a change of mode is neither distorted nor
// framed by a border, as centred (1) would frame it.
const QString kZoomed = QStringLiteral("5");

bool failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

XfceWallpaper::XfceWallpaper(std::shared_ptr<CommandRunner> runner, QStringList screenNames)
    : m_runner(std::move(runner)), m_screenNames(std::move(screenNames))
{}

bool XfceWallpaper::write(const QString &property, const QString &type, const QString &value,
                          QString *error)
{
    // -n -t creates a missing property and sets an existing one alike.
    QString reason;
    if (m_runner->run(kXfconfQuery,
                      {QStringLiteral("-c"), kChannel, QStringLiteral("-p"), property,
                       QStringLiteral("-n"), QStringLiteral("-t"), type, QStringLiteral("-s"),
                       value},
                      nullptr, &reason))
        return true;
    if (error)
        *error = QStringLiteral("无法设置 XFCE 桌面背景：%1").arg(reason);
    return false;
}

bool XfceWallpaper::imageKeys(QStringList *keys, QString *error)
{
    QByteArray listing;
    QString reason;
    if (!m_runner->run(kXfconfQuery, {QStringLiteral("-c"), kChannel, QStringLiteral("-l")},
                       &listing, &reason))
        return failed(error, QStringLiteral("无法读取 XFCE 桌面设置：%1").arg(reason));
    keys->clear();
    for (const QString &line : QString::fromUtf8(listing).split(QLatin1Char('\n'))) {
        const QString key = line.trimmed();
        if (key.startsWith(QLatin1String("/backdrop/")) && key.endsWith(kImageKey))
            *keys << key;
    }
    return true;
}

bool XfceWallpaper::setPerMonitor(const QList<MonitorPicture> &pictures, QString *error)
{
    if (pictures.isEmpty())
        return failed(error, QStringLiteral("没有要设置的壁纸图片"));
    QStringList stored;
    if (!imageKeys(&stored, error))
        return false;
    // A name that would reach into another property stops the apply before anything is
    // written, so no monitor is left changed alone.
    for (const MonitorPicture &picture : pictures) {
        if (picture.monitor.name.isEmpty() || picture.monitor.name.contains(QLatin1Char('/')))
            return failed(error,
                          QStringLiteral("XFCE 桌面不认识显示器“%1”").arg(picture.monitor.name));
    }
    for (const MonitorPicture &picture : pictures) {
        // Every workspace of the monitor stored under any screen; a monitor xfdesktop has
        // not stored yet gets the first workspace of screen 0, the one it reads first.
        const QString monitor = QStringLiteral("/monitor%1/").arg(picture.monitor.name);
        QStringList keys;
        for (const QString &key : stored) {
            // /backdrop/screen<S>/monitor<NAME>/workspace<N>/last-image
            const QStringList parts = key.split(QLatin1Char('/'));
            if (parts.size() == 6 && QLatin1Char('/') + parts[3] + QLatin1Char('/') == monitor)
                keys << key;
        }
        if (keys.isEmpty())
            keys << QStringLiteral("/backdrop/screen0%1workspace0%2").arg(monitor, kImageKey);
        for (const QString &imageKey : keys) {
            const QString styleKey = imageKey.chopped(kImageKey.size()) + kStyleKey;
            if (!write(imageKey, QStringLiteral("string"), picture.path, error) ||
                !write(styleKey, QStringLiteral("int"), kZoomed, error))
                return false;
        }
    }
    return true;
}

bool XfceWallpaper::set(const QString &path, QString *error)
{
    // Monitor names differ between machines and versions, so every stored picture is set.
    QStringList imageKeys;
    if (!this->imageKeys(&imageKeys, error))
        return false;
    if (imageKeys.isEmpty()) {
        for (const QString &screen : m_screenNames)
            imageKeys << QStringLiteral("/backdrop/screen0/monitor%1/workspace0%2")
                             .arg(screen, kImageKey);
    }
    if (imageKeys.isEmpty()) {
        if (error)
            *error = QStringLiteral("XFCE 桌面没有可以设置的背景（找不到显示器）");
        return false;
    }
    // The picture before its style: a new style makes xfdesktop load the picture again, and
    // the load it cancels then is of our picture. Cancelling the load of an SVG (its default
    // picture) at the wrong moment makes xfdesktop 4.18 abort.
    for (const QString &imageKey : imageKeys) {
        const QString styleKey = imageKey.chopped(kImageKey.size()) + kStyleKey;
        if (!write(imageKey, QStringLiteral("string"), path, error) ||
            !write(styleKey, QStringLiteral("int"), kStretched, error))
            return false;
    }
    return true;
}

} // namespace tevuna
