#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Line files: GBK text, every line ended by CR LF, read and written whole.
namespace tevuna::linefile {

// Splits text at CR LF, LF or CR; a final line break adds no empty line.
QStringList split(const QByteArray &bytes);
// Every line followed by CR LF, in GBK.
QByteArray join(const QStringList &lines);

// Settings and lists, never near this size: anything larger is not one of them.
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

// Raises AppError when the file cannot be read, is not a regular file or is over kMaxBytes.
QStringList read(const QString &path);
// Replaces the file whole through a temporary file and a rename, so a crash never
// leaves half a file. Raises AppError "Cannot create file ..." on failure.
void write(const QString &path, const QStringList &lines);
// The same for bytes already encoded.
void writeBytes(const QString &path, const QByteArray &bytes);

} // namespace tevuna::linefile
