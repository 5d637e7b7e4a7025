#pragma once

#include "wallpaper/desktop/Monitors.h"

#include <QImage>
#include <QString>

namespace tevuna {

// How a background picture meets a monitor of another shape.
enum class PictureFit {
    Cover, // fills the monitor, keeping the picture's proportions; the overhang is cut evenly
    Fit,   // the whole picture, keeping its proportions; the bands beside it in its mean colour
};

// What the user chose in the picture window: how pictures meet the monitors, and which
// monitor carries the card (by name; empty or absent: the primary).
struct WallpaperLayout {
    PictureFit fit = PictureFit::Cover;
    QString cardMonitor;
};

// Data/WallpaperLayout.ini (GBK lines: "cover" or "fit", then the card's monitor). A missing
// or unreadable file gives the defaults.
QString wallpaperLayoutPath();
WallpaperLayout readWallpaperLayout();
// Raises AppError "Cannot create file ..." when it cannot be written.
void writeWallpaperLayout(const WallpaperLayout &layout);
// The index of the monitor that carries the card: the chosen one while it is connected,
// else the primary (index 0 of currentMonitors()).
qsizetype cardMonitorIndex(const QList<MonitorInfo> &monitors, const WallpaperLayout &layout);

// The picture at exactly `pixels`, scaled smoothly as the fit says. Null for a null picture.
QImage scaleBackground(const QImage &picture, QSize pixels, PictureFit fit);

// Where the card's top-left corner goes on a monitor picture of `pixels` real pixels at ratio
// dpr: its right edge 52 and its top 30 logical pixels from the picture's top right corner.
QPoint cardPosition(QSize pixels, QSize cardPixels, qreal dpr);

// One monitor's wallpaper: the picture scaled to the monitor's real pixels and, when a card is
// given (drawn by drawContentImage at the monitor's ratio), the card blended at its place.
QImage composeMonitorPicture(const QImage &picture, const MonitorInfo &monitor, PictureFit fit,
                             const QImage &card = {});

// How large a picture must be decoded to serve every monitor with the fit: decoding a phone's
// photo at this size instead of its own costs a fraction of the time and memory. An invalid
// size when the picture's own size is needed.
QSize decodeSizeFor(QSize pictureSize, const QList<MonitorInfo> &monitors, PictureFit fit);

} // namespace tevuna
