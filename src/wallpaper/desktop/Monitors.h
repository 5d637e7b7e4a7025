#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace tevuna {

// One monitor of the desktop, as the wallpaper needs it.
struct MonitorInfo {
    // The output's name as the desktop knows it (QScreen::name): "HDMI-1", "HEADLESS-2".
    QString name;
    // Logical pixels, in the desktop's coordinates.
    QRect geometry;
    qreal devicePixelRatio = 1;
    bool primary = false;
    // The real pixels as the platform reports them, where it does: the logical size times a
    // fractional ratio can be a pixel off (2560 at 150 % is 1707 logical, 2561 again).
    QSize nativeSize;

    // The monitor's real pixels: the size of the picture made for it.
    QSize pixelSize() const;
    // Where its real pixels lie in one picture spanned over every monitor (the X root window,
    // GNOME's "spanned"): X keeps a screen's position in device pixels and scales its size.
    QRect spanRect() const;
};

// The session's monitors with the primary first. TEVUNA_MONITORS, in the form of
// parseMonitors, stands in for them where no desktop shows a window (tests, --apply under
// the offscreen platform). Without any screen: one 1920 x 1080 monitor.
QList<MonitorInfo> currentMonitors();

// "NAME:WxH+X+Y[@RATIO][*],..." with the logical geometry; "*" marks the primary (else the
// first is). Malformed entries are skipped.
QList<MonitorInfo> parseMonitors(const QString &text);

// The bounding rectangle of the monitors' spanRect: a monitor's part of a spanned picture is
// its spanRect moved by minus this rectangle's top-left.
QRect spannedBounds(const QList<MonitorInfo> &monitors);

} // namespace tevuna
