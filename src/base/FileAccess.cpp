#include "base/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tevuna::fileio {

bool openRegular(QFile &file, const QString &path, ReadStatus *status, QString *error, Links links)
{
    file.setFileName(path);
#ifdef Q_OS_UNIX
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer;
    // the descriptor's own type is checked, not the name's, so nothing can be swapped in
    // between.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int code = errno;
        *status = code == ENOENT                            ? ReadStatus::Missing
                  : code == ELOOP && links == Links::Refuse ? ReadStatus::NotRegular
                                                            : ReadStatus::Failed;
        *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *status = ReadStatus::NotRegular;
        error->clear();
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *status = ReadStatus::Failed;
        *error = file.errorString();
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        *status = ReadStatus::Missing;
        *error = QStringLiteral("文件不存在");
        return false;
    }
    if (!info.isFile() || (links == Links::Refuse && info.isSymLink())) {
        *status = ReadStatus::NotRegular;
        error->clear();
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *status = ReadStatus::Failed;
        *error = file.errorString();
        return false;
    }
    return true;
#endif
}

ReadResult readRegular(const QString &path, qint64 maxBytes, Links links)
{
    ReadResult result;
    QFile file;
    if (!openRegular(file, path, &result.status, &result.error, links))
        return result;
    // In pieces, so a small file costs no buffer of the limit's size; one byte past the limit
    // tells a file that is too large from one that just fits, even when it grows meanwhile.
    constexpr qint64 kPiece = 1 << 20;
    for (;;) {
        const QByteArray piece = file.read(std::min(kPiece, maxBytes + 1 - result.bytes.size()));
        if (file.error() != QFileDevice::NoError) {
            result.bytes.clear();
            result.error = file.errorString();
            return result;
        }
        if (piece.isEmpty())
            break;
        result.bytes += piece;
        if (result.bytes.size() > maxBytes) {
            result.bytes.clear();
            result.status = ReadStatus::TooLarge;
            return result;
        }
    }
    result.status = ReadStatus::Ok;
    return result;
}

QString reason(const ReadResult &result)
{
    switch (result.status) {
    case ReadStatus::Ok:
        return {};
    case ReadStatus::Missing:
        return QStringLiteral("文件不存在");
    case ReadStatus::NotRegular:
        return QStringLiteral("不是普通文件（是管道、设备、文件夹或不许读的链接）");
    case ReadStatus::TooLarge:
        return QStringLiteral("文件太大");
    case ReadStatus::Failed:
        break;
    }
    return result.error;
}

QString refusal(const QString &path, const ReadResult &result)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (result.status) {
    case ReadStatus::Ok:
        return {};
    case ReadStatus::Missing:
        return QStringLiteral("找不到“%1”").arg(shown);
    case ReadStatus::NotRegular:
    case ReadStatus::TooLarge:
        return QStringLiteral("“%1”%2，没有读取").arg(shown, reason(result));
    case ReadStatus::Failed:
        break;
    }
    return QStringLiteral("无法读取“%1”：%2").arg(shown, result.error);
}

bool commit(QSaveFile &file, QString *error)
{
    // QSaveFile checks the writes that reached the disk, but not the last flush of its
    // buffer: without this a full disk would put an empty file in place of the old one.
    if (!file.flush()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return commit(file, error);
}

} // namespace tevuna::fileio
