// The first search over years of memos: the memos are read on a thread of their own while the
// window goes on, what is found is right once read, the list shows the latest text typed and
// never an earlier one, later searches read only what changed, and a search closed in the
// middle of a reading ends cleanly.
#include "notes/MemoSearchWindow.h"
#include "NotesFixture.h"
#include "base/Gbk.h"
#include "notes/MemoSearch.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace tevuna;

namespace {

// Enough memos that their reading takes a while.
constexpr int kDays = 3000;
const QDate kFirstDay(2015, 1, 1);
// Words found in some days only: every 100th and every 150th, never the same day.
const QString kFirstWord = QStringLiteral("甲子计划");
const QString kSecondWord = QStringLiteral("乙丑安排");
constexpr int kFirstWordDays = kDays / 100;
constexpr int kSecondWordDays = kDays / 150;
// Only a guard against a hang: nothing here is timed.
constexpr int kPatienceMs = 120000;

QString keyOf(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// A memo as an editor writes it: RTF with the Chinese as GBK escapes.
QByteArray rtfOf(const QString &text)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 "
                     "\\'cb\\'ce\\'cc\\'e5;}}\\viewkind4\\uc1\\pard\\f0\\fs18 ";
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += "\\par\r\n";
        else if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            for (const char b : gbk::encode(QString(c)))
                out += "\\'" + QByteArray::number(uchar(b), 16);
    }
    return out + "\\par\r\n}\r\n";
}

QString textOf(int day)
{
    QString text = QStringLiteral("第%1天 上午开例会，讨论 Release %2\n下午整理会议纪要\n"
                                  "晚上 read a chapter, 跑步 %3 km")
                       .arg(day)
                       .arg(day % 97)
                       .arg(day % 11);
    if (day % 100 == 3)
        text += QLatin1Char('\n') + kFirstWord;
    if (day % 150 == 7)
        text += QLatin1Char('\n') + kSecondWord;
    return text;
}

// Most memos as the memo box writes them; some as plain text, which is read through a
// document of Qt's own.
QByteArray documentOf(int day)
{
    return day % 10 == 5 ? gbk::encode(textOf(day)) : rtfOf(textOf(day));
}

// Written as another program would, in one transaction.
void writeAsAnotherProgram(const QList<QPair<QString, QByteArray>> &memos)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(TDM::databasePath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO UserCon(conIndex, data) VALUES(?1, ?2)", -1, &insert,
                       nullptr);
    for (const auto &[key, document] : memos) {
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(insert, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, document.constData(), int(document.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

class MemoSearchReading : public test::NotesFixture
{
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        QList<QPair<QString, QByteArray>> memos;
        for (int day = 0; day < kDays; ++day)
            memos.append({keyOf(kFirstDay.addDays(day)), documentOf(day)});
        writeAsAnotherProgram(memos);
    }

    // Brings the search up to date as the window does; the state update() first gave.
    MemoSearch::State bringUpToDate(MemoSearch &search)
    {
        bool read = false;
        QString failure;
        const MemoSearch::State state = search.update([&](const QString &error) {
            read = true;
            failure = error;
        });
        if (state == MemoSearch::State::Reading) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return read; }, kPatienceMs));
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        }
        return state;
    }
};

TEST_F(MemoSearchReading, ReadsOnAThreadOfItsOwnAndAnswersOnThisOneThroughItsEventLoop)
{
    MemoSearch search(dm);
    bool answered = false;
    QThread *answeredOn = nullptr;
    QString failure;
    ASSERT_EQ(search.update([&](const QString &error) {
        answered = true;
        answeredOn = QThread::currentThread();
        failure = error;
    }),
              MemoSearch::State::Reading);
    EXPECT_TRUE(search.isReading());
    // This thread only looks on, its event loop never run: the reading goes on elsewhere.
    QElapsedTimer waited;
    waited.start();
    while (search.readingPercent() < 100 && waited.elapsed() < kPatienceMs)
        QThread::msleep(1);
    EXPECT_EQ(search.readingPercent(), 100);
    EXPECT_FALSE(answered) << "the answer must come through the event loop";

    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kPatienceMs));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_FALSE(search.isReading());
    EXPECT_EQ(search.update(nullptr), MemoSearch::State::Ready);
    const QList<MemoSearch::Hit> hits = search.find(kFirstWord, 1000);
    ASSERT_EQ(hits.size(), kFirstWordDays);
    EXPECT_EQ(hits.first().date, kFirstDay.addDays(kDays - 100 + 3)); // newest first
    EXPECT_EQ(hits.last().date, kFirstDay.addDays(3));
    EXPECT_EQ(hits.first().context.mid(hits.first().matchStart, hits.first().matchLength),
              kFirstWord);
    EXPECT_EQ(search.find(QStringLiteral("release 42"), 1000).size(), kDays / 97 + 1);
}

// What changed after a reading, and whether the next update reads it at once (only this
// program's few saves) or on the reading thread again.
struct Change {
    const char *name;
    std::function<void(TDM &dm)> make;
    MemoSearch::State update;
    QString word;
    int days;
};

