/*
 * Builds the list of monitors a wallpaper is made for, taken from TEVUNA_MONITORS text or from
 * Qt's screens, with one 1920 x 1080 monitor as the last fallback and the primary put first. Each
 * MonitorInfo turns its logical geometry into real pixels, preferring the platform's own size when
 * it has one. spanRect keeps the logical top-left with that pixel size, and spannedBounds unites
 * those rectangles into the canvas of one spanned picture.
 */
#include "wallpaper/desktop/Monitors.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#ifdef TEVUNA_NATIVE_SCREEN
#include <qpa/qplatformscreen.h>
#endif

#include <cmath>

namespace tevuna {

namespace {

// The platform screen's geometry is in its own pixels (X11: real pixels; Wayland: logical,
// with the ratio of its own): their product is the picture size the desktop shows 1:1.
QSize nativeSizeOf(const QScreen *screen)
{
#ifdef TEVUNA_NATIVE_SCREEN
    if (const QPlatformScreen *native = screen->handle()) {
        const QSize size = native->geometry().size();
        const qreal ratio = native->devicePixelRatio();
        // Rounded rather than truncated, so a fractional ratio lands on the nearest pixel: 1707 x
        // 1.5 = 2560.5 gives 2561.
        return QSize(int(std::lround(size.width() * ratio)),
                     int(std::lround(size.height() * ratio)));
    }
#else
    Q_UNUSED(screen);
#endif
    // An invalid QSize, which makes pixelSize fall back on the logical size.
    return {};
}

} // namespace

QSize MonitorInfo::pixelSize() const
{
    // A native size counts only when it is valid and non-zero; otherwise the logical size is
    // scaled, so 1280 x 720 at 1.5 gives 1920 x 1080.
    if (nativeSize.isValid() && !nativeSize.isEmpty())
        return nativeSize;
    return QSize(int(std::lround(geometry.width() * devicePixelRatio)),
                 int(std::lround(geometry.height() * devicePixelRatio)));
}

QRect MonitorInfo::spanRect() const
{
    return QRect(geometry.topLeft(), pixelSize());
}

QList<MonitorInfo> parseMonitors(const QString &text)
{
    static const QRegularExpression entry(QStringLiteral(
        "^([^:,]+):(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)(?:@(\\d+(?:\\.\\d+)?))?(\\*)?$"));
    QList<MonitorInfo> monitors;
    bool primarySeen = false;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = entry.match(part.trimmed());
        if (!m.hasMatch())
            continue;
        MonitorInfo info;
        info.name = m.captured(1);
        info.geometry = QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                              m.captured(3).toInt());
        info.devicePixelRatio = m.captured(6).isEmpty() ? 1.0 : m.captured(6).toDouble();
        info.primary = !m.captured(7).isEmpty();
        // Entries with an empty size, a side over 32768, or a ratio outside 0.5 to 8 are dropped
        // like malformed ones.
        if (info.geometry.isEmpty() || info.geometry.width() > 32768 ||
            info.geometry.height() > 32768 || info.devicePixelRatio < 0.5 ||
            info.devicePixelRatio > 8)
            continue;
        primarySeen = primarySeen || info.primary;
        monitors << info;
    }
    // With no star, the first entry that was kept becomes the primary.
    if (!monitors.isEmpty() && !primarySeen)
        monitors.first().primary = true;
    // The primary first, the others in their order.
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const MonitorInfo &m) { return m.primary; });
    return monitors;
}

QList<MonitorInfo> currentMonitors()
{
    // If the forced text parses to no monitor, the real screens are used instead.
    const QString forced = qEnvironmentVariable("TEVUNA_MONITORS");
    if (!forced.isEmpty()) {
        const QList<MonitorInfo> monitors = parseMonitors(forced);
        if (!monitors.isEmpty())
            return monitors;
    }
    QList<MonitorInfo> monitors;
    // Only a QGuiApplication has screens; under a plain QCoreApplication the list stays empty and
    // the default monitor is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QScreen *primary = QGuiApplication::primaryScreen();
        for (const QScreen *screen : QGuiApplication::screens()) {
            MonitorInfo info{screen->name(), screen->geometry(), screen->devicePixelRatio(),
                             screen == primary, nativeSizeOf(screen)};
            if (info.geometry.isEmpty())
                continue;
            if (info.primary)
                monitors.prepend(info);
            else
                monitors << info;
        }
    }
    if (monitors.isEmpty())
        monitors << MonitorInfo{QStringLiteral("default"), QRect(0, 0, 1920, 1080), 1.0, true, {}};
    return monitors;
}

QRect spannedBounds(const QList<MonitorInfo> &monitors)
{
    // Starts as a null rectangle, which |= replaces with the first spanRect; an empty list returns
    // it null, and spannedPicture reports that as nothing to set.
    QRect bounds;
    for (const MonitorInfo &m : monitors)
        bounds |= m.spanRect();
    return bounds;
}

} // namespace tevuna
