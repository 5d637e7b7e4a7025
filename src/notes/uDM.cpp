/*
 * Keeps one SQLite connection to the notes file: memos stored as blobs under text date keys in
 * UserCon, plus the YearlyDay and ReminderShown tables. OpenDatabase opens an existing file
 * read-write, checks that it is a notes database before anything is written, turns on WAL with
 * full sync and adds the yearly tables if they are missing; OpenForReading opens read-only for a
 * reading thread whose busy handler watches a stop flag. Every memo save runs in one IMMEDIATE
 * transaction and then bumps a write counter and logs the key, so that changeMark and
 * keysSavedSince let a reader fetch only the keys saved since its mark. backupTo and restoreFrom
 * copy whole databases with the backup API.
 */
#include "notes/uDM.h"

#include "base/AppFolder.h"
#include "base/DateText.h"
#include "base/Log.h"
#include "notes/uDMSql_p.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace tevuna {

using namespace sqlitehelp;

namespace {

// How long a statement waits for another process that holds the file. Every save runs on the
// window's thread: a memo that cannot be written this quickly stays pending and is retried.
constexpr int kBusyTimeoutMs = 50;
// Opening happens once, before any window is shown: it may wait longer for another program.
constexpr int kOpenBusyTimeoutMs = 3000;
// A reading connection has a thread of its own: it waits as long as an opening, in naps short
// enough that a stop is seen at once.
constexpr int kReadingBusyTimeoutMs = 3000;
// waitForLock gives up after 3000 / 10 = 300 naps.
constexpr int kReadingNapMs = 10;

// A key may have several rows; loads, reads and saves all go by the first one by rowid.
constexpr const char *kSchema = "CREATE TABLE UserCon(conIndex TEXT NOT NULL, data BLOB);"
                                "CREATE INDEX UserConIndex ON UserCon(conIndex);";
// Added by a later version beside the memo table, which stays as it was.
constexpr const char *kYearlySchema =
    "CREATE TABLE IF NOT EXISTS YearlyDay(id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
    " lunar INTEGER NOT NULL, month INTEGER NOT NULL, day INTEGER NOT NULL,"
    " leap INTEGER NOT NULL DEFAULT 0, firstYear INTEGER NOT NULL DEFAULT 0,"
    " remindDays INTEGER NOT NULL DEFAULT -1, remindMinutes INTEGER NOT NULL DEFAULT 540,"
    " uid TEXT, skip INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS ReminderShown(yearlyDay INTEGER NOT NULL,"
    " occurrence TEXT NOT NULL, PRIMARY KEY(yearlyDay, occurrence));";
constexpr const char *kSelectFirst =
    "SELECT rowid, data FROM UserCon WHERE conIndex = ?1 ORDER BY rowid LIMIT 1";
// Rows of one key come together, oldest first, which the readers rely on to keep only the first.
constexpr const char *kSelectBetween = "SELECT conIndex, data FROM UserCon WHERE conIndex BETWEEN "
                                       "?1 AND ?2 ORDER BY conIndex, rowid";
constexpr const char *kUpdate = "UPDATE UserCon SET data = ?1 WHERE rowid = ?2";
constexpr const char *kInsert = "INSERT INTO UserCon(conIndex, data) VALUES(?1, ?2)";

} // namespace

QString TDM::databasePath()
{
    return appfolder::path(QStringLiteral("Data/UserData.db"));
}

bool TDM::CreateDatabase(const QString &path, QString *error)
{
    // The file is refused if it already exists, so a create can never overwrite notes.
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("file exists");
        return false;
    }
    sqlite3 *db = nullptr;
    const QByteArray file = path.toUtf8();
    // EXCLUSIVE is not an sqlite flag; the existence check above keeps an old file safe.
    int rc =
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Each step runs only if the one before succeeded; an exec failure has already filled in the
    // error.
    bool ok = rc == SQLITE_OK && exec(db, "PRAGMA journal_mode=WAL", error) &&
              exec(db, kSchema, error) && exec(db, kYearlySchema, error);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(sqlite3_errstr(rc));
    // The connection is closed on every path, including a failed open that still gave a handle.
    sqlite3_close(db);
    return ok;
}

