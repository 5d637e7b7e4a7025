#pragma once

#include <QByteArray>
#include <QString>

class QFile;
class QSaveFile;

// Reading what the user or another program put on the disk, and writing the program's own
// files so that a failed write never leaves less than was there.
namespace tevuna::fileio {

enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    QByteArray bytes;
    // The system's words for a Failed read.
    QString error;
    bool ok() const { return status == ReadStatus::Ok; }
};

enum class Links { Follow, Refuse };

// Opens the file for reading only when it is a regular file: a FIFO would block the reader
// for good and a device such as /dev/zero never ends. With Links::Refuse a symbolic link is
// refused too. On failure *status says why and *error gives the system's words.
bool openRegular(QFile &file, const QString &path, ReadStatus *status, QString *error,
                 Links links = Links::Follow);

// The whole content of a regular file, at most maxBytes of it: the limit counts the bytes
// actually read, not what the file says its size is.
ReadResult readRegular(const QString &path, qint64 maxBytes, Links links = Links::Follow);

// What kept the file from being read, in a few words.
QString reason(const ReadResult &result);
// The same as a sentence naming the file, for a message to the user.
QString refusal(const QString &path, const ReadResult &result);

// Writes through a temporary file and a rename. The write, the flush of Qt's buffer and the
// commit are each checked (a full disk shows only at the flush), so the earlier version stays
// when any of them fails. False with *error set on failure.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error);
// Ends a QSaveFile that a writer filled piece by piece, with the same checks.
bool commit(QSaveFile &file, QString *error);

} // namespace tevuna::fileio
