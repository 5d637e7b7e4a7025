#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tevuna {

class TDM;

// Daily copies of the notes database in Data/backup/ (UserData-YYYYMMDD.db, the newest
// kDailyCopies kept) and the restore of one of them.
namespace backup {

inline constexpr int kDailyCopies = 7;

// Data/backup of the application folder.
QString folder();

struct Copy {
    QString path;
    QDate date;
};
// The daily copies in the folder, newest first.
QList<Copy> dailyCopies(const QString &folder);

// Makes the copy of the day unless there is one, then removes the oldest daily copies beyond
// kDailyCopies. The copy is written under a temporary name and renamed when complete, so a
// crash never leaves a broken copy under a good name. False, with the reason, on failure.
bool makeDailyCopy(TDM &dm, const QString &folder, const QDate &today, QString *error);

// Keeps the notes as they are now aside in the folder (UserData-before-restore-<time>.db,
// never removed by the rotation), then replaces them by the copy's. False, with the reason,
// when either step fails: the notes are then as they were.
bool restore(TDM &dm, const QString &copyPath, const QString &folder, const QDateTime &now,
             QString *asidePath, QString *error);

} // namespace backup
} // namespace tevuna