// Nothing is opened here; OpenDatabase or OpenForReading must come before any read or write.
TDM::TDM(QString path) : m_path(std::move(path)) {}

TDM::~TDM()
{
    close();
}

void TDM::close()
{
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

QString TDM::openFailureMessage()
{
    return QStringLiteral("配置文件加载失败，请重试！");
}

bool TDM::OpenDatabase(QString *message)
{
    close();
    // Logs SQLite's own message when there is a handle, then closes, so a failed open never leaves
    // a half-open connection.
    const auto fail = [this, message]() {
        qCInfo(lcNotes) << "cannot open" << m_path
                        << (m_db ? sqlite3_errmsg(m_db) : "no such file");
        close();
        if (message)
            *message = openFailureMessage();
        return false;
    };
    // Never create: a missing file is a failure, not an invitation to start over.
    if (!QFileInfo(m_path).isFile())
        return fail();
    const QByteArray file = m_path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail();
    sqlite3_busy_timeout(m_db, kOpenBusyTimeoutMs);
    // Read the schema before anything may write, so a damaged or foreign file is refused
    // while it is still exactly as it was.
    if (!prepare(m_db, "SELECT conIndex, data FROM UserCon LIMIT 0", nullptr))
        return fail();
    // A saved memo must survive a crash or a power cut.
    if (!exec(m_db, "PRAGMA journal_mode=WAL", nullptr) ||
        !exec(m_db, "PRAGMA synchronous=FULL", nullptr))
        return fail();
    // A read-only file still opens for its memos; its yearly days then stay unwritable.
    QString reason;
    if (!addYearlyTables(&reason))
        qCInfo(lcNotes) << "cannot add the yearly days to" << m_path << reason;
    addMissingSyncTriggers();
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return true;
}

// Returns false when the count cannot be read; the caller then only logs it, since a read-only
// file still opens.
bool TDM::addYearlyTables(QString *error)
{
    // Only a database without them is written to: an ordinary open writes nothing.
    Statement s = prepare(m_db,
                          "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                          "('YearlyDay', 'ReminderShown')",
                          error);
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW)
        return false;
    // Both tables present: at most the skip column is added. Any other count (0 or 1) runs the
    // schema, whose IF NOT EXISTS creates only the missing ones.
    if (sqlite3_column_int(s.get(), 0) == 2) {
        // The count statement is released before the schema is changed.
        s.reset();
        // The skip rule came later: added once, with the rule every older row meant. Older
        // versions name their columns, so they still read and write the file.
        if (hasColumn(m_db, "YearlyDay", "skip"))
            return true;
        return exec(m_db, "ALTER TABLE YearlyDay ADD COLUMN skip INTEGER NOT NULL DEFAULT 0",
                    error);
    }
    s.reset();
    return exec(m_db, kYearlySchema, error);
}

// The busy handler of a reading connection: returning 0 stops the waiting and the statement fails
// as busy; returning 1 makes SQLite try again after the nap.
int TDM::waitForLock(void *self, int tries)
{
    const auto *dm = static_cast<const TDM *>(self);
    // Either a stop request or 300 tries (3000 ms in 10 ms naps) ends the wait.
    if ((dm->m_stop && dm->m_stop->load()) || tries * kReadingNapMs >= kReadingBusyTimeoutMs)
        return 0;
    sqlite3_sleep(kReadingNapMs);
    return 1;
}

void TDM::waitAsOnItsOwnThread(const std::atomic<bool> *stop)
{
    m_stop = stop;
    // Installing a busy handler replaces the busy timeout set while opening, so from then on the
    // stop flag is watched.
    if (m_db)
        sqlite3_busy_handler(m_db, waitForLock, this);
}

bool TDM::OpenForReading(const std::atomic<bool> *stop, QString *error)
{
    close();
    m_stop = stop;
    const auto fail = [this, error](const QString &reason) {
        if (error)
            *error = reason;
        close();
        return false;
    };
    if (!QFileInfo(m_path).isFile())
        return fail(QStringLiteral("no such file"));
    const QByteArray file = m_path.toUtf8();
    // Read-only and never created: a missing file fails at the isFile check above.
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail(m_db ? lastError(m_db) : QStringLiteral("out of memory"));
    sqlite3_busy_handler(m_db, waitForLock, this);
    QString reason;
    // Refuses a file with no UserCon table of these columns, just as OpenDatabase does.
    if (!prepare(m_db, "SELECT conIndex, data FROM UserCon LIMIT 0", &reason))
        return fail(reason);
    return true;
}

