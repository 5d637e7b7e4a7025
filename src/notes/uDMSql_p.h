#pragma once

// The small SQLite helpers the notes database's files share.
#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <memory>

namespace tevuna::sqlitehelp {

struct StatementDeleter {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

inline QString lastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

inline bool exec(sqlite3 *db, const char *sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

inline Statement prepare(sqlite3 *db, const char *sql, QString *error)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        if (error)
            *error = lastError(db);
        return {};
    }
    return Statement(raw);
}

// A read on the connection, which may not be open.
inline Statement prepareOpen(sqlite3 *db, const char *sql, QString *error)
{
    if (!db) {
        if (error)
            *error = QStringLiteral("database not open");
        return {};
    }
    return prepare(db, sql, error);
}

// A document column of the current row; a null or zero-length blob is an empty document.
inline QByteArray columnBlob(sqlite3_stmt *s, int column)
{
    const void *blob = sqlite3_column_blob(s, column);
    const int size = sqlite3_column_bytes(s, column);
    return blob && size > 0 ? QByteArray(static_cast<const char *>(blob), size) : QByteArray();
}

inline void bindKey(sqlite3_stmt *s, int index, const QString &key)
{
    const QByteArray utf8 = key.toUtf8();
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

inline void bindDocument(sqlite3_stmt *s, int index, const QByteArray &document)
{
    // A zero-length blob, not NULL: an emptied memo keeps its row with an empty document.
    sqlite3_bind_blob(s, index, document.constData(), int(document.size()), SQLITE_TRANSIENT);
}

// Whether the database has the table: one of an earlier version has no yearly days.
inline bool hasTable(sqlite3 *db, const char *name)
{
    Statement s =
        prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", nullptr);
    if (!s)
        return false;
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    return sqlite3_step(s.get()) == SQLITE_ROW;
}

inline bool hasColumn(sqlite3 *db, const char *table, const char *column)
{
    Statement s = prepare(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2", nullptr);
    if (!s)
        return false;
    sqlite3_bind_text(s.get(), 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(s.get(), 2, column, -1, SQLITE_STATIC);
    return sqlite3_step(s.get()) == SQLITE_ROW;
}

inline bool stepDone(sqlite3 *db, sqlite3_stmt *s, QString *error)
{
    if (sqlite3_step(s) == SQLITE_DONE)
        return true;
    if (error)
        *error = lastError(db);
    return false;
}

inline QString columnText(sqlite3_stmt *s, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(s, column)) : QString();
}

} // namespace tevuna::sqlitehelp
