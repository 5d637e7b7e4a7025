/*
 * Converts between GBK line files and string lists: read decodes through split, write encodes
 * through join, and both respect kMaxBytes, so a file written here can always be read back. Every
 * failure raises AppError naming the native path.
 */
#include "base/LineFile.h"

#include "base/AppError.h"
#include "base/FileAccess.h"
#include "base/Gbk.h"

#include <QDir>
#include <QFile>

namespace tevuna::linefile {

QStringList split(const QByteArray &bytes)
{
    // Splitting the decoded text rather than the bytes lets CR and LF be tested as characters.
    const QString text = gbk::decode(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is one break: "a\r\nb\n" gives "a" and "b", while "a\r\r"
        // gives "a" and "".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Empty input gives an empty list, and a final break adds no trailing empty line.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray join(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += gbk::encode(line);
        // Lines without CR or LF therefore round-trip: join of "a" and "" gives "a\r\n\r\n", which
        // split turns back into "a" and "".
        out += "\r\n";
    }
    return out;
}

QStringList read(const QString &path)
{
    const fileio::ReadResult result = fileio::readRegular(path, kMaxBytes);
    if (!result.ok())
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(path), fileio::reason(result)));
    return split(result.bytes);
}

void write(const QString &path, const QStringList &lines)
{
    writeBytes(path, join(lines));
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // What is written must read back.
    if (bytes.size() > kMaxBytes)
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(path),
                                QStringLiteral("内容超过 %1 MB").arg(kMaxBytes >> 20)));
    QString error;
    if (!fileio::writeWhole(path, bytes, &error))
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(path), error));
}

} // namespace tevuna::linefile