bool TDM::loadMemoData(const QString &dateKey, QByteArray *document, QString *error)
{
    document->clear();
    Statement s = prepareOpen(m_db, kSelectFirst, error);
    if (!s)
        return false;
    bindKey(s.get(), 1, dateKey);
    const int rc = sqlite3_step(s.get());
    // No row is not an error: the document stays empty, meaning no memo for that key.
    if (rc == SQLITE_DONE)
        return true;
    if (rc != SQLITE_ROW) {
        if (error)
            *error = lastError(m_db);
        return false;
    }
    *document = columnBlob(s.get(), 1);
    return true;
}

namespace {

// The documents of the first rows of every key from firstKey to lastKey, by one statement.
bool readBetween(sqlite3 *db, const QString &firstKey, const QString &lastKey,
                 QMap<QString, QByteArray> *documents, QString *error)
{
    // Cleared first, and again on failure, so a failed read never leaves part of the rows behind.
    documents->clear();
    Statement s = prepareOpen(db, kSelectBetween, error);
    if (!s)
        return false;
    bindKey(s.get(), 1, firstKey);
    bindKey(s.get(), 2, lastKey);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0));
        const QString key = QString::fromUtf8(text, sqlite3_column_bytes(s.get(), 0));
        // Only the first row of a key counts, as for a load.
        if (documents->contains(key))
            continue;
        documents->insert(key, columnBlob(s.get(), 1));
    }
    if (rc != SQLITE_DONE) {
        documents->clear();
        if (error)
            *error = lastError(db);
        return false;
    }
    return true;
}

// Keys are ASCII digits: the empty text and U+10FFFF bound every one.
const QString kLastKey = QStringLiteral("\U0010FFFF");

} // namespace

bool TDM::loadMemoDataBetween(const QString &firstKey, const QString &lastKey,
                              QMap<QString, QByteArray> *documents, QString *error)
{
    return readBetween(m_db, firstKey, lastKey, documents, error);
}

bool TDM::loadAllMemoData(QMap<QString, QByteArray> *documents, QString *error)
{
    return readBetween(m_db, QString(), kLastKey, documents, error);
}

bool TDM::readEveryMemo(const std::function<void(qint64 rows)> &counted,
                        const std::function<void(const QString &, const QByteArray &)> &visit,
                        QString *error)
{
    // Unlike the other reads, a missing connection is reported instead of being passed to SQLite.
    if (!m_db) {
        if (error)
            *error = QStringLiteral("database not open");
        return false;
    }
    const auto read = [&] {
        Statement count = prepare(m_db, "SELECT count(*) FROM UserCon", error);
        if (!count)
            return false;
        if (sqlite3_step(count.get()) != SQLITE_ROW) {
            if (error)
                *error = lastError(m_db);
            return false;
        }
        // The count is of rows, duplicates included, so it can be larger than the number of
        // visits.
        counted(sqlite3_column_int64(count.get(), 0));
        count.reset();
        Statement s = prepare(m_db, kSelectBetween, error);
        if (!s)
            return false;
        bindKey(s.get(), 1, QString());
        bindKey(s.get(), 2, kLastKey);
        QByteArray previous;
        bool first = true;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            // The stop flag is checked before every row, so a stop ends a long read after at most
            // one more row.
            if (m_stop && m_stop->load(std::memory_order_relaxed)) {
                if (error)
                    *error = QStringLiteral("stopped");
                return false;
            }
            const QByteArrayView key(
                reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)),
                sqlite3_column_bytes(s.get(), 0));
            // Only the first row of a key counts, as for a load.
            if (!first && key == previous)
                continue;
            first = false;
            // Copied, since the text SQLite returned is only valid until the next step.
            previous = key.toByteArray();
            visit(QString::fromUtf8(key), columnBlob(s.get(), 1));
        }
        if (rc != SQLITE_DONE) {
            if (error)
                *error = lastError(m_db);
            return false;
        }
        return true;
    };
    // One read transaction: the count and the rows are of one state of the notes.
    if (!exec(m_db, "BEGIN", error))
        return false;
    const bool ok = read();
    // COMMIT is sent only while the transaction is still open; nothing was written, so its result
    // does not matter.
    if (!sqlite3_get_autocommit(m_db))
        exec(m_db, "COMMIT", nullptr);
    return ok;
}

