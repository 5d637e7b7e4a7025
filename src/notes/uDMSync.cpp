/*
 * Stores what a calendar sync needs inside the notes database: named settings, an outbox of
 * changed keys, the server's href and etag last known for each key, and events from the server
 * that are not memos. Triggers on UserCon, YearlyDay and ReminderShown fill the outbox in the same
 * transaction as each change. Entries are keyed by conIndex, or by "yearly:" plus the day's id,
 * and carry a counter that each further change raises. An update of a memo queues both its old and
 * new conIndex, so moving a memo to another day queues both days. A round reads the outbox, clears
 * each entry only if its counter is unchanged, and records the new states and token in one
 * transaction; readers give empty results when a table is absent, while writers create the tables
 * first.
 */
#include "notes/uDM.h"

#include "base/Log.h"
#include "notes/uDMSql_p.h"

namespace tevuna {

using namespace sqlitehelp;

namespace {

// Every table uses IF NOT EXISTS, so the schema can run before any write without touching data
// already there; setSyncSetting, saveOtherEvent and setSyncTracking rely on that.
constexpr const char *kSyncSchema =
    "CREATE TABLE IF NOT EXISTS SyncSetting(name TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE IF NOT EXISTS SyncOutbox(key TEXT PRIMARY KEY, change INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS SyncState(key TEXT PRIMARY KEY, href TEXT NOT NULL, etag TEXT);"
    "CREATE TABLE IF NOT EXISTS OtherEvent(href TEXT PRIMARY KEY, etag BLOB, data BLOB);";

// In the file itself, so that a change by any program, an earlier version of this one
// included, is queued in the transaction that makes it.
constexpr const char *kSyncTriggers =
    "CREATE TRIGGER IF NOT EXISTS SyncMemoInserted AFTER INSERT ON UserCon BEGIN"
    " INSERT INTO SyncOutbox(key, change) VALUES(NEW.conIndex, 1)"
    "  ON CONFLICT(key) DO UPDATE SET change = change + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS SyncMemoUpdated AFTER UPDATE ON UserCon BEGIN"
    " INSERT INTO SyncOutbox(key, change) VALUES(OLD.conIndex, 1)"
    "  ON CONFLICT(key) DO UPDATE SET change = change + 1;"
    " INSERT INTO SyncOutbox(key, change) VALUES(NEW.conIndex, 1)"
    "  ON CONFLICT(key) DO UPDATE SET change = change + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS SyncMemoDeleted AFTER DELETE ON UserCon BEGIN"
    " INSERT INTO SyncOutbox(key, change) VALUES(OLD.conIndex, 1)"
    "  ON CONFLICT(key) DO UPDATE SET change = change + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS SyncYearlyInserted AFTER INSERT ON YearlyDay BEGIN"
    " INSERT INTO SyncOutbox(key, change) VALUES('yearly:' || NEW.id, 1)"
    "  ON CONFLICT(key) DO UPDATE SET change = change + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS SyncYearlyUpdated AFTER UPDATE ON YearlyDay BEGIN"
    " INSERT INTO SyncOutbox(key, change) VALUES('yearly:' || NEW.id, 1)"
    "  ON CONFLICT(key) DO UPDATE SET change = change + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS SyncYearlyDeleted AFTER DELETE ON YearlyDay BEGIN"
    " INSERT INTO SyncOutbox(key, change) VALUES('yearly:' || OLD.id, 1)"
    "  ON CONFLICT(key) DO UPDATE SET change = change + 1; END;"
    // A reminder seen here is seen: the day goes up with it, so no other place shows it again.
    "CREATE TRIGGER IF NOT EXISTS SyncReminderShown AFTER INSERT ON ReminderShown BEGIN"
    " INSERT INTO SyncOutbox(key, change) VALUES('yearly:' || NEW.yearlyDay, 1)"
    "  ON CONFLICT(key) DO UPDATE SET change = change + 1; END;";

// Queues every existing memo and yearly day when tracking is turned on, so the first round uploads
// all of them; keys already queued get their counter raised instead. The WHERE true lets SQLite
// parse an upsert after INSERT ... SELECT, where ON CONFLICT would otherwise be read as part of
// the join.
constexpr const char *kQueueEverything =
    "INSERT INTO SyncOutbox(key, change) SELECT DISTINCT conIndex, 1 FROM UserCon WHERE true"
    " ON CONFLICT(key) DO UPDATE SET change = change + 1;"
    "INSERT INTO SyncOutbox(key, change) SELECT 'yearly:' || id, 1 FROM YearlyDay WHERE true"
    " ON CONFLICT(key) DO UPDATE SET change = change + 1;";

// Removes the triggers and empties the outbox, the known states and the others' events, but leaves
// SyncSetting, so a later setSyncTracking(true) starts from a full queue with the stored settings
// kept.
constexpr const char *kDropTriggers =
    "DROP TRIGGER IF EXISTS SyncMemoInserted; DROP TRIGGER IF EXISTS SyncMemoUpdated;"
    "DROP TRIGGER IF EXISTS SyncMemoDeleted; DROP TRIGGER IF EXISTS SyncYearlyInserted;"
    "DROP TRIGGER IF EXISTS SyncYearlyUpdated; DROP TRIGGER IF EXISTS SyncYearlyDeleted;"
    "DROP TRIGGER IF EXISTS SyncReminderShown;"
    "DELETE FROM SyncOutbox; DELETE FROM SyncState; DELETE FROM OtherEvent;";

// Always false, so a method can end with return notOpen(error); the message is set only when the
// caller asked for one.
bool notOpen(QString *error)
{
    if (error)
        *error = QStringLiteral("database not open");
    return false;
}

// Runs the statements as one transaction.
bool inTransaction(sqlite3 *db, const char *sql, QString *error)
{
    // BEGIN IMMEDIATE takes the write lock at the start, so no other connection writes between the
    // statements. The rollback passes no error pointer, so the message kept is the one from the
    // failed statement.
    if (!exec(db, "BEGIN IMMEDIATE", error))
        return false;
    if (!exec(db, sql, error)) {
        exec(db, "ROLLBACK", nullptr);
        return false;
    }
    return exec(db, "COMMIT", error);
}

bool putState(sqlite3 *db, const TDM::SyncState &state, QString *error)
{
    // Replaces the whole row for the key, so a state written twice keeps only the last href and
    // etag. The etag is bound with SQLITE_TRANSIENT, so SQLite copies it and the QByteArray need
    // not outlive the statement.
    Statement s =
        prepare(db, "INSERT OR REPLACE INTO SyncState(key, href, etag) VALUES(?1, ?2, ?3)", error);
    if (!s)
        return false;
    bindKey(s.get(), 1, state.key);
    bindKey(s.get(), 2, state.href);
    sqlite3_bind_blob(s.get(), 3, state.etag.constData(), int(state.etag.size()), SQLITE_TRANSIENT);
    return stepDone(db, s.get(), error);
}

bool dropState(sqlite3 *db, const QString &key, QString *error)
{
    // A key with no row is no error: the delete simply changes nothing.
    Statement s = prepare(db, "DELETE FROM SyncState WHERE key = ?1", error);
    if (!s)
        return false;
    bindKey(s.get(), 1, key);
    return stepDone(db, s.get(), error);
}

} // namespace

// Tracking counts as on when the SyncMemoInserted trigger exists in the file, since the triggers
// are what does the tracking; when the query cannot be prepared, *on stays false and the result is
// false.
bool TDM::syncTracking(bool *on, QString *error)
{
    *on = false;
    Statement s = prepareOpen(
        m_db, "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'SyncMemoInserted'",
        error);
    if (!s)
        return false;
    *on = sqlite3_step(s.get()) == SQLITE_ROW;
    return true;
}

bool TDM::setSyncTracking(bool on, QString *error)
{
    if (!m_db)
        return notOpen(error);
    // The yearly days' table may be missing from a read-only file of an earlier version.
    if (!hasTable(m_db, "YearlyDay") && !addYearlyTables(error))
        return false;
    // Turning off a file that never had the sync tables is a success with nothing to do.
    if (!on) {
        if (!hasTable(m_db, "SyncOutbox"))
            return true;
        // A file of the last version has the outbox but no table of others' events yet.
        const QByteArray sql = QByteArray(kSyncSchema) + kDropTriggers;
        return inTransaction(m_db, sql.constData(), error);
    }
    // Schema, triggers and the full queue go in one transaction, so a failure leaves tracking off
    // rather than half set up.
    const QByteArray sql = QByteArray(kSyncSchema) + kSyncTriggers + kQueueEverything;
    return inTransaction(m_db, sql.constData(), error);
}

// Brings a file whose tracking was turned on without the ReminderShown trigger up to the full set.
// Nothing happens when tracking is off, when the check cannot be prepared, or when that trigger
// already exists.
void TDM::addMissingSyncTriggers()
{
    bool on = false;
    if (!syncTracking(&on, nullptr) || !on)
        return;
    Statement s = prepare(
        m_db, "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'SyncReminderShown'",
        nullptr);
    if (!s || sqlite3_step(s.get()) == SQLITE_ROW)
        return;
    s.reset();
    // IF NOT EXISTS: the triggers there stay as they are. A read-only file keeps its own.
    QString error;
    // A failure is only logged: the caller gets no result, and the triggers already present keep
    // queueing changes.
    if (!inTransaction(m_db, kSyncTriggers, &error))
        qCInfo(lcNotes) << "cannot add the sync triggers to" << m_path << error;
}

bool TDM::syncSetting(const QString &name, QString *value, QString *error)
{
    value->clear();
    if (!m_db)
        return notOpen(error);
    // A missing SyncSetting table reads as no value: *value stays empty and the result is true.
    if (!hasTable(m_db, "SyncSetting"))
        return true;
    Statement s = prepare(m_db, "SELECT value FROM SyncSetting WHERE name = ?1", error);
    if (!s)
        return false;
    bindKey(s.get(), 1, name);
    const int rc = sqlite3_step(s.get());
    // A name with no row leaves *value cleared; only a failing step gives false.
    if (rc == SQLITE_ROW)
        *value = columnText(s.get(), 0);
    else if (rc != SQLITE_DONE)
        return stepDone(m_db, s.get(), error);
    return true;
}

bool TDM::setSyncSetting(const QString &name, const QString &value, QString *error)
{
    if (!m_db)
        return notOpen(error);
    // The schema runs first, so a setting can be stored before tracking was ever turned on.
    if (!exec(m_db, kSyncSchema, error))
        return false;
    // A null QString deletes the setting, while an empty but non-null one stores an empty text;
    // setSyncSetting("token", QString()) removes the token row.
    Statement s = prepare(m_db,
                          value.isNull() ? "DELETE FROM SyncSetting WHERE name = ?1"
                                         : "INSERT OR REPLACE INTO SyncSetting(name, value) "
                                           "VALUES(?1, ?2)",
                          error);
    if (!s)
        return false;
    bindKey(s.get(), 1, name);
    if (!value.isNull())
        bindKey(s.get(), 2, value);
    return stepDone(m_db, s.get(), error);
}

bool TDM::syncOutbox(std::vector<OutboxEntry> *entries, QString *error)
{
    entries->clear();
    if (!m_db)
        return notOpen(error);
    if (!hasTable(m_db, "SyncOutbox"))
        return true;
    // Sorted by key, so rounds go through memos and yearly days in a stable order; the change
    // counter read here is what clearOutboxEntry compares later.
    Statement s = prepare(m_db, "SELECT key, change FROM SyncOutbox ORDER BY key", error);
    if (!s)
        return false;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        entries->push_back({columnText(s.get(), 0), sqlite3_column_int64(s.get(), 1)});
    // On a step error the partial list is dropped, so a caller never works on half the outbox.
    if (rc != SQLITE_DONE) {
        entries->clear();
        return stepDone(m_db, s.get(), error);
    }
    return true;
}

bool TDM::syncPendingCount(int *count, QString *error)
{
    *count = 0;
    if (!m_db)
        return notOpen(error);
    if (!hasTable(m_db, "SyncOutbox"))
        return true;
    // Counts queued keys, not changes: a memo edited three times is one row with change 3 and
    // counts once.
    Statement s = prepare(m_db, "SELECT count(*) FROM SyncOutbox", error);
    if (!s)
        return false;
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return stepDone(m_db, s.get(), error);
    *count = sqlite3_column_int(s.get(), 0);
    return true;
}

bool TDM::clearOutboxEntry(const OutboxEntry &entry, QString *error)
{
    if (!m_db)
        return notOpen(error);
    // Deletes only when the counter still matches the one read: if the key changed again during
    // the upload, say from change 2 to 3, the row stays and the newer change goes up next round.
    Statement s = prepare(m_db, "DELETE FROM SyncOutbox WHERE key = ?1 AND change = ?2", error);
    if (!s)
        return false;
    bindKey(s.get(), 1, entry.key);
    sqlite3_bind_int64(s.get(), 2, entry.change);
    return stepDone(m_db, s.get(), error);
}

bool TDM::syncStates(std::vector<SyncState> *states, QString *error)
{
    states->clear();
    if (!m_db)
        return notOpen(error);
    // As with the outbox, a file without the table has no states, which is a success.
    if (!hasTable(m_db, "SyncState"))
        return true;
    Statement s = prepare(m_db, "SELECT key, href, etag FROM SyncState", error);
    if (!s)
        return false;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        states->push_back({columnText(s.get(), 0), columnText(s.get(), 1), columnBlob(s.get(), 2)});
    if (rc != SQLITE_DONE) {
        states->clear();
        return stepDone(m_db, s.get(), error);
    }
    return true;
}

bool TDM::setSyncState(const SyncState &state, QString *error)
{
    if (!m_db)
        return notOpen(error);
    return putState(m_db, state, error);
}

bool TDM::removeSyncState(const QString &key, QString *error)
{
    if (!m_db)
        return notOpen(error);
    return dropState(m_db, key, error);
}

// Writes all states, removals and the new token in one transaction, so a failure part way leaves
// the file as it was before the round.
bool TDM::recordSynced(const std::vector<SyncState> &states, const QStringList &removedKeys,
                       const QString &token, QString *error)
{
    if (!m_db)
        return notOpen(error);
    if (!exec(m_db, "BEGIN IMMEDIATE", error))
        return false;
    bool ok = true;
    // ok is chained, so after the first failure no further statement runs and *error keeps that
    // failure's message.
    for (const SyncState &state : states)
        ok = ok && putState(m_db, state, error);
    for (const QString &key : removedKeys)
        ok = ok && dropState(m_db, key, error);
    // An empty token keeps the one already stored.
    if (ok && !token.isEmpty()) {
        Statement s = prepare(
            m_db, "INSERT OR REPLACE INTO SyncSetting(name, value) VALUES('token', ?1)", error);
        ok = s != nullptr;
        if (ok) {
            bindKey(s.get(), 1, token);
            ok = stepDone(m_db, s.get(), error);
        }
    }
    if (!ok) {
        exec(m_db, "ROLLBACK", nullptr);
        return false;
    }
    return exec(m_db, "COMMIT", error);
}

TDM::SaveOutcome TDM::saveSyncedMemo(const QString &dateKey, const QByteArray &document,
                                     const std::optional<QByteArray> &expected,
                                     const SyncState &state)
{
    return save(dateKey, document, true, expected, &state);
}

// Drops the outbox entry for the key whatever its counter, then records the state; an empty href
// removes the known state instead of storing one. No error text is kept: the caller only sees
// false.
bool TDM::writeSyncedState(const QString &dateKey, const SyncState &state)
{
    // The trigger queued the write; it came from the server, so it does not go back up.
    Statement s = prepare(m_db, "DELETE FROM SyncOutbox WHERE key = ?1", nullptr);
    if (!s)
        return false;
    bindKey(s.get(), 1, dateKey);
    if (!stepDone(m_db, s.get(), nullptr))
        return false;
    return state.href.isEmpty() ? dropState(m_db, dateKey, nullptr)
                                : putState(m_db, state, nullptr);
}

bool TDM::otherEvents(std::vector<OtherEvent> *events, QString *error)
{
    events->clear();
    if (!m_db)
        return notOpen(error);
    // A file without the table has no others' events; the list stays empty and the result is true.
    if (!hasTable(m_db, "OtherEvent"))
        return true;
    Statement s = prepare(m_db, "SELECT href, etag, data FROM OtherEvent ORDER BY href", error);
    if (!s)
        return false;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        events->push_back({columnText(s.get(), 0), columnBlob(s.get(), 1), columnBlob(s.get(), 2)});
    if (rc != SQLITE_DONE) {
        events->clear();
        return stepDone(m_db, s.get(), error);
    }
    return true;
}

bool TDM::saveOtherEvent(const OtherEvent &event, QString *error)
{
    if (!m_db)
        return notOpen(error);
    // The tables are created first, so an event can be kept before tracking was turned on.
    if (!exec(m_db, kSyncSchema, error))
        return false;
    Statement s = prepare(
        m_db, "INSERT OR REPLACE INTO OtherEvent(href, etag, data) VALUES(?1, ?2, ?3)", error);
    if (!s)
        return false;
    bindKey(s.get(), 1, event.href);
    bindDocument(s.get(), 2, event.etag);
    bindDocument(s.get(), 3, event.data);
    return stepDone(m_db, s.get(), error);
}

bool TDM::removeOtherEvent(const QString &href, QString *error)
{
    if (!m_db)
        return notOpen(error);
    // A missing table means nothing to remove, so the result is true.
    if (!hasTable(m_db, "OtherEvent"))
        return true;
    Statement s = prepare(m_db, "DELETE FROM OtherEvent WHERE href = ?1", error);
    if (!s)
        return false;
    bindKey(s.get(), 1, href);
    return stepDone(m_db, s.get(), error);
}

} // namespace tevuna
