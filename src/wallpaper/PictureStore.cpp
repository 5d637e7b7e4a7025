#include "wallpaper/PictureStore.h"

#include "base/FileAccess.h"
#include "wallpaper/Picture.h"
#include "wallpaper/uGlobal.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

namespace tevuna {

namespace {

// Qt's format names and the file name endings that go with them.
struct Format {
    const char *name;
    const char *suffixes;
};
constexpr Format kFormats[] = {
    {"bmp", "bmp"}, {"jpeg", "jpg jpeg"}, {"png", "png"}, {"webp", "webp"}, {"gif", "gif"}};

// A bitmap at the pixel bound is 256 MiB; nothing a camera makes comes near.
constexpr qint64 kMaxPictureBytes = qint64(300) << 20;

// The thumbnail is kept at twice the size it is shown at, sharp on a 200 % screen too.
constexpr int kThumbnailScale = 2;
const char *const kThumbnailKey = "Tevuna-Source";

bool knownSuffix(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const Format &f : kFormats)
        if (QString::fromLatin1(f.suffixes).split(QLatin1Char(' ')).contains(suffix))
            return true;
    return false;
}

// The pictures the program writes itself in the folder: a user's picture under one of these
// names would be overwritten by the next apply.
bool reservedName(const QString &fileName)
{
    static const QRegularExpression own(QStringLiteral("^(content|mix)([-.].*)?\\.bmp$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return own.match(fileName).hasMatch();
}

// "photo.jpg", then "photo (2).jpg", "photo (3).jpg" …
QString numberedName(const QFileInfo &source, int n)
{
    if (n == 1)
        return source.fileName();
    const QString base = source.completeBaseName();
    const QString suffix = source.suffix();
    return suffix.isEmpty() ? QStringLiteral("%1 (%2)").arg(base).arg(n)
                            : QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(suffix);
}

bool sameBytes(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    const fileio::ReadResult there = fileio::readRegular(path, bytes.size());
    return there.ok() && there.bytes == bytes;
}

QString sourceKey(const QFileInfo &picture)
{
    return QStringLiteral("%1:%2")
        .arg(picture.size())
        .arg(picture.lastModified().toMSecsSinceEpoch());
}

} // namespace

bool isAcceptedPictureFormat(const QByteArray &format)
{
    for (const Format &f : kFormats)
        if (format == f.name)
            return true;
    return false;
}

QString pictureNameFilter()
{
    QStringList patterns;
    for (const Format &f : kFormats)
        for (const QString &suffix : QString::fromLatin1(f.suffixes).split(QLatin1Char(' ')))
            patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("图片 (%1);;所有文件 (*)").arg(patterns.join(QLatin1Char(' ')));
}

QString acceptedFormatsText()
{
    return QStringLiteral("BMP,JPG,PNG,WebP,GIF");
}

StoredPicture storePicture(const QString &source)
{
    const QFileInfo info(source);
    const QString shown = info.fileName();
    // Read once: the bytes checked are the bytes copied, whatever happens to the file meanwhile.
    const fileio::ReadResult read =
        fileio::readRegular(source, kMaxPictureBytes, fileio::Links::Refuse);
    if (!read.ok())
        return {StoredPicture::Refused, {}, fileio::refusal(source, read)};

    QBuffer buffer;
    buffer.setData(read.bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!isAcceptedPictureFormat(format)) {
        // A file named as a picture of ours whose content is no known picture at all is a
        // damaged one; anything else is a format the wallpaper does not take.
        if (format.isEmpty() && knownSuffix(shown))
            return {
                StoredPicture::Refused, {}, QStringLiteral("图片已损坏，无法读取：%1").arg(shown)};
        return {StoredPicture::Refused, {}, QStringLiteral("不支持这种图片格式：%1").arg(shown)};
    }
    if (pictureTooLarge(source))
        return {StoredPicture::Refused,
                {},
                QStringLiteral("图片太大，不能作为壁纸：%1。").arg(pictureBoundsText())};
    buffer.seek(0);
    if (readPicture(&buffer).isNull())
        return {StoredPicture::Refused, {}, QStringLiteral("图片已损坏，无法读取：%1").arg(shown)};

    for (int n = 1;; ++n) {
        const QString name = numberedName(info, n);
        if (reservedName(name))
            continue;
        const QString target = picturePath(name);
        if (sameBytes(target, read.bytes))
            return {StoredPicture::Present, name, {}};
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        QString error;
        if (!fileio::writeWhole(target, read.bytes, &error))
            return {
                StoredPicture::Failed, {}, QStringLiteral("添加失败，请重试！（%1）").arg(error)};
        return {StoredPicture::Added, name, {}};
    }
}

QString thumbnailPath(const QString &pictureName)
{
    return QDir(pictureFolder())
        .filePath(QStringLiteral(".thumbnails/") + pictureName + QStringLiteral(".png"));
}

QImage keptThumbnail(const QString &pictureName)
{
    const QFileInfo picture(picturePath(pictureName));
    if (!picture.isFile())
        return {};
    QFile file;
    fileio::ReadStatus status;
    QString error;
    if (!fileio::openRegular(file, thumbnailPath(pictureName), &status, &error))
        return {};
    QImageReader reader(&file, "png");
    if (reader.text(QString::fromLatin1(kThumbnailKey)) != sourceKey(picture))
        return {};
    const QSize size = reader.size();
    if (size.width() > kThumbnailSize.width() * kThumbnailScale ||
        size.height() > kThumbnailSize.height() * kThumbnailScale)
        return {};
    return reader.read();
}

QImage makeThumbnail(const QString &pictureName)
{
    const QString path = picturePath(pictureName);
    const QFileInfo picture(path);
    const QString key = sourceKey(picture);
    const QSize box = kThumbnailSize * kThumbnailScale;
    const QImage decoded = readPicture(
        path, [box](QSize size) { return size.scaled(box, Qt::KeepAspectRatioByExpanding); });
    if (decoded.isNull())
        return {};
    QImage thumbnail = decoded.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
    // A picture replaced while it was read gets its thumbnail at the next look.
    if (sourceKey(QFileInfo(path)) != key)
        return thumbnail;
    thumbnail.setText(QString::fromLatin1(kThumbnailKey), key);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(thumbnail))
        return thumbnail;
    // Only a cache: a folder or a write that fails costs a decode next time, nothing more.
    QDir().mkpath(QFileInfo(thumbnailPath(pictureName)).absolutePath());
    QString error;
    fileio::writeWhole(thumbnailPath(pictureName), png, &error);
    return thumbnail;
}

} // namespace tevuna
