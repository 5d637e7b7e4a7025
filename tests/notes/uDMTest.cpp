/*
 * Tests the notes database class TDM against its SQLite file. Memos are saved and loaded by key,
 * and a direct SQLite connection reads back the raw rows to check that each key has one row and
 * that keys are bound rather than pasted into SQL. A second connection opened read-only walks
 * every memo for a search and can be stopped. A connection marked as running on its own thread
 * waits for another writer's lock until it is stopped. Files that are missing or are not databases
 * must be reported, left unchanged and never created.
 */
#include "notes/uDM.h"
#include "NotesFixture.h"
#include "notes/MemoDocument.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <sqlite3.h>
#include <thread>

using namespace tevuna;

namespace {

class NotesDatabase : public test::NotesFixture
{
protected:
    // Rows of a key, read straight from the file.
    QList<QByteArray> rows(const QString &key)
    {
        // Uses its own connection and returns every row for the key, so a duplicated key would
        // show up as two entries.
        sqlite3 *db = nullptr;
        sqlite3_open(TDM::databasePath().toUtf8().constData(), &db);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT data FROM UserCon WHERE conIndex = ?1", -1, &s, nullptr);
        const QByteArray k = key.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the key bytes.
        sqlite3_bind_text(s, 1, k.constData(), -1, SQLITE_TRANSIENT);
        QList<QByteArray> out;
        // The column is read as a blob with its byte count, so embedded NULs and bytes that are
        // not UTF-8 come back unchanged; a NULL column gives an empty QByteArray.
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QByteArray(static_cast<const char *>(sqlite3_column_blob(s, 0)),
                              sqlite3_column_bytes(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
};

TEST_F(NotesDatabase, ANeverSavedDateLoadsEmptyAndItsFirstSaveInsertsARow)
{
    // The buffer starts non-empty so the test shows that loading a key that was never saved clears
    // it and still succeeds.
    QByteArray doc("stale");
    ASSERT_TRUE(dm.loadMemoData(QStringLiteral("20100601"), &doc));
    EXPECT_TRUE(doc.isEmpty());
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20100601"), "first"));
    EXPECT_EQ(rows(QStringLiteral("20100601")), QList<QByteArray>{"first"});
}

TEST_F(NotesDatabase, ASecondSaveUpdatesTheOneRowAndAnEmptyDocumentKeepsIt)
{
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20240309"), "first"));
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20240309"), "second"));
    EXPECT_EQ(rows(QStringLiteral("20240309")), QList<QByteArray>{"second"});
    // An empty document updates the row to empty bytes instead of deleting it, so the key keeps
    // exactly one row.
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20240309"), QByteArray()));
    EXPECT_EQ(rows(QStringLiteral("20240309")), QList<QByteArray>{QByteArray()});
    QByteArray doc("x");
    ASSERT_TRUE(dm.loadMemoData(QStringLiteral("20240309"), &doc));
    EXPECT_TRUE(doc.isEmpty());
    // Other keys are untouched.
    EXPECT_TRUE(rows(QStringLiteral("20240310")).isEmpty());
}

TEST_F(NotesDatabase, KeysAreBoundNotFormatted)
{
    // Pasted into SQL text, the quotes in this key would change the WHERE clause; bound as a
    // parameter, it is only an odd key with a row of its own.
    const QString hostile = QStringLiteral("2024' OR '1'='1");
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20240101"), "keep"));
    ASSERT_TRUE(dm.saveMemoData(hostile, "other"));
    EXPECT_EQ(rows(QStringLiteral("20240101")), QList<QByteArray>{"keep"});
    QByteArray doc;
    ASSERT_TRUE(dm.loadMemoData(hostile, &doc));
    EXPECT_EQ(doc, QByteArray("other"));
}

TEST_F(NotesDatabase, AStoredPlainTextDocumentLoadsAsPlainText)
{
    // The stored bytes are not UTF-8; memodoc::decode must still produce the expected text and
    // turn the CRLF into a single newline.
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20130105"), "\xBF\xAA\xBB\xE1 9:00\r\nbuy milk"));
    QByteArray bytes;
    ASSERT_TRUE(dm.loadMemoData(QStringLiteral("20130105"), &bytes));
    QTextDocument doc;
    ASSERT_TRUE(memodoc::decode(bytes, &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("开会 9:00\nbuy milk"));
}

// The connection a search reads every memo through, on a thread of its own.
TEST_F(NotesDatabase, AReadingConnectionGivesEachKeysFirstRowInKeyOrderAndWritesNothing)
{
    // Raw inserts give key 20240102 two rows and 20231231 a NULL document, states TDM's own save
    // would not leave.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(TDM::databasePath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "INSERT INTO UserCon VALUES('20240102', 'b first'), ('20240101', 'a'),"
                           " ('20240102', 'b later'), ('20231231', NULL)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    TDM reader(TDM::databasePath());
    ASSERT_TRUE(reader.OpenForReading(nullptr));
    qint64 counted = -1;
    QStringList visited;
    // Each reading first clears visited; the first callback receives the total row count and the
    // second is called once per key.
    const auto read = [&](TDM &connection, QString *error) {
        visited.clear();
        return connection.readEveryMemo([&](qint64 rows) { counted = rows; },
                                        [&](const QString &key, const QByteArray &document) {
                                            visited << key + QLatin1Char('=') +
                                                           QString::fromUtf8(document);
                                        },
                                        error);
    };
    ASSERT_TRUE(read(reader, nullptr));
    EXPECT_EQ(counted, 4); // every row, a key's later ones too
    // Keys come in ascending order, 20240102 yields only its first row, and the NULL document
    // arrives as empty text.
    EXPECT_EQ(visited, (QStringList{QStringLiteral("20231231="), QStringLiteral("20240101=a"),
                                    QStringLiteral("20240102=b first")}));

    // A save through it is refused, and what the window's connection saves it reads next.
    EXPECT_EQ(reader.saveMemoDataIf(QStringLiteral("20240103"), "c", std::nullopt).result,
              TDM::SaveResult::ReadOnly);
    // The refused save left no row in the file.
    EXPECT_TRUE(rows(QStringLiteral("20240103")).isEmpty());
    // A write through the other connection shows up in the reader's next pass, so the reader holds
    // no snapshot between readings.
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20240101"), "a again"));
    ASSERT_TRUE(read(reader, nullptr));
    EXPECT_EQ(visited.value(1), QStringLiteral("20240101=a again"));

    // Once stopped, a reading ends at its next row.
    std::atomic<bool> stop{true};
    // The stop flag is already set, so the reading fails before the first key and fills in the
    // error.
    TDM stopped(TDM::databasePath());
    ASSERT_TRUE(stopped.OpenForReading(&stop));
    QString error;
    EXPECT_FALSE(read(stopped, &error));
    EXPECT_TRUE(visited.isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // A missing file is not created.
    const QString missing = home.path(QStringLiteral("Data/none.db"));
    // Opening for reading does not create the missing file.
    EXPECT_FALSE(TDM(missing).OpenForReading(nullptr, &error));
    EXPECT_FALSE(QFile::exists(missing));
}

// A sync round writes through a connection of its own thread while the window saves: it waits
// for the window's lock as a reading connection does, and gives up at once when stopped.
TEST_F(NotesDatabase, AConnectionOnItsOwnThreadWaitsForAnotherWritersLock)
{
    sqlite3 *window = nullptr;
    ASSERT_EQ(sqlite3_open(TDM::databasePath().toUtf8().constData(), &window), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once and holds it until COMMIT, standing in for the
    // window's open write.
    const auto holdLock = [&] {
        ASSERT_EQ(sqlite3_exec(window, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    TDM round(TDM::databasePath());
    ASSERT_TRUE(round.OpenDatabase());
    std::atomic<bool> stop{false};
    // With a stop flag installed, the connection keeps waiting on a busy file until it gets the
    // lock or the flag is set.
    round.waitAsOnItsOwnThread(&stop);

    holdLock();
    // Releases the lock after 300 ms, so the save below succeeds only if the connection waited at
    // least that long.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(window, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(round.saveMemoData(QStringLiteral("20240105"), "from the server"))
        << "a lock held longer than the window's wait is waited for";
    release.join();
    EXPECT_EQ(rows(QStringLiteral("20240105")), (QList<QByteArray>{"from the server"}));

    holdLock();
    // With the lock held again and the flag set, the save must fail instead of waiting for the
    // COMMIT below.
    stop = true;
    EXPECT_FALSE(round.saveMemoData(QStringLiteral("20240106"), "never"));
    sqlite3_exec(window, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(window);
}

// name becomes the test case's name; bytes is the whole content written as the database file.
struct BadFile {
    const char *name;
    QByteArray bytes;
};

class UnusableDatabaseFile : public ::testing::TestWithParam<BadFile>
{};

TEST_P(UnusableDatabaseFile, IsReportedAndLeftByteIdentical)
{
    test::TempHome home;
    test::reporter().clear();
    home.writeFile(QStringLiteral("Data/UserData.db"), GetParam().bytes);
    TDM dm;
    QString message;
    EXPECT_FALSE(dm.OpenDatabase(&message));
    EXPECT_EQ(message, QStringLiteral("配置文件加载失败，请重试！"));
    EXPECT_EQ(home.readFile(QStringLiteral("Data/UserData.db")), GetParam().bytes);
    // Besides the bad file, nothing else appears in Data: opening leaves no journal or copy
    // behind.
    EXPECT_EQ(QDir(home.path(QStringLiteral("Data"))).entryList(QDir::Files),
              QStringList{QStringLiteral("UserData.db")});
    // Creating over the bad file is refused too, and the file's bytes still match.
    EXPECT_FALSE(TDM::CreateDatabase(TDM::databasePath(), nullptr));
    EXPECT_EQ(home.readFile(QStringLiteral("Data/UserData.db")), GetParam().bytes);
}

QByteArray truncatedHeader()
{
    // The 16-byte SQLite magic string with its terminating NUL, then 84 bytes of 0x7f, for 100
    // bytes in all, the size of a SQLite header.
    QByteArray b("SQLite format 3");
    b.append('\0');
    b.append(QByteArray(84, '\x7f'));
    return b;
}

// Four bad files: text, 4096 zero bytes plus one more byte, an empty file, and a header that is
// only the magic string followed by filler.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableDatabaseFile,
    ::testing::Values(BadFile{"text", QByteArray("this is not a database\r\n", 24)},
                      BadFile{"zeros", QByteArray(4096, '\0') + QByteArray("x")},
                      BadFile{"empty", QByteArray()}, BadFile{"damaged_header", truncatedHeader()}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(NotesDatabaseOpen, AMissingFileIsReportedAndNotCreated)
{
    test::TempHome home;
    test::reporter().clear();
    // TempHome points the database path at a folder with no UserData.db.
    TDM dm;
    QString message;
    EXPECT_FALSE(dm.OpenDatabase(&message));
    EXPECT_EQ(message, TDM::openFailureMessage());
    EXPECT_FALSE(QFile::exists(TDM::databasePath()));
    QByteArray doc;
    // After the failed open, loads and saves through this TDM fail too.
    EXPECT_FALSE(dm.loadMemoData(QStringLiteral("20100601"), &doc));
    EXPECT_FALSE(dm.saveMemoData(QStringLiteral("20100601"), "x"));
}

} // namespace
