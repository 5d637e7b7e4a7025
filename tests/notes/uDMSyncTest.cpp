// The notes database's side of the sync: what waits to go up, whoever wrote it.
#include "NotesFixture.h"
#include "notes/uDM.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

// Helpers that read the outbox through the fixture's connection dm; each call reads again, so it
// sees every write made before it, whatever connection made it.
class SyncTables : public test::NotesFixture
{
protected:
    // Keys in the order syncOutbox returns them; a failed read is recorded as a test failure and
    // gives whatever entries were filled in.
    QStringList queued()
    {
        std::vector<TDM::OutboxEntry> entries;
        EXPECT_TRUE(dm.syncOutbox(&entries));
        QStringList keys;
        for (const auto &entry : entries)
            keys << entry.key;
        return keys;
    }
    // Returns the entry as read, or a default-constructed one when the key is absent; tests pass
    // the whole entry to clearOutboxEntry, which also compares it with any later change.
    TDM::OutboxEntry entryOf(const QString &key)
    {
        std::vector<TDM::OutboxEntry> entries;
        EXPECT_TRUE(dm.syncOutbox(&entries));
        for (const auto &entry : entries) {
            if (entry.key == key)
                return entry;
        }
        return {};
    }
    // Another program on the same file, as an earlier version writes: plain SQL on UserCon.
    void writeAsAnotherProgram(const char *sql)
    {
        // A separate raw SQLite connection on the same file, so the write bypasses TDM and is seen
        // only by what the file itself holds.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(TDM::databasePath().toUtf8().constData(), &db), SQLITE_OK);
        // sqlite3_exec runs every statement in the string in turn, so one call can both insert and
        // delete.
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
};

TEST_F(SyncTables, NothingIsQueuedUntilSyncIsOnThenEverythingStoredIsQueuedOnce)
{
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20261213"), "a"));
    yearly::YearlyDay day;
    day.name = QStringLiteral("妈妈生日");
    day.month = 3;
    day.day = 8;
    ASSERT_TRUE(dm.saveYearlyDay(&day));
    // Both writes were made while tracking was off, so nothing was queued.
    EXPECT_TRUE(queued().isEmpty());
    // Starts as true, so reading false back proves syncTracking wrote the flag.
    bool on = true;
    ASSERT_TRUE(dm.syncTracking(&on));
    EXPECT_FALSE(on);

    ASSERT_TRUE(dm.setSyncTracking(true));
    ASSERT_TRUE(dm.syncTracking(&on));
    EXPECT_TRUE(on);
    // Turning tracking on queues what was already stored: the memo under its date key and the
    // yearly day as "yearly:" plus the id that saveYearlyDay assigned, two entries in all.
    EXPECT_EQ(queued(),
              (QStringList{QStringLiteral("20261213"), QStringLiteral("yearly:%1").arg(day.id)}));
    int pending = 0;
    ASSERT_TRUE(dm.syncPendingCount(&pending));
    EXPECT_EQ(pending, 2);
}

TEST_F(SyncTables, EveryWriterQueuesItsChangeInTheSameTransactionAndAReopenKeepsIt)
{
    ASSERT_TRUE(dm.setSyncTracking(true));
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20261201"), "mine"));
    // The delete hits the memo dm just saved, so key 20261201 changes through two different
    // writers.
    writeAsAnotherProgram("INSERT INTO UserCon(conIndex, data) VALUES('20261202', 'theirs');"
                          "DELETE FROM UserCon WHERE conIndex = '20261201';");
    yearly::YearlyDay day;
    day.name = QStringLiteral("结婚纪念日");
    day.lunar = false;
    day.month = 10;
    day.day = 1;
    ASSERT_TRUE(dm.saveYearlyDay(&day));
    // Saving and then deleting the same yearly day still leaves an entry, since the deletion is
    // also a change to send.
    ASSERT_TRUE(dm.deleteYearlyDay(day.id));
    // As after a kill: a new connection finds every change.
    TDM again;
    ASSERT_TRUE(again.OpenDatabase());
    std::vector<TDM::OutboxEntry> entries;
    ASSERT_TRUE(again.syncOutbox(&entries));
    QStringList keys;
    for (const auto &entry : entries)
        keys << entry.key;
    // Each key appears once however many times it changed: 20261201 was saved and deleted, the
    // yearly day saved and deleted.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("20261201"), QStringLiteral("20261202"),
                                 QStringLiteral("yearly:%1").arg(day.id)}));
}

