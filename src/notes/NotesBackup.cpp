/*
 * Keeps copies of the notes database in a backup folder and restores from them. Each copy is
 * written by writeCopy under a ".part" name and renamed once complete, so three name patterns tell
 * finished daily copies, copies put aside before a restore, and unfinished ones apart;
 * removeLeftovers deletes only the last kind. makeDailyCopy writes the day's copy once and trims
 * older daily ones; restore puts the current notes aside first, then replaces them. contentsOf
 * reduces memo documents to the keys holding content and the newest date, so the user can compare
 * copies.
 */
#include "notes/NotesBackup.h"

#include "base/AppFolder.h"
#include "base/Log.h"
#include "notes/MemoDocument.h"
#include "notes/uDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace tevuna::backup {

namespace {

const QRegularExpression &dailyName()
{
    // Built once; capture 1 is the eight digits of the day.
    static const QRegularExpression pattern(QStringLiteral("^UserData-(\\d{8})\\.db$"));
    return pattern;
}

const QRegularExpression &asideName()
{
    // Capture 1 is the day, 2 the time; the optional "-n" is the counter restore adds when the
    // name is taken.
    static const QRegularExpression pattern(
        QStringLiteral("^UserData-before-restore-(\\d{8})-(\\d{6})(?:-\\d+)?\\.db$"));
    return pattern;
}

// A copy being written, as writeCopy names it, and the journal SQLite keeps beside it while
// writing; nothing else in the folder has such a name.
const QRegularExpression &partialName()
{
    // The ".part" name alone or with SQLite's -journal, -wal or -shm suffix.
    static const QRegularExpression pattern(
        QStringLiteral("^UserData-(?:\\d{8}|before-restore-\\d{8}-\\d{6}(?:-\\d+)?)\\.db\\.part"
                       "(?:-journal|-wal|-shm)?$"));
    return pattern;
}

Contents contentsOf(const QMap<QString, QByteArray> &documents)
{
    Contents contents;
    QString newest;
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        if (!memodoc::holdsContent(it.value()))
            continue;
        contents.keys.insert(it.key());
        // Keys compare as strings; for yyyyMMdd keys this is date order, e.g. "20241231" beats
        // "20240105". With no key left, newest stays empty and the date is null.
        newest = qMax(newest, it.key());
    }
    contents.newest = QDate::fromString(newest, QStringLiteral("yyyyMMdd"));
    return contents;
}

// Writes the copy completely before it takes its name.
bool writeCopy(TDM &dm, const QString &path, QString *error)
{
    const QString partial = path + QStringLiteral(".part");
    // A stale partial from an earlier run would otherwise be written into.
    QFile::remove(partial);
    if (!dm.backupTo(partial, error)) {
        QFile::remove(partial);
        return false;
    }
    // QFile::rename does not replace an existing file, so the old one goes first.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        *error = QStringLiteral("无法把 %1 改名").arg(QDir::toNativeSeparators(partial));
        return false;
    }
    return true;
}

} // namespace

QString folder()
{
    return appfolder::path(QStringLiteral("Data/backup"));
}

QList<Copy> dailyCopies(const QString &folder)
{
    QList<Copy> copies;
    // Names carry yyyyMMdd, so reversed name order is newest first; aside copies also match the
    // glob and are dropped by dailyName below.
    const QStringList names = QDir(folder).entryList({QStringLiteral("UserData-*.db")}, QDir::Files,
                                                     QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = dailyName().match(name);
        // A failed match captures nothing and gives an invalid date; an impossible day such as
        // month 13 is also dropped.
        const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        if (m.hasMatch() && date.isValid())
            copies.append({QDir(folder).filePath(name), date,
                           QFileInfo(QDir(folder).filePath(name)).lastModified(), false});
    }
    return copies;
}

QList<Copy> allCopies(const QString &folder)
{
    QList<Copy> copies;
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("UserData-*.db")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        // made comes from the file's modification time; date stays null until a pattern matches.
        Copy copy{file.filePath(), {}, file.lastModified(), false};
        if (const QRegularExpressionMatch m = dailyName().match(file.fileName()); m.hasMatch()) {
            copy.date = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        } else if (const QRegularExpressionMatch a = asideName().match(file.fileName());
                   a.hasMatch()) {
            copy.date = QDate::fromString(a.captured(1), QStringLiteral("yyyyMMdd"));
            copy.beforeRestore = true;
        }
        // Files matching neither pattern, or naming an impossible day, are not offered.
        if (copy.date.isValid())
            copies.append(copy);
    }
    std::stable_sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        // Newest written first; equal times fall back to the path, descending, so the order does
        // not change from run to run.
        return a.made != b.made ? a.made > b.made : a.path > b.path;
    });
    return copies;
}

bool contentsOfCopy(const QString &path, Contents *contents, QString *error)
{
    QMap<QString, QByteArray> documents;
    if (!TDM::readCopy(path, &documents, error))
        return false;
    *contents = contentsOf(documents);
    return true;
}

bool contentsOfNotes(TDM &dm, Contents *contents, QString *error)
{
    QMap<QString, QByteArray> documents;
    if (!dm.loadAllMemoData(&documents, error))
        return false;
    *contents = contentsOf(documents);
    return true;
}

QString copyName(const Copy &copy)
{
    // From when the file was written, not from the day in its name.
    const QString when = copy.made.toString(QStringLiteral("yyyy年M月d日 HH:mm"));
    return copy.beforeRestore ? QStringLiteral("恢复前的记事 %1").arg(when)
                              : QStringLiteral("%1 的备份").arg(when);
}

QStringList removeLeftovers(const QString &folder)
{
    QStringList removed;
    // Another folder may be anyone's: only the program's own one is looked into.
    if (QFileInfo(folder).isSymLink())
        return removed;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("UserData-*.part*")},
                                                  QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &file : files) {
        // The glob is wide; only names writeCopy and SQLite make are removed, and links are
        // skipped again.
        if (file.isSymLink() || !partialName().match(file.fileName()).hasMatch())
            continue;
        if (QFile::remove(file.filePath()))
            removed << file.fileName();
        else
            qCInfo(lcNotes) << "cannot remove the unfinished copy" << file.filePath();
    }
    if (!removed.isEmpty())
        qCInfo(lcNotes) << "removed unfinished copies of the notes:" << removed;
    return removed;
}

bool makeDailyCopy(TDM &dm, const QString &folder, const QDate &today, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString path = QDir(folder).filePath(
        QStringLiteral("UserData-%1.db").arg(today.toString(QStringLiteral("yyyyMMdd"))));
    // An existing copy of the day is kept as it is, but the rotation below still runs.
    if (!QFile::exists(path) && !writeCopy(dm, path, error))
        return false;
    const QList<Copy> copies = dailyCopies(folder);
    // Newest first, so indexes from kDailyCopies on are the oldest: with 9 copies, indexes 7 and 8
    // go.
    for (qsizetype i = kDailyCopies; i < copies.size(); ++i)
        QFile::remove(copies[i].path);
    return true;
}

bool restore(TDM &dm, const QString &copyPath, const QString &folder, const QDateTime &now,
             QString *asidePath, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QString aside =
        QDir(folder).filePath(QStringLiteral("UserData-before-restore-%1.db")
                                  .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // A taken name gets "-2", "-3" and so on appended after the time.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = QDir(folder).filePath(QStringLiteral("UserData-before-restore-%1-%2.db")
                                          .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                                          .arg(n));
    // The aside copy must exist before anything is replaced; on failure the notes are untouched.
    if (!writeCopy(dm, aside, error))
        return false;
    // On this failure asidePath stays unset, though the aside copy remains in the folder.
    if (!dm.restoreFrom(copyPath, error))
        return false;
    *asidePath = aside;
    return true;
}

} // namespace tevuna::backup
