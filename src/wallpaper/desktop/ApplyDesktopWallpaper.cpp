#include "wallpaper/desktop/ApplyDesktopWallpaper.h"

#include "wallpaper/desktop/DesktopWallpaper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tevuna {

namespace {

// Our copies only: Mix-, the 13 or more digits of a time in milliseconds, and for a monitor
// other than the primary its number, or ".span" for the picture spanned over all monitors
// that a back end made beside them. A picture the user added under another name is never
// touched.
const QRegularExpression &copyName()
{
    static const QRegularExpression re(
        QStringLiteral("^Mix-([0-9]{13,})(\\.[0-9]+|\\.span)?\\.bmp$"));
    return re;
}

// A second name for the picture: a hard link where the file system has them (instant, no
// second 24 MB for a 4K picture; the next apply replaces Mix.bmp by a rename, so the link keeps
// this picture), else a copy.
bool sameFileUnderNewName(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
#endif
    return QFile::copy(from, to);
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool applyDesktopWallpaper(DesktopWallpaper &backend, const QString &mixPath, QString *error)
{
    return applyDesktopWallpaper(backend, {MonitorPicture{MonitorInfo{}, mixPath}}, error);
}

bool applyDesktopWallpaper(DesktopWallpaper &backend, const QList<MonitorPicture> &pictures,
                           QString *error)
{
    if (pictures.isEmpty())
        return fail(error, QStringLiteral("没有要设置的壁纸图片"));
    for (const MonitorPicture &picture : pictures) {
        if (!QFileInfo(picture.path).isFile())
            return fail(error, QStringLiteral("找不到壁纸图片“%1”").arg(picture.path));
    }
    const bool single = pictures.size() == 1 && pictures.first().monitor.name.isEmpty();
    const auto hand = [&](const QList<MonitorPicture> &list) {
        return single ? backend.set(list.first().path, error) : backend.setPerMonitor(list, error);
    };
    if (!backend.needsFreshPath())
        return hand(pictures);

    const QDir folder = QFileInfo(pictures.first().path).absoluteDir();
    const auto copyPath = [&](qint64 stamp, qsizetype k) {
        return folder.filePath(k == 0 ? QStringLiteral("Mix-%1.bmp").arg(stamp)
                                      : QStringLiteral("Mix-%1.%2.bmp").arg(stamp).arg(k + 1));
    };
    // A new name for every apply; two applies within one millisecond take the next number.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    bool found = false;
    for (int attempt = 0; attempt < 100 && !found; ++attempt, ++stamp) {
        // Free for our copies and for the spanned picture a back end makes from the first.
        found = !QFileInfo::exists(folder.filePath(QStringLiteral("Mix-%1.span.bmp").arg(stamp)));
        for (qsizetype k = 0; k < pictures.size() && found; ++k)
            found = !QFileInfo::exists(copyPath(stamp, k));
    }
    --stamp;
    QList<MonitorPicture> copies;
    const auto removeCopies = [&] {
        for (const MonitorPicture &copy : copies)
            QFile::remove(copy.path);
    };
    for (qsizetype k = 0; found && k < pictures.size(); ++k) {
        const QString copy = copyPath(stamp, k);
        if (!sameFileUnderNewName(pictures[k].path, copy)) {
            found = false;
            break;
        }
        copies << MonitorPicture{pictures[k].monitor, copy};
    }
    if (!found) {
        removeCopies();
        return fail(error, QStringLiteral("无法在“%1”中写入壁纸图片的副本")
                               .arg(QDir::toNativeSeparators(folder.path())));
    }

    if (!hand(copies)) {
        removeCopies();
        return false;
    }
    // Only now are the previous copies off the screen; a desktop whose picture file
    // disappears turns black. What carries this apply's number is on screen, whether we or
    // the back end made it.
    const QString current = QString::number(stamp);
    for (const QString &name : folder.entryList({QStringLiteral("Mix-*.bmp")}, QDir::Files)) {
        const QRegularExpressionMatch match = copyName().match(name);
        if (match.hasMatch() && match.captured(1) != current)
            QFile::remove(folder.filePath(name));
    }
    return true;
}

} // namespace tevuna
