/*
 * Puts each monitor's picture at the monitor's spanRect, relative to the union of all of them,
 * into one picture. That picture is written as a BMP beside the first picture through QSaveFile,
 * so a failed write leaves no partial file. spannedPicture draws in memory; writeSpannedPicture
 * checks the input, calls it, takes the path from spannedPicturePath and commits. Each failure
 * returns a null image or an empty string, with the reason in *error when one is given.
 */
#include "wallpaper/desktop/SpannedPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace tevuna {

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QImage spannedPicture(const QList<MonitorPicture> &pictures, QString *error)
{
    QList<MonitorInfo> monitors;
    for (const MonitorPicture &picture : pictures)
        monitors << picture.monitor;
    const QRect bounds = spannedBounds(monitors);
    if (bounds.isEmpty()) {
        fail(error, QStringLiteral("没有要设置的壁纸图片"));
        return {};
    }
    // A canvas too large to allocate comes back as a null image, which is reported instead of
    // being drawn on.
    QImage spanned(bounds.size(), QImage::Format_RGB32);
    if (spanned.isNull()) {
        fail(error, QStringLiteral("无法为壁纸分配内存"));
        return {};
    }
    // Black shows wherever the bounds hold no monitor, such as beside a shorter screen.
    spanned.fill(Qt::black);
    QPainter painter(&spanned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const MonitorPicture &picture : pictures) {
        QImageReader reader(picture.path);
        const QImage image = reader.read();
        if (image.isNull()) {
            fail(error, QStringLiteral("无法读取壁纸图片“%1”：%2")
                            .arg(QDir::toNativeSeparators(picture.path), reader.errorString()));
            return {};
        }
        // For monitors at (-1920, 0) 1920 x 1080 and (0, 0) 2560 x 1440, the bounds are (-1920, 0,
        // 4480, 1440), so the second monitor's place is (1920, 0, 2560, 1440).
        const QRect place = picture.monitor.spanRect().translated(-bounds.topLeft());
        // Made for the monitor, the picture is drawn 1:1; anything else is scaled to its place
        // rather than spilling onto a neighbour.
        if (image.size() == place.size())
            painter.drawImage(place.topLeft(), image);
        else
            painter.drawImage(place, image);
    }
    // Ends painting so the image is complete before it is returned.
    painter.end();
    return spanned;
}

QString spannedPicturePath(const QString &firstPicture)
{
    const QFileInfo first(firstPicture);
    // completeBaseName drops only the last suffix, so "Mix-3.jpg" gives "Mix-3.span.bmp" in the
    // same folder.
    return first.absoluteDir().filePath(first.completeBaseName() + QStringLiteral(".span.bmp"));
}

QString writeSpannedPicture(const QList<MonitorPicture> &pictures, QString *error)
{
    if (pictures.isEmpty()) {
        fail(error, QStringLiteral("没有要设置的壁纸图片"));
        return {};
    }
    const QImage spanned = spannedPicture(pictures, error);
    if (spanned.isNull())
        return {};
    const QString path = spannedPicturePath(pictures.first().path);
    QSaveFile file(path);
    const auto refuse = [&](const QString &reason) {
        // Cancels the save so the temporary file is discarded and any file already at the path
        // stays as it was.
        file.cancelWriting();
        fail(
            error,
            QStringLiteral("无法写入壁纸图片“%1”：%2").arg(QDir::toNativeSeparators(path), reason));
        return QString();
    };
    if (!file.open(QIODevice::WriteOnly))
        return refuse(file.errorString());
    QImageWriter writer(&file, "bmp");
    // The file's error is preferred when the device failed; otherwise the writer's own reason is
    // given.
    if (!writer.write(spanned))
        return refuse(file.error() != QFileDevice::NoError ? file.errorString()
                                                           : writer.errorString());
    // QSaveFile notices failed writes to the disk but not its own last flush: a full disk
    // would otherwise put a cut picture in place.
    if (!file.flush())
        return refuse(file.errorString());
    // Commit moves the finished file into place; when it fails, the old file at the path is left
    // untouched.
    if (!file.commit()) {
        fail(error, QStringLiteral("无法写入壁纸图片“%1”：%2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
        return {};
    }
    return path;
}

} // namespace tevuna
