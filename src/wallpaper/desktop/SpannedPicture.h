#pragma once

#include "wallpaper/desktop/DesktopWallpaper.h"

#include <QImage>
#include <QString>

namespace tevuna {

// The desktops that take one picture for all monitors (GNOME's "spanned", the X root window)
// see each monitor's picture at the monitor's spanRect: this puts them together. The result
// covers spannedBounds(); its top-left is that rectangle's. Where no monitor lies it is black.
// A picture of another size than its monitor is scaled into the monitor's place. A null image,
// with a reason the user can read, when a picture cannot be read.
QImage spannedPicture(const QList<MonitorPicture> &pictures, QString *error);

// Where the spanned picture of these pictures is written: beside the first, named after it
// (Mix-<number>.bmp gives Mix-<number>.span.bmp), so that a fresh first picture gives a fresh
// name to the desktops that cache by path, and the clean-up of old copies finds it.
QString spannedPicturePath(const QString &firstPicture);

// Writes the spanned picture as a 24-bit BMP at spannedPicturePath, whole or not at all.
// Returns the path, or an empty string with a reason for the user.
QString writeSpannedPicture(const QList<MonitorPicture> &pictures, QString *error);

} // namespace tevuna
