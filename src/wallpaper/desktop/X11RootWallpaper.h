#pragma once

#include "wallpaper/desktop/DesktopWallpaper.h"

#include <QImage>

#include <functional>

namespace tevuna {

// Plain X11 without a desktop of its own: the picture, stretched to the screen, or the
// monitors' pictures each 1:1 at its monitor's place, becomes the root window's background
// pixmap, announced in _XROOTPMAP_ID and ESETROOT_PMAP_ID so that
// pseudo-transparent programs find it. The pixmap outlives our connection
// (RetainPermanent) and the one of the previous setter is freed by killing its client.
// A desktop that draws its own background in a window of the desktop type hides the root
// window: then nothing is set and the user is told.
class X11RootWallpaper : public DesktopWallpaper
{
public:
    // displayName: empty for $DISPLAY.
    explicit X11RootWallpaper(QString displayName = {});
    bool set(const QString &path, QString *error) override;
    // The pictures at their monitors' spanRect in root window coordinates; what no monitor
    // covers is black.
    bool setPerMonitor(const QList<MonitorPicture> &pictures, QString *error) override;
    // The pixels are copied to the server; the file is not looked at again.
    bool needsFreshPath() const override { return false; }

private:
    // Makes the picture compose(root window size) the root window's background.
    bool show(const std::function<QImage(QSize)> &compose, QString *error);

    QString m_displayName;
};

} // namespace tevuna