void PrintTo(const Change &change, std::ostream *out)
{
    *out << change.name;
}

class MemoSearchAfterReading : public MemoSearchReading,
                               public ::testing::WithParamInterface<Change>
{};

TEST_P(MemoSearchAfterReading, ReadsWhatChangedAtOnceOnlyWhenTheProgramSavedAFew)
{
    MemoSearch search(dm);
    ASSERT_EQ(bringUpToDate(search), MemoSearch::State::Reading);
    GetParam().make(dm);
    EXPECT_EQ(bringUpToDate(search), GetParam().update);
    EXPECT_FALSE(search.isReading());
    EXPECT_EQ(search.find(GetParam().word, 1000).size(), GetParam().days);
}

const QString kNewWord = QStringLiteral("丙寅新事");

void saveNew(TDM &dm, int days)
{
    for (int day = 0; day < days; ++day)
        ASSERT_TRUE(dm.saveMemoData(keyOf(kFirstDay.addDays(kDays + day)), rtfOf(kNewWord)));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MemoSearchAfterReading,
    ::testing::Values(
        Change{"nothing", [](TDM &) {}, MemoSearch::State::Ready, kFirstWord, kFirstWordDays},
        Change{"a_save", [](TDM &dm) { saveNew(dm, 1); }, MemoSearch::State::Ready, kNewWord, 1},
        Change{"an_emptied_memo",
               [](TDM &dm) { ASSERT_TRUE(dm.saveMemoData(keyOf(kFirstDay.addDays(3)), {})); },
               MemoSearch::State::Ready, kFirstWord, kFirstWordDays - 1},
        Change{"many_saves", [](TDM &dm) { saveNew(dm, 100); }, MemoSearch::State::Reading,
               kNewWord, 100},
        Change{"another_program",
               [](TDM &) {
                   writeAsAnotherProgram({{keyOf(kFirstDay.addDays(kDays)), rtfOf(kNewWord)}});
               },
               MemoSearch::State::Reading, kNewWord, 1}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(MemoSearchReading, ASearchEndedWhileReadingStopsItsThreadAndNeverAnswers)
{
    bool answered = false;
    {
        MemoSearch search(dm);
        ASSERT_EQ(search.update([&](const QString &) { answered = true; }),
                  MemoSearch::State::Reading);
        // Into the rows, as far as this thread can tell.
        QElapsedTimer waited;
        waited.start();
        while (search.readingPercent() == 0 && waited.elapsed() < kPatienceMs)
            QThread::msleep(1);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

class MemoSearchWindowReading : public MemoSearchReading
{
protected:
    // Every row the list has shown.
    void recordRows(MemoSearchWindow &window)
    {
        QListWidget *list = window.lstHits;
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                         [this, list](const QModelIndex &, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 shown << list->model()->index(row, 0).data().toString();
                         });
    }
    QStringList shown;
};

TEST_F(MemoSearchWindowReading, TheWindowGoesOnWhileReadingAndListsTheLatestTextOnly)
{
    MemoSearchWindow window(dm);
    recordRows(window);
    window.show();
    window.refresh();
    window.edtSearch->setText(kFirstWord);
    // The window came back at once: nothing is listed yet, and the count line says why.
    EXPECT_EQ(window.lstHits->count(), 0);
    EXPECT_TRUE(window.lblCount->text().startsWith(QStringLiteral("正在读取记事")))
        << window.lblCount->text().toStdString();
    // The user types on before the memos are read.
    window.edtSearch->setText(kSecondWord);

    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    ticking.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.lstHits->count() > 0; }, kPatienceMs));
    EXPECT_GT(ticks, 0) << "the event loop did not run while the memos were read";
    EXPECT_EQ(window.lstHits->count(), kSecondWordDays);
    EXPECT_EQ(window.lblCount->text(),
              QStringLiteral("%1 天的记事含有“%2”：").arg(kSecondWordDays).arg(kSecondWord));
    for (const QString &row : shown)
        EXPECT_TRUE(row.contains(kSecondWord))
            << "listed for an earlier text: " << row.toStdString();

    // Read once: the next text is found at once.
    window.edtSearch->setText(kFirstWord);
    EXPECT_EQ(window.lstHits->count(), kFirstWordDays);
}

TEST_F(MemoSearchWindowReading, AClosedWindowReadsOnAndADeletedOneStops)
{
    auto window = std::make_unique<MemoSearchWindow>(dm);
    window->show();
    window->edtSearch->setText(kFirstWord);
    ASSERT_EQ(window->lstHits->count(), 0);
    // Esc only hides it: the memos are read for the next time it opens.
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->lstHits->count() > 0; }, kPatienceMs));
    EXPECT_EQ(window->lstHits->count(), kFirstWordDays);

    // A window deleted in the middle (the program ends) stops its reading; nothing reaches it
    // after.
    auto other = std::make_unique<MemoSearchWindow>(dm);
    other->show();
    other->edtSearch->setText(kSecondWord);
    ASSERT_EQ(other->lstHits->count(), 0);
    other.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace
