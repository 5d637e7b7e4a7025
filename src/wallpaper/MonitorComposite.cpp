#include "wallpaper/MonitorComposite.h"

#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/LineFile.h"
#include "wallpaper/CBmp.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tevuna {

namespace {

// The card's distance from the picture's top and right edges, in logical pixels.
constexpr int kCardTop = 30;
constexpr int kCardRightMargin = 52;
// The blend's mixing number: the transparency slider's fixed position plus 2.
constexpr int kMixingNumber = 4;

const QString kCoverWord = QStringLiteral("cover");
const QString kFitWord = QStringLiteral("fit");

} // namespace

QString wallpaperLayoutPath()
{
    return appfolder::path(QStringLiteral("Data/WallpaperLayout.ini"));
}

WallpaperLayout readWallpaperLayout()
{
    WallpaperLayout layout;
    QStringList lines;
    try {
        if (!QFileInfo::exists(wallpaperLayoutPath()))
            return layout;
        lines = linefile::read(wallpaperLayoutPath());
    } catch (const AppError &) {
        return layout; // a damaged settings file gives the defaults
    }
    if (!lines.isEmpty() && lines.first().trimmed() == kFitWord)
        layout.fit = PictureFit::Fit;
    if (lines.size() > 1)
        layout.cardMonitor = lines.at(1).trimmed();
    return layout;
}

void writeWallpaperLayout(const WallpaperLayout &layout)
{
    linefile::write(wallpaperLayoutPath(),
                    {layout.fit == PictureFit::Fit ? kFitWord : kCoverWord, layout.cardMonitor});
}

qsizetype cardMonitorIndex(const QList<MonitorInfo> &monitors, const WallpaperLayout &layout)
{
    if (!layout.cardMonitor.isEmpty()) {
        for (qsizetype i = 0; i < monitors.size(); ++i) {
            if (monitors[i].name == layout.cardMonitor)
                return i;
        }
    }
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary)
            return i;
    }
    return 0;
}

QImage scaleBackground(const QImage &picture, QSize pixels, PictureFit fit)
{
    if (picture.isNull() || pixels.isEmpty())
        return {};
    const QSize own = picture.size();
    if (own == pixels)
        return picture.convertToFormat(QImage::Format_RGB32);
    if (fit == PictureFit::Cover) {
        // The largest part of the picture with the monitor's proportions, from its centre.
        QSize part = pixels.scaled(own, Qt::KeepAspectRatio);
        part = part.boundedTo(own).expandedTo(QSize(1, 1));
        const QRect from(
            QPoint((own.width() - part.width()) / 2, (own.height() - part.height()) / 2), part);
        // A 32-bit picture is cut without a copy: a view of its pixels.
        const bool view = picture.depth() == 32 && part != own;
        const QImage cut =
            part == own ? picture
            : view      ? QImage(picture.constScanLine(from.top()) + from.left() * 4, part.width(),
                                 part.height(), picture.bytesPerLine(), picture.format())
                        : picture.copy(from);
        return cut.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    const QSize inside = own.scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage result(pixels, QImage::Format_RGB32);
    // The bands take the picture's mean colour, so they read as part of it.
    result.fill(picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0));
    QPainter p(&result);
    p.drawImage(
        QPoint((pixels.width() - inside.width()) / 2, (pixels.height() - inside.height()) / 2),
        picture.scaled(inside, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.end();
    return result;
}

QPoint cardPosition(QSize pixels, QSize cardPixels, qreal dpr)
{
    return QPoint(pixels.width() - cardPixels.width() - int(std::lround(kCardRightMargin * dpr)),
                  int(std::lround(kCardTop * dpr)));
}

QImage composeMonitorPicture(const QImage &picture, const MonitorInfo &monitor, PictureFit fit,
                             const QImage &card)
{
    QImage result = scaleBackground(picture, monitor.pixelSize(), fit);
    if (result.isNull() || card.isNull())
        return result;
    const QPoint place = cardPosition(result.size(), card.size(), monitor.devicePixelRatio);
    // The card mixes with the pixels it covers, read before they are written.
    QPoint at;
    const QImage block = blendBlock(card, result, place.y(), place.x(), kMixingNumber, &at);
    if (!block.isNull()) {
        QPainter p(&result);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(at, block);
    }
    return result;
}

QSize decodeSizeFor(QSize pictureSize, const QList<MonitorInfo> &monitors, PictureFit fit)
{
    if (pictureSize.isEmpty() || monitors.isEmpty())
        return {};
    double scale = 0;
    for (const MonitorInfo &m : monitors) {
        const QSize px = m.pixelSize();
        const double sx = double(px.width()) / pictureSize.width();
        const double sy = double(px.height()) / pictureSize.height();
        scale = std::max(scale, fit == PictureFit::Cover ? std::max(sx, sy) : std::min(sx, sy));
    }
    // Only a clear saving is worth a second size: the smooth scale after it does the rest.
    if (scale >= 0.75)
        return {};
    return QSize(std::max(1, int(std::ceil(pictureSize.width() * scale))),
                 std::max(1, int(std::ceil(pictureSize.height() * scale))));
}

} // namespace tevuna
