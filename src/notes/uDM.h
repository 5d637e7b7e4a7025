#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include "notes/YearlyDays.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

namespace tevuna {

// The data module: owns the connection to the notes database Data/UserData.db,
// table UserCon(conIndex TEXT NOT NULL, data BLOB), one row per date key.
class TDM
{
public:
    // The database file of the application folder.
    static QString databasePath();
    // Creates a new, empty notes database with its table. Refuses to touch an existing file.
    static bool CreateDatabase(const QString &path, QString *error);

    explicit TDM(QString path = databasePath());
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // The message a failed open gives the user.
    static QString openFailureMessage();
    // Opens the existing database; false on failure, with openFailureMessage() in *message
    // (the reason goes to the log). The file is never created, repaired or rewritten here.
    bool OpenDatabase(QString *message = nullptr);
    // Opens the existing database for reading only, for a thread of its own (in WAL mode, its
    // long reads and the window's saves never wait for each other). Once another thread sets
    // `stop` (when given), a wait for another program's lock and readEveryMemo end early.
    bool OpenForReading(const std::atomic<bool> *stop, QString *error = nullptr);
    // For a connection of OpenDatabase that works on a thread of its own (a sync round): its
    // statements wait for another connection's lock as long as a reading connection's do, not
    // the window's 50 ms, and stop waiting once `stop` (when given) is set.
    void waitAsOnItsOwnThread(const std::atomic<bool> *stop);
    bool isOpen() const { return m_db != nullptr; }
    // The database file this module opens.
    const QString &path() const { return m_path; }

    // The document of the first row of the key; an empty document when there is none.
    // False (with the reason) on any database error.
    bool loadMemoData(const QString &dateKey, QByteArray *document, QString *error = nullptr);
    // The documents of the first rows of every key from firstKey to lastKey, both included,
    // read by one statement. False (with the reason) on any database error.
    bool loadMemoDataBetween(const QString &firstKey, const QString &lastKey,
                             QMap<QString, QByteArray> *documents, QString *error = nullptr);
    // The documents of the first rows of every key, read by one statement.
    bool loadAllMemoData(QMap<QString, QByteArray> *documents, QString *error = nullptr);
    // The same one at a time, in key order, as one consistent state of the notes, never
    // holding more than one document: `counted` first gets how many rows there are (a key's
    // later rows included), then `visit` each key with its document. False, with the reason,
    // on a database error or when stopped.
    bool
    readEveryMemo(const std::function<void(qint64 rows)> &counted,
                  const std::function<void(const QString &key, const QByteArray &document)> &visit,
                  QString *error = nullptr);
    // Where the notes stand: it moves whenever a memo may have changed since it was last read
    // (a save or a restore through this connection, or a write by another program).
    struct ChangeMark {
        quint64 writes = 0; // saves and restores through this connection
        quint64 others = 0; // SQLite's data_version: commits of other connections
        bool operator==(const ChangeMark &) const = default;
    };
    ChangeMark changeMark() const;
    // The date keys this connection saved since the mark, when nothing else changed since: no
    // restore, no other program. False when everything must be read again.
    bool keysSavedSince(const ChangeMark &mark, QStringList *keys) const;

    // Copies the whole database into a new file at path through SQLite's online backup, as
    // one consistent state even while it is written. The copy is a single file (no WAL).
    bool backupTo(const QString &path, QString *error);
    // Replaces every row with those of the database file at path, in one transaction. The
    // file is checked to be a notes database first and is only read.
    bool restoreFrom(const QString &path, QString *error);
    // The documents of the first rows of every key of a copy made by backupTo, which is only
    // read. False (with the reason) when it cannot be read as notes.
    static bool readCopy(const QString &path, QMap<QString, QByteArray> *documents,
                         QString *error = nullptr);

    // Updates the first row of the key, or inserts one, in one transaction.
    bool saveMemoData(const QString &dateKey, const QByteArray &document, QString *error = nullptr);

    enum class SaveResult {
        Saved,
        Busy,     // another program holds the file for writing: try again later
        ReadOnly, // the file or its folder cannot be written
        Conflict, // the stored document is not the one expected: nothing was written
        Failed,
    };
    struct SaveOutcome {
        SaveResult result = SaveResult::Failed;
        // With Conflict: the document stored now (empty when there is none).
        QByteArray stored;
        QString error;
    };
    // Writes the document only while the stored one is still `expected` (no row counts as an
    // empty document); without an expectation, only while nothing or an empty document is
    // stored. Check and write are one transaction, so no other writer slips in between.
    SaveOutcome saveMemoDataIf(const QString &dateKey, const QByteArray &document,
                               const std::optional<QByteArray> &expected);

    // Yearly days, in a table of their own (YearlyDay), which opening adds to a database of an
    // earlier version; the memo table stays as it was, so that version still reads the file.
    // Every stored day, in the order they were added; none for a database without the table.
    bool loadYearlyDays(std::vector<yearly::YearlyDay> *days, QString *error = nullptr);
    // Stores a new day (id 0; its id is set) or replaces the stored one of that id.
    bool saveYearlyDay(yearly::YearlyDay *day, QString *error = nullptr);
    // Removes the day, and what was recorded of its reminders.
    bool deleteYearlyDay(qint64 id, QString *error = nullptr);
    // Whether the reminder for the occurrence of the day on `occurrence` was shown already,
    // and recording that it was (table ReminderShown), so that nothing is shown twice.
    bool reminderShown(qint64 id, const QDate &occurrence, bool *shown, QString *error = nullptr);
    bool markReminderShown(qint64 id, const QDate &occurrence, QString *error = nullptr);
    // The latest occurrence of the day whose reminder was shown; invalid when none was.
    bool lastReminderShown(qint64 id, QDate *occurrence, QString *error = nullptr);

    // Sync with a calendar server. While it is on, triggers in the file put every change of a
    // memo (key: the date key) or a yearly day (key: "yearly:" and its id) into SyncOutbox in
    // the same transaction as the change, whoever makes it, so nothing waits only in memory.
    // SyncSetting holds the account's plain settings (never the password), SyncState the
    // resource each key was last synced as.
    bool syncTracking(bool *on, QString *error = nullptr);
    // Turns it on (everything stored is queued once) or off (outbox and states forgotten).
    bool setSyncTracking(bool on, QString *error = nullptr);
    bool syncSetting(const QString &name, QString *value, QString *error = nullptr);
    bool setSyncSetting(const QString &name, const QString &value, QString *error = nullptr);

    struct OutboxEntry {
        QString key;
        qint64 change = 0; // grows with every change of the key
    };
    bool syncOutbox(std::vector<OutboxEntry> *entries, QString *error = nullptr);
    bool syncPendingCount(int *count, QString *error = nullptr);
    // Drops the entry unless the key changed again since it was read.
    bool clearOutboxEntry(const OutboxEntry &entry, QString *error = nullptr);

    struct SyncState {
        QString key;
        QString href;
        QByteArray etag;
    };
    bool syncStates(std::vector<SyncState> *states, QString *error = nullptr);
    bool setSyncState(const SyncState &state, QString *error = nullptr);
    bool removeSyncState(const QString &key, QString *error = nullptr);
    // The key's state and the sync token in one transaction (an empty token is left alone).
    bool recordSynced(const std::vector<SyncState> &states, const QStringList &removedKeys,
                      const QString &token, QString *error = nullptr);

    // A memo that came from the server: written like saveMemoDataIf, but not queued to go
    // back up, and with the key's state set in the same transaction.
    SaveOutcome saveSyncedMemo(const QString &dateKey, const QByteArray &document,
                               const std::optional<QByteArray> &expected, const SyncState &state);

    // Events another client keeps in the synced calendar (table OtherEvent): never ours to
    // change, kept as the server sent them (one calendar object each) to be shown read-only.
    // Turning sync off forgets them with the outbox.
    struct OtherEvent {
        QString href;
        QByteArray etag;
        QByteArray data; // the calendar object's bytes, exactly as received
    };
    bool otherEvents(std::vector<OtherEvent> *events, QString *error = nullptr);
    // Stores or replaces the event of that href.
    bool saveOtherEvent(const OtherEvent &event, QString *error = nullptr);
    bool removeOtherEvent(const QString &href, QString *error = nullptr);

private:
    void close();
    static int waitForLock(void *self, int tries);
    bool addYearlyTables(QString *error);
    // Adds to a file whose sync began under an earlier version the triggers it lacks.
    void addMissingSyncTriggers();
    SaveOutcome save(const QString &dateKey, const QByteArray &document, bool checked,
                     const std::optional<QByteArray> &expected, const SyncState *synced = nullptr);
    // Inside a save's transaction: the write came from the server, not from here.
    bool writeSyncedState(const QString &dateKey, const SyncState &state);

    QString m_path;
    sqlite3 *m_db = nullptr;
    const std::atomic<bool> *m_stop = nullptr; // for a reading connection
    quint64 m_writes = 0;
    // The keys of the saves since m_logStart (the write count a restore or a trimmed log left).
    QStringList m_savedKeys;
    quint64 m_logStart = 0;
};

} // namespace tevuna
