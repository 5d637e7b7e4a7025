/*
 * Tests how MemoSession carries memos between the fixture's TDM and editor documents: loading,
 * saving, merging with a memo changed elsewhere, keeping a save pending while the database is
 * busy, and listing the days that hold a memo. A second TDM, or a raw sqlite3 connection holding
 * the write lock, plays the other program. save returns nullptr after a plain write and a new
 * document when it had to merge. Messages for the user go to notify and are counted through
 * test::reporter(). A separate suite checks memodoc::followedPosition, which carries a caret
 * offset from one plain text into another.
 */
#include "notes/MemoSession.h"
#include "NotesFixture.h"
#include "notes/MemoDocument.h"
#include "notes/uDM.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tevuna;

namespace {

class Session : public test::NotesFixture
{
protected:
    // Reads the raw stored bytes straight from dm, so tests can compare them byte for byte; a
    // failed load fails the test.
    QByteArray stored(const QString &key)
    {
        QByteArray bytes;
        EXPECT_TRUE(dm.loadMemoData(key, &bytes));
        return bytes;
    }
    // Inserting through a cursor puts the text on the undo stack and marks the document modified,
    // as typing would, so save sees a change.
    static void type(QTextDocument &doc, const QString &text)
    {
        QTextCursor c(&doc);
        c.movePosition(QTextCursor::End);
        c.insertText(text);
    }
    // Another program holding the file for writing.
    sqlite3 *holdWriteLock()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(TDM::databasePath().toUtf8().constData(), &db);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so dm finds the database busy until
        // the caller rolls back and closes the returned connection.
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        return db;
    }
};

TEST_F(Session, LoadingIsNotAnEditAndUndoCannotEmptyTheMemo)
{
    const QByteArray original = memodoc::encode(QTextDocument(QStringLiteral("买菜")));
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20240101"), original));
    MemoSession session(dm);
    MemoSession::Loaded loaded = session.load(QStringLiteral("20240101"));
    ASSERT_TRUE(loaded.ok);
    // Loading must leave the document unmodified and with no undo step, or the undo below could
    // clear the memo.
    EXPECT_FALSE(loaded.document->isModified());
    EXPECT_FALSE(loaded.document->isUndoAvailable());
    loaded.document->undo();
    EXPECT_EQ(loaded.document->toPlainText(), QStringLiteral("买菜"));
    // Saves that find nothing changed write nothing, even bytes another editor wrote.
    ASSERT_TRUE(dm.saveMemoData(QStringLiteral("20240102"), "{\\rtf1 foreign {\\b words}}"));
    MemoSession::Loaded foreign = session.load(QStringLiteral("20240102"));
    // Nothing was typed, so save writes nothing and the foreign RTF stays exactly as stored
    // instead of being encoded again.
    session.save(*foreign.document);
    EXPECT_EQ(stored(QStringLiteral("20240102")), QByteArray("{\\rtf1 foreign {\\b words}}"));
    EXPECT_EQ(stored(QStringLiteral("20240101")), original);
}

TEST_F(Session, AMemoChangedElsewhereIsKeptBesideOurs)
{
    // first loads before second saves, so when first saves, the stored memo is no longer what it
    // loaded; the result is a merge with the other text first and ours last, written back, with
    // one notice.
    MemoSession first(dm);
    first.notify = [](const QString &text) { test::reporter().notice(text); };
    MemoSession::Loaded a = first.load(QStringLiteral("20240105"));
    TDM other;
    ASSERT_TRUE(other.OpenDatabase());
    MemoSession second(other);
    MemoSession::Loaded b = second.load(QStringLiteral("20240105"));
    type(*b.document, QStringLiteral("另一个窗口"));
    EXPECT_EQ(second.save(*b.document), nullptr);

    type(*a.document, QStringLiteral("这个窗口"));
    std::unique_ptr<QTextDocument> merged = first.save(*a.document);
    ASSERT_NE(merged, nullptr);
    const QString text = merged->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("另一个窗口\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n这个窗口"))) << text.toStdString();
    QTextDocument back;
    memodoc::decode(stored(QStringLiteral("20240105")), &back);
    EXPECT_EQ(back.toPlainText(), text);
    EXPECT_EQ(test::reporter().notices.size(), 1);
}