TEST_F(SyncTables, AnEntryIsClearedOnlyWhenItsKeyDidNotChangeAgainSinceItWasRead)
{
    ASSERT_TRUE(dm.setSyncTracking(true));
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20261213"), "first"));
    // The entry as an upload would have read it before the second save.
    const TDM::OutboxEntry sending = entryOf(QStringLiteral("20261213"));
    // Typed again while the first version was on its way up.
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20261213"), "second"));
    // Clearing with the entry read before the second save succeeds but leaves the key queued,
    // because the key changed after that entry was read.
    ASSERT_TRUE(dm.clearOutboxEntry(sending));
    EXPECT_EQ(queued(), QStringList{QStringLiteral("20261213")});
    // A fresh read matches the latest change, so this clear empties the queue.
    ASSERT_TRUE(dm.clearOutboxEntry(entryOf(QStringLiteral("20261213"))));
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(SyncTables, AMemoFromTheServerIsNotQueuedBackAndOverwritesOnlyWhatWasExpected)
{
    ASSERT_TRUE(dm.setSyncTracking(true));
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20261213"), "here"));
    ASSERT_TRUE(dm.clearOutboxEntry(entryOf(QStringLiteral("20261213"))));
    // SyncState holds the key, the server href and the etag, quotes included.
    const TDM::SyncState state{QStringLiteral("20261213"), QStringLiteral("/c/memo-20261213.ics"),
                               "\"e2\""};
    // The third argument is the text expected to be stored now: "other" does not match "here", so
    // nothing is written and Conflict is returned.
    EXPECT_EQ(
        dm.saveSyncedMemo(QStringLiteral("20261213"), "there", QByteArray("other"), state).result,
        TDM::SaveResult::Conflict);
    EXPECT_EQ(
        dm.saveSyncedMemo(QStringLiteral("20261213"), "there", QByteArray("here"), state).result,
        TDM::SaveResult::Saved);
    // A memo written from the server is not queued to go back up.
    EXPECT_TRUE(queued().isEmpty());
    std::vector<TDM::SyncState> states;
    ASSERT_TRUE(dm.syncStates(&states));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].href, state.href);
    EXPECT_EQ(states[0].etag, state.etag);
    // Removed there: the state goes with the text.
    EXPECT_EQ(dm.saveSyncedMemo(QStringLiteral("20261213"), {}, QByteArray("there"),
                                TDM::SyncState{QStringLiteral("20261213"), {}, {}})
                  .result,
              TDM::SaveResult::Saved);
    ASSERT_TRUE(dm.syncStates(&states));
    EXPECT_TRUE(states.empty());
}

TEST_F(SyncTables, TurningSyncOffForgetsTheQueueAndLeavesTheMemosAndAnEarlierVersionsTable)
{
    ASSERT_TRUE(dm.setSyncTracking(true));
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20261213"), "kept"));
    // Stored while tracking is on; the end of the test checks it survives tracking being turned
    // off and on.
    ASSERT_TRUE(dm.setSyncSetting(QStringLiteral("user"), QStringLiteral("张三")));
    ASSERT_TRUE(dm.setSyncTracking(false));
    // Turning tracking off drops the queued entries, and writes made afterwards are not queued.
    EXPECT_TRUE(queued().isEmpty());
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20261214"), "later"));
    EXPECT_TRUE(queued().isEmpty());
    QByteArray doc;
    ASSERT_TRUE(dm.loadMemoData(QStringLiteral("20261213"), &doc));
    EXPECT_EQ(doc, "kept");
    // An earlier version's statement on the file still works with the triggers in it.
    ASSERT_TRUE(dm.setSyncTracking(true));
    // A plain SQL update from another connection is queued once tracking is back on, so the
    // tracking lives in the file itself.
    writeAsAnotherProgram("UPDATE UserCon SET data = 'old' WHERE conIndex = '20261214'");
    EXPECT_TRUE(queued().contains(QStringLiteral("20261214")));
    QString user;
    ASSERT_TRUE(dm.syncSetting(QStringLiteral("user"), &user));
    EXPECT_EQ(user, QStringLiteral("张三"));
}