TDM::ChangeMark TDM::changeMark() const
{
    ChangeMark mark;
    // Counts this connection's own saves; data_version tells of everyone else's.
    mark.writes = m_writes;
    if (m_db) {
        // data_version moves only for commits of other connections.
        Statement s = prepare(m_db, "PRAGMA data_version", nullptr);
        if (s && sqlite3_step(s.get()) == SQLITE_ROW)
            mark.others = quint64(sqlite3_column_int64(s.get(), 0));
    }
    return mark;
}

bool TDM::keysSavedSince(const ChangeMark &mark, QStringList *keys) const
{
    const ChangeMark now = changeMark();
    // False, so the reader must read everything, when another connection committed, when the mark
    // is older than the log or when it is newer than this connection's count.
    if (now.others != mark.others || mark.writes < m_logStart || mark.writes > now.writes)
        return false;
    *keys = m_savedKeys.mid(qsizetype(mark.writes - m_logStart));
    return true;
}

namespace {

// Lets unique_ptr close a connection on every return path.
struct ConnectionCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

Connection openFile(const QString &path, int flags, QString *error)
{
    sqlite3 *raw = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &raw, flags, nullptr);
    // Held before the check, so even the handle of a failed open is closed when db goes out of
    // scope.
    Connection db(raw);
    if (rc != SQLITE_OK) {
        if (error)
            *error = raw ? lastError(raw) : QString::fromUtf8(sqlite3_errstr(rc));
        return {};
    }
    return db;
}

// Copies every page of one database into another; false with the reason.
bool copyDatabase(sqlite3 *from, sqlite3 *to, QString *error)
{
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        if (error)
            *error = lastError(to);
        return false;
    }
    // -1 copies every page in one step; the destination's contents are replaced completely.
    const int rc = sqlite3_backup_step(backup, -1);
    // Always finished, so the backup object is released whatever the step returned.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

} // namespace

bool TDM::backupTo(const QString &path, QString *error)
{
    if (!m_db) {
        if (error)
            *error = QStringLiteral("database not open");
        return false;
    }
    // An existing file at the path is overwritten by the copied pages.
    Connection copy = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (!copy || !copyDatabase(m_db, copy.get(), error))
        return false;
    // A copy is one file that can be read anywhere, even from a read-only medium.
    return exec(copy.get(), "PRAGMA journal_mode=DELETE", error);
}

bool TDM::restoreFrom(const QString &path, QString *error)
{
    if (!m_db) {
        if (error)
            *error = QStringLiteral("database not open");
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("找不到备份文件");
        return false;
    }
    // The copy is only read; the open notes are written only once the copy has passed the check
    // below.
    Connection copy = openFile(path, SQLITE_OPEN_READONLY, error);
    if (!copy)
        return false;
    // Only a notes database may take the place of the notes.
    if (!prepare(copy.get(), "SELECT conIndex, data FROM UserCon LIMIT 0", error))
        return false;
    if (!copyDatabase(copy.get(), m_db, error))
        return false;
    // Every memo may have changed: no reader may go by the log of saves across this.
    ++m_writes;
    m_savedKeys.clear();
    m_logStart = m_writes;
    // backupTo leaves copies in DELETE mode, so WAL is asked for again; the result is not checked.
    exec(m_db, "PRAGMA journal_mode=WAL", nullptr);
    // A copy made by an earlier version has no yearly days: it has none to restore.
    addYearlyTables(nullptr);
    return true;
}

// Reads every memo of a backup file without touching the open notes.
bool TDM::readCopy(const QString &path, QMap<QString, QByteArray> *documents, QString *error)
{
    documents->clear();
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("找不到备份文件");
        return false;
    }
    Connection copy = openFile(path, SQLITE_OPEN_READONLY, error);
    return copy && readBetween(copy.get(), QString(), kLastKey, documents, error);
}

