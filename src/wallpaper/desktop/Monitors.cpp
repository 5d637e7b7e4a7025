#include "wallpaper/desktop/Monitors.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>

namespace tevuna {

QSize MonitorInfo::pixelSize() const
{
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
        if (info.geometry.isEmpty() || info.geometry.width() > 32768 ||
            info.geometry.height() > 32768 || info.devicePixelRatio < 0.5 ||
            info.devicePixelRatio > 8)
            continue;
        primarySeen = primarySeen || info.primary;
        monitors << info;
    }
    if (!monitors.isEmpty() && !primarySeen)
        monitors.first().primary = true;
    // The primary first, the others in their order.
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const MonitorInfo &m) { return m.primary; });
    return monitors;
}

QList<MonitorInfo> currentMonitors()
{
    const QString forced = qEnvironmentVariable("TEVUNA_MONITORS");
    if (!forced.isEmpty()) {
        const QList<MonitorInfo> monitors = parseMonitors(forced);
        if (!monitors.isEmpty())
            return monitors;
    }
    QList<MonitorInfo> monitors;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QScreen *primary = QGuiApplication::primaryScreen();
        for (const QScreen *screen : QGuiApplication::screens()) {
            MonitorInfo info{screen->name(), screen->geometry(), screen->devicePixelRatio(),
                             screen == primary};
            if (info.geometry.isEmpty())
                continue;
            if (info.primary)
                monitors.prepend(info);
            else
                monitors << info;
        }
    }
    if (monitors.isEmpty())
        monitors << MonitorInfo{QStringLiteral("default"), QRect(0, 0, 1920, 1080), 1.0, true};
    return monitors;
}

QRect spannedBounds(const QList<MonitorInfo> &monitors)
{
    QRect bounds;
    for (const MonitorInfo &m : monitors)
        bounds |= m.spanRect();
    return bounds;
}

} // namespace tevuna