TEST_F(SyncTables, AReminderSeenQueuesItsDayOnceAlsoInAFileWhoseSyncBeganUnderAnEarlierVersion)
{
    yearly::YearlyDay day;
    day.name = QStringLiteral("妈妈生日");
    day.remindDaysBefore = 1;
    ASSERT_TRUE(dm.saveYearlyDay(&day));
    ASSERT_TRUE(dm.setSyncTracking(true));
    // As the last version left it: sync on, but no trigger for the reminders seen.
    writeAsAnotherProgram("DROP TRIGGER SyncReminderShown; DELETE FROM SyncOutbox");
    // Opening a new TDM on the same path must put back what queues a reminder being seen.
    TDM reopened(TDM::databasePath());
    ASSERT_TRUE(reopened.OpenDatabase());

    const QDate occurrence(2026, 12, 20);
    ASSERT_TRUE(reopened.markReminderShown(day.id, occurrence));
    const QString key = QStringLiteral("yearly:%1").arg(day.id);
    // Read through dm, not reopened, so the entry is in the file.
    EXPECT_EQ(queued(), QStringList{key});
    ASSERT_TRUE(dm.clearOutboxEntry(entryOf(key)));
    // Seen already: nothing new to tell.
    ASSERT_TRUE(dm.markReminderShown(day.id, occurrence));
    EXPECT_TRUE(queued().isEmpty());
    // An earlier date is accepted, but the last shown date stays at the later occurrence.
    ASSERT_TRUE(dm.markReminderShown(day.id, QDate(2025, 12, 20)));
    QDate last;
    ASSERT_TRUE(dm.lastReminderShown(day.id, &last));
    EXPECT_EQ(last, occurrence);
}

TEST_F(SyncTables, OthersEventsAreKeptByHrefApartFromTheMemosAndGoWithTheAccount)
{
    // A file of the last version: sync on, but no table of others' events yet.
    ASSERT_TRUE(dm.setSyncTracking(true));
    // Imitates a file from before others' events were kept; reading them must still succeed and
    // give none.
    writeAsAnotherProgram("DROP TABLE OtherEvent");
    std::vector<TDM::OtherEvent> events;
    ASSERT_TRUE(dm.otherEvents(&events));
    EXPECT_TRUE(events.empty());

    const QByteArray phone = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a@phone\r\n";
    // Each event is an href, an etag and the raw calendar data.
    ASSERT_TRUE(dm.saveOtherEvent({QStringLiteral("/cal/a.ics"), "\"1\"", phone}));
    ASSERT_TRUE(dm.saveOtherEvent({QStringLiteral("/cal/b.ics"), "\"1\"", "b"}));
    // A second save under the same href replaces the first, leaving one b.ics with etag "2".
    ASSERT_TRUE(dm.saveOtherEvent({QStringLiteral("/cal/b.ics"), "\"2\"", "b2"}));
    ASSERT_TRUE(dm.removeOtherEvent(QStringLiteral("/cal/a.ics")));
    // a.ics is removed and saved again, and it still comes first in the list.
    ASSERT_TRUE(dm.saveOtherEvent({QStringLiteral("/cal/a.ics"), "\"3\"", phone}));
    ASSERT_TRUE(dm.otherEvents(&events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data, phone);
    EXPECT_EQ(events[1].etag, "\"2\"");
    EXPECT_EQ(events[1].data, "b2");
    // Never memos, and never queued to go up.
    EXPECT_TRUE(queued().isEmpty());
    QMap<QString, QByteArray> memos;
    ASSERT_TRUE(dm.loadAllMemoData(&memos));
    EXPECT_TRUE(memos.isEmpty());

    // Turning tracking off removes others' events along with the account.
    ASSERT_TRUE(dm.setSyncTracking(false));
    ASSERT_TRUE(dm.otherEvents(&events));
    EXPECT_TRUE(events.empty());
}

} // namespace