bool TDM::saveMemoData(const QString &dateKey, const QByteArray &document, QString *error)
{
    SaveOutcome outcome = save(dateKey, document, false, std::nullopt);
    if (error)
        *error = outcome.error;
    // Busy, ReadOnly and Conflict all count as failure here; only a stored memo is true.
    return outcome.result == SaveResult::Saved;
}

TDM::SaveOutcome TDM::saveMemoDataIf(const QString &dateKey, const QByteArray &document,
                                     const std::optional<QByteArray> &expected)
{
    // Conditional save: it stores only if the memo still holds expected, where nullopt means no
    // memo (or an empty one).
    return save(dateKey, document, true, expected);
}

TDM::SaveOutcome TDM::save(const QString &dateKey, const QByteArray &document, bool checked,
                           const std::optional<QByteArray> &expected, const SyncState *synced)
{
    SaveOutcome out;
    if (!m_db) {
        out.error = QStringLiteral("database not open");
        return out;
    }
    const auto fail = [this, &out](int rc) {
        // Extended codes are masked to their primary code, e.g. 517 (a busy snapshot) & 0xff gives
        // 5, busy.
        const int primary = rc & 0xff;
        // Busy and locked mean try again later; read-only, permission and cannot-open mean the
        // file takes no writes; anything else is a plain failure.
        out.result =
            primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? SaveResult::Busy
            : primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN
                ? SaveResult::ReadOnly
                : SaveResult::Failed;
        out.error = lastError(m_db);
        // Rolls back only if a transaction is still open, so a failed BEGIN sends no ROLLBACK.
        if (!sqlite3_get_autocommit(m_db))
            exec(m_db, "ROLLBACK", nullptr);
        return out;
    };
    // IMMEDIATE takes the write lock at once, so the row read next cannot change before it is
    // written; the wait is the 50 ms busy timeout.
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    Statement find = prepare(m_db, kSelectFirst, nullptr);
    if (!find)
        return fail(sqlite3_errcode(m_db));
    bindKey(find.get(), 1, dateKey);
    rc = sqlite3_step(find.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return fail(rc);
    if (checked) {
        QByteArray stored;
        if (rc == SQLITE_ROW)
            stored = columnBlob(find.get(), 1);
        // Example: expected "a" and stored "b" give Conflict with "b"; no expected value with a
        // non-empty stored memo is also a conflict.
        if (expected ? stored != *expected : !stored.isEmpty()) {
            // The read statement is released before the rollback.
            find.reset();
            exec(m_db, "ROLLBACK", nullptr);
            out.result = SaveResult::Conflict;
            out.stored = stored;
            return out;
        }
    }
    Statement write;
    // The first row of the key is updated; later duplicates stay as they are. Without one a row is
    // inserted.
    if (rc == SQLITE_ROW) {
        const sqlite3_int64 rowid = sqlite3_column_int64(find.get(), 0);
        write = prepare(m_db, kUpdate, nullptr);
        if (!write)
            return fail(sqlite3_errcode(m_db));
        bindDocument(write.get(), 1, document);
        sqlite3_bind_int64(write.get(), 2, rowid);
    } else {
        write = prepare(m_db, kInsert, nullptr);
        if (!write)
            return fail(sqlite3_errcode(m_db));
        bindKey(write.get(), 1, dateKey);
        bindDocument(write.get(), 2, document);
    }
    // The read is finished before the write runs.
    find.reset();
    rc = sqlite3_step(write.get());
    if (rc != SQLITE_DONE)
        return fail(rc);
    write.reset();
    if (synced && !writeSyncedState(dateKey, *synced))
        return fail(sqlite3_errcode(m_db));
    rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc);
    // The counter moves only after a commit, so a failed save is never logged.
    ++m_writes;
    // The log only spares readers a full read; kept short, an old mark just reads everything.
    constexpr qsizetype kMaxLoggedSaves = 4096;
    // The log holds at most 4096 keys. When full it is emptied, and the log start set so the next
    // key at index 0 belongs to save m_writes; marks from before then fall below the log start and
    // read everything.
    if (m_savedKeys.size() >= kMaxLoggedSaves) {
        m_savedKeys.clear();
        m_logStart = m_writes - 1;
    }
    m_savedKeys.append(dateKey);
    out.result = SaveResult::Saved;
    return out;
}