TEST_F(Session, ABusyDatabaseKeepsTheMemoPendingWithoutAWaitAndItIsSavedLater)
{
    MemoSession session(dm);
    session.notify = [](const QString &text) { test::reporter().notice(text); };
    MemoSession::Loaded days[3];
    for (int i = 0; i < 3; ++i) {
        // Days 1 and 2 are saved, while day 3 is typed but left unsaved, so nothing is pending
        // before the lock is taken.
        days[i] = session.load(QStringLiteral("2024020%1").arg(i + 1));
        type(*days[i].document, QStringLiteral("第%1天").arg(i + 1));
        if (i < 2)
            session.save(*days[i].document);
    }
    ASSERT_FALSE(session.hasUnsaved());
    sqlite3 *lock = holdWriteLock();
    type(*days[2].document, QStringLiteral("，改"));
    QElapsedTimer clock;
    clock.start();
    // Both saves against the held lock must return within a second together, so neither waits on
    // the lock; the memo stays pending and the notice comes once, not once per save.
    session.save(*days[2].document);
    session.save(*days[2].document);
    EXPECT_LT(clock.elapsed(), 1000) << "two saves against a held lock";
    EXPECT_TRUE(session.hasUnsaved());
    EXPECT_EQ(test::reporter().notices.size(), 1) << "told once";
    EXPECT_TRUE(test::reporter().notices.value(0).contains(QStringLiteral("占用")));

    // The user moves on; the timer saves it once the other program lets go.
    session.load(QStringLiteral("20240210"));
    sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lock);
    // Called here in place of the timer; once the lock is gone it writes day 3 even though another
    // day is now loaded.
    session.retryPending();
    EXPECT_FALSE(session.hasUnsaved());
    QTextDocument back;
    memodoc::decode(stored(QStringLiteral("20240203")), &back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("第3天，改"));
}

TEST_F(Session, TheDaysThatHoldAMemoAreReadInOneRangeWithPendingMemosInTheirPlace)
{
    const auto save = [this](const char *key, const QByteArray &bytes) {
        ASSERT_TRUE(dm.saveMemoData(QString::fromLatin1(key), bytes));
    };
    save("20260201", memodoc::encode(QTextDocument(QStringLiteral("备忘"))));
    save("20260202", memodoc::encode(QTextDocument()));                      // emptied
    save("20260203", "plain text");                                          // stored as text
    save("20260204", memodoc::encode(QTextDocument(QStringLiteral(" \n")))); // blank
    save("20260301", memodoc::encode(QTextDocument(QStringLiteral("三月"))));
    save("20260131", "x");
    MemoSession session(dm);
    const auto keys = [&session] {
        QStringList k =
            session.keysWithMemo(QStringLiteral("20260201"), QStringLiteral("20260228")).values();
        k.sort();
        return k.join(QLatin1Char(' '));
    };
    // Only February is asked for, so 20260131 and 20260301 are left out; the emptied 20260202 and
    // the blank 20260204 do not count, while the plain-text 20260203 does.
    EXPECT_EQ(keys(), QStringLiteral("20260201 20260203"));

    // Emptied, and written on a day that was empty: the next look sees both.
    MemoSession::Loaded first = session.load(QStringLiteral("20260201"));
    first.document->setPlainText(QString());
    // Marking the cleared document modified makes save write the emptying, after which 20260201
    // drops out of the list.
    first.document->setModified(true);
    session.save(*first.document);
    MemoSession::Loaded second = session.load(QStringLiteral("20260202"));
    type(*second.document, QStringLiteral("新的"));
    session.save(*second.document);
    EXPECT_EQ(keys(), QStringLiteral("20260202 20260203"));

    // A memo that could not be saved yet counts as what the day holds.
    sqlite3 *lock = holdWriteLock();
    MemoSession::Loaded fourth = session.load(QStringLiteral("20260204"));
    type(*fourth.document, QStringLiteral("等待保存"));
    session.save(*fourth.document);
    ASSERT_TRUE(session.hasUnsaved());
    sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lock);
    // No retry has run yet, so 20260204 is counted from the pending memo rather than from storage.
    EXPECT_EQ(keys(), QStringLiteral("20260202 20260203 20260204"));
}

// The caret's place in a memo read again or merged (`|` marks it before and after).
struct FollowCase {
    const char *name;
    const char *before;
    const char *after;
};

class FollowedPosition : public testing::TestWithParam<FollowCase>
{};

TEST_P(FollowedPosition, StaysOnTheUsersText)
{
    const QString before = QString::fromUtf8(GetParam().before);
    const QString after = QString::fromUtf8(GetParam().after);
    // The marker's index is the caret offset in the text with the marker removed, since every
    // character before it is kept; for "买菜\n记|账" it is 4.
    const int position = int(before.indexOf(QLatin1Char('|')));
    const int expected = int(after.indexOf(QLatin1Char('|')));
    QString plainBefore = before;
    QString plainAfter = after;
    EXPECT_EQ(memodoc::followedPosition(plainBefore.remove(QLatin1Char('|')),
                                        plainAfter.remove(QLatin1Char('|')), position),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Memo, FollowedPosition,
    testing::Values(FollowCase{"TheSameText", "买菜\n记|账", "买菜\n记|账"},
                    FollowCase{"OursAfterTheirsAndTheLine", "买|菜", "手机\n——以下——\n买|菜"},
                    FollowCase{"TheParagraphFoundWholeWhenTheRestChanged", "a\n买|菜\nb",
                               "手机\n买菜x\n——\nA\n买|菜\nB"},
                    FollowCase{"NowhereToBeFoundStaysWithinTheText", "abc|def", "xy|"},
                    FollowCase{"AnEmptyParagraphIsNoSign", "a\n|\nb", "c\n|\nd"},
                    FollowCase{"TheStartOfTheText", "|我的", "他的\n——\n|我的"}),
    [](const auto &p) { return std::string(p.param.name); });

} // namespace
