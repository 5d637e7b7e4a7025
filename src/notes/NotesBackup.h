#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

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
    // The day of a daily copy; the day a copy kept before a restore was put aside.
    QDate date;
    // When the copy was written.
    QDateTime made;
    // Kept aside before a restore (UserData-before-restore-….db) rather than a daily copy.
    bool beforeRestore = false;
};
// The daily copies in the folder, newest first.
QList<Copy> dailyCopies(const QString &folder);
// Every copy in the folder a restore can go back to: the daily copies and those kept aside
// before a restore, the most recently written first.
QList<Copy> allCopies(const QString &folder);

// What a set of notes holds, for the user to tell copies apart.
struct Contents {
    // The dates (YYYYMMDD) whose memo holds text or a picture.
    QSet<QString> keys;
    // The latest of them; null without any.
    QDate newest;
};
// What the notes database file at path holds; false (with the reason) when it cannot be read.
bool contentsOfCopy(const QString &path, Contents *contents, QString *error);
// What the open notes hold; false (with the reason) on a database error.
bool contentsOfNotes(TDM &dm, Contents *contents, QString *error);

// "2026年12月13日 09:05 的备份" or "恢复前的记事 2026年12月13日 10:20".
QString copyName(const Copy &copy);

// Removes the unfinished copies a killed backup or restore left in the folder (the
// UserData-….db.part files it writes before renaming, and SQLite's journals of them), never
// following a link; the names of those removed. Only for the process that holds the data
// folder's lock: while another one holds it, its copy may be under way.
QStringList removeLeftovers(const QString &folder);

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