bool TDM::loadYearlyDays(std::vector<yearly::YearlyDay> *days, QString *error)
{
    days->clear();
    if (!m_db) {
        if (error)
            *error = QStringLiteral("database not open");
        return false;
    }
    // A file without the table has no yearly days; that is not an error.
    if (!hasTable(m_db, "YearlyDay"))
        return true;
    // A file that could not be given the skip column (read-only) still shows its days.
    const bool withSkip = hasColumn(m_db, "YearlyDay", "skip");
    Statement s =
        prepare(m_db,
                withSkip ? "SELECT id, name, lunar, month, day, leap, firstYear, "
                           "remindDays, remindMinutes, uid, skip FROM YearlyDay ORDER BY id"
                         : "SELECT id, name, lunar, month, day, leap, firstYear, "
                           "remindDays, remindMinutes, uid FROM YearlyDay ORDER BY id",
                error);
    if (!s)
        return false;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        yearly::YearlyDay day;
        day.id = sqlite3_column_int64(s.get(), 0);
        day.name = columnText(s.get(), 1);
        day.lunar = sqlite3_column_int(s.get(), 2) != 0;
        day.month = sqlite3_column_int(s.get(), 3);
        day.day = sqlite3_column_int(s.get(), 4);
        day.leap = sqlite3_column_int(s.get(), 5) != 0;
        day.firstYear = sqlite3_column_int(s.get(), 6);
        day.remindDaysBefore = sqlite3_column_int(s.get(), 7);
        day.remindMinutes = sqlite3_column_int(s.get(), 8);
        day.uid = columnText(s.get(), 9);
        if (withSkip) {
            // Only 1 and 2 are taken; 0 and any unknown number leave the day at BACKWARD.
            const int skip = sqlite3_column_int(s.get(), 10);
            if (skip == int(yearly::YearlyDay::Skip::Omit) ||
                skip == int(yearly::YearlyDay::Skip::Forward))
                day.skip = yearly::YearlyDay::Skip(skip);
        }
        // A row another program wrote wrongly is left out, never shown as a wrong day.
        if (yearly::isValid(day))
            days->push_back(std::move(day));
        else
            qCInfo(lcNotes) << "yearly day" << day.id << "is not valid";
    }
    if (rc != SQLITE_DONE) {
        days->clear();
        if (error)
            *error = lastError(m_db);
        return false;
    }
    return true;
}

bool TDM::saveYearlyDay(yearly::YearlyDay *day, QString *error)
{
    // An invalid day is refused before the database is touched.
    if (!yearly::isValid(*day)) {
        if (error)
            *error = QStringLiteral("not a valid yearly day");
        return false;
    }
    // Without the skip column (a read-only file never gets one) only the default can be kept.
    const bool withSkip = hasColumn(m_db, "YearlyDay", "skip");
    if (day->skip != yearly::YearlyDay::Skip::Backward && !withSkip) {
        if (error)
            *error = QStringLiteral("the notes file has no room for the skip rule");
        return false;
    }
    // The skip is ?11 and the id ?10 in every form, so the bindings below serve inserts and
    // updates alike; inserts have no ?10 and it is bound only for updates.
    const char *sql =
        day->id == 0
            ? (withSkip
                   ? "INSERT INTO YearlyDay(name, lunar, month, day, leap, firstYear, "
                     "remindDays, remindMinutes, uid, skip) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?11)"
                   : "INSERT INTO YearlyDay(name, lunar, month, day, leap, firstYear, "
                     "remindDays, remindMinutes, uid) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
            : (withSkip ? "UPDATE YearlyDay SET name = ?1, lunar = ?2, month = ?3, day = ?4, "
                          "leap = ?5, firstYear = ?6, remindDays = ?7, remindMinutes = ?8, "
                          "uid = ?9, skip = ?11 WHERE id = ?10"
                        : "UPDATE YearlyDay SET name = ?1, lunar = ?2, month = ?3, day = ?4, "
                          "leap = ?5, firstYear = ?6, remindDays = ?7, remindMinutes = ?8, "
                          "uid = ?9 WHERE id = ?10");
    Statement s = prepareOpen(m_db, sql, error);
    if (!s)
        return false;
    bindKey(s.get(), 1, day->name);
    sqlite3_bind_int(s.get(), 2, day->lunar ? 1 : 0);
    sqlite3_bind_int(s.get(), 3, day->month);
    sqlite3_bind_int(s.get(), 4, day->day);
    sqlite3_bind_int(s.get(), 5, day->leap ? 1 : 0);
    sqlite3_bind_int(s.get(), 6, day->firstYear);
    sqlite3_bind_int(s.get(), 7, day->remindDaysBefore);
    sqlite3_bind_int(s.get(), 8, day->remindMinutes);
    // An empty uid is stored as NULL.
    if (day->uid.isEmpty())
        sqlite3_bind_null(s.get(), 9);
    else
        bindKey(s.get(), 9, day->uid);
    if (day->id != 0)
        sqlite3_bind_int64(s.get(), 10, day->id);
    if (withSkip)
        sqlite3_bind_int(s.get(), 11, int(day->skip));
    if (!stepDone(m_db, s.get(), error))
        return false;
    if (day->id == 0) {
        // A new day learns its row id here, so it updates rather than inserts when saved again.
        day->id = sqlite3_last_insert_rowid(m_db);
    } else if (sqlite3_changes(m_db) == 0) {
        if (error)
            *error = QStringLiteral("no such yearly day");
        return false;
    }
    return true;
}

// The reminder marks and the day go in one transaction; an id with no row still succeeds.
bool TDM::deleteYearlyDay(qint64 id, QString *error)
{
    if (!m_db) {
        if (error)
            *error = QStringLiteral("database not open");
        return false;
    }
    if (!exec(m_db, "BEGIN IMMEDIATE", error))
        return false;
    bool ok = true;
    for (const char *sql : {"DELETE FROM ReminderShown WHERE yearlyDay = ?1",
                            "DELETE FROM YearlyDay WHERE id = ?1"}) {
        Statement s = prepare(m_db, sql, error);
        ok = s != nullptr;
        if (ok) {
            sqlite3_bind_int64(s.get(), 1, id);
            ok = stepDone(m_db, s.get(), error);
        }
        if (!ok)
            break;
    }
    if (ok && exec(m_db, "COMMIT", error))
        return true;
    // Reached on any failure, including a failed COMMIT, so a half delete never stays.
    exec(m_db, "ROLLBACK", nullptr);
    return false;
}

bool TDM::reminderShown(qint64 id, const QDate &occurrence, bool *shown, QString *error)
{
    *shown = false;
    // A file without the table has never shown a reminder.
    if (m_db && !hasTable(m_db, "ReminderShown"))
        return true;
    Statement s = prepareOpen(
        m_db, "SELECT 1 FROM ReminderShown WHERE yearlyDay = ?1 AND occurrence = ?2", error);
    if (!s)
        return false;
    sqlite3_bind_int64(s.get(), 1, id);
    bindKey(s.get(), 2, dateKey(occurrence));
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        *shown = true;
        return true;
    }
    if (rc == SQLITE_DONE)
        return true;
    if (error)
        *error = lastError(m_db);
    return false;
}

bool TDM::markReminderShown(qint64 id, const QDate &occurrence, QString *error)
{
    // The primary key makes a second mark of the same occurrence a no-op instead of an error.
    Statement s = prepareOpen(
        m_db, "INSERT OR IGNORE INTO ReminderShown(yearlyDay, occurrence) VALUES(?1, ?2)", error);
    if (!s)
        return false;
    sqlite3_bind_int64(s.get(), 1, id);
    bindKey(s.get(), 2, dateKey(occurrence));
    return stepDone(m_db, s.get(), error);
}

bool TDM::lastReminderShown(qint64 id, QDate *occurrence, QString *error)
{
    *occurrence = QDate();
    if (m_db && !hasTable(m_db, "ReminderShown"))
        return true;
    Statement s =
        prepareOpen(m_db, "SELECT max(occurrence) FROM ReminderShown WHERE yearlyDay = ?1", error);
    if (!s)
        return false;
    sqlite3_bind_int64(s.get(), 1, id);
    // Without a row, stepDone reports SQLite's error.
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return stepDone(m_db, s.get(), error);
    *occurrence = QDate::fromString(columnText(s.get(), 0), QStringLiteral("yyyyMMdd"));
    return true;
}

} // namespace tevuna
