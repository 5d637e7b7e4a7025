#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace tevuna {

// The pictures a user may add, by their content: BMP, JPEG, PNG, WebP and GIF (Qt's names).
bool isAcceptedPictureFormat(const QByteArray &format);
// The name filter of the open dialog for them, and the words that list them for the user.
QString pictureNameFilter();
QString acceptedFormatsText();

// What adding a picture to the picture folder came to.
struct StoredPicture {
    enum Outcome {
        Added,   // copied in as it is, under `name`
        Present, // the very same picture is already there under `name`: nothing was written
        Refused, // not a picture the wallpaper can use; `message` says why, naming the file
        Failed,  // the copy could not be written; `message` says why
    };
    Outcome outcome = Failed;
    QString name;
    QString message;
};

// Copies a picture the user chose into the picture folder byte for byte (a JPEG stays a
// JPEG, no quality is lost), whole or not at all. Only a regular file is read, never a link.
// The picture keeps its name unless another picture has it: then "photo (2).jpg", "photo
// (3).jpg" … so a listed picture is never replaced; the same bytes under one of those names
// are taken as the picture already added. The names the program writes itself (Content.bmp,
// Mix*.bmp) are never given to a user's picture.
StoredPicture storePicture(const QString &source);

// Thumbnails of the pictures of the folder, kept in its ".thumbnails" folder as
// "<picture name>.png" with the picture's size and modification time inside, so a replaced
// picture gets a new one.
inline constexpr QSize kThumbnailSize(64, 48);
QString thumbnailPath(const QString &pictureName);
// The kept thumbnail while it is still the picture's; null when there is none or it is stale.
QImage keptThumbnail(const QString &pictureName);
// Decodes the picture (at a fraction of its size where the format allows), keeps its
// thumbnail and returns it; null when the picture cannot be read. Safe on any thread.
QImage makeThumbnail(const QString &pictureName);

} // namespace tevuna
