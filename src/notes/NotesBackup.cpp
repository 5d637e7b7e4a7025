#include "notes/NotesBackup.h"

#include "base/AppFolder.h"
#include "notes/uDM.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tevuna::backup {

namespace {

const QRegularExpression &dailyName()
{
    static const QRegularExpression pattern(QStringLiteral("^UserData-(\\d{8})\\.db$"));
    return pattern;
}

// Writes the copy completely before it takes its name.
bool writeCopy(TDM &dm, const QString &path, QString *error)
{
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    if (!dm.backupTo(partial, error)) {
        QFile::remove(partial);
        return false;
    }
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
    const QStringList names = QDir(folder).entryList({QStringLiteral("UserData-*.db")}, QDir::Files,
                                                     QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = dailyName().match(name);
        const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        if (m.hasMatch() && date.isValid())
            copies.append({QDir(folder).filePath(name), date});
    }
    return copies;
}

bool makeDailyCopy(TDM &dm, const QString &folder, const QDate &today, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString path = QDir(folder).filePath(
        QStringLiteral("UserData-%1.db").arg(today.toString(QStringLiteral("yyyyMMdd"))));
    if (!QFile::exists(path) && !writeCopy(dm, path, error))
        return false;
    const QList<Copy> copies = dailyCopies(folder);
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
    for (int n = 2; QFile::exists(aside); ++n)
        aside = QDir(folder).filePath(QStringLiteral("UserData-before-restore-%1-%2.db")
                                          .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                                          .arg(n));
    if (!writeCopy(dm, aside, error))
        return false;
    if (!dm.restoreFrom(copyPath, error))
        return false;
    *asidePath = aside;
    return true;
}

} // namespace tevuna::backup
