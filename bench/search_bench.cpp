// The first search over a hundred years of daily memos (36 500 days), as the user meets it: the
// search window opens and the text is typed at once. Prints the time to the first results, the
// window's longest stall meanwhile (the gap between two ticks of a 5 ms timer), the peak
// memory and what the search keeps, then a later search and one after a save.
//   search_bench [MEMOS]
// The notes database is written by a child process, so its memory is not counted here.
#include "notes/MemoDocument.h"
#include "notes/MemoSearchWindow.h"
#include "notes/uDM.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDefaultMemos = 36500;
const QDate kFirstDay(1927, 1, 1);
// Found in one memo of a thousand.
const QString kRareWord = QStringLiteral("护照");

struct Memory {
    long long peakKib = 0, residentKib = 0;
};
Memory memoryNow()
{
    Memory memory;
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            std::sscanf(line, "VmHWM: %lld", &memory.peakKib);
            std::sscanf(line, "VmRSS: %lld", &memory.residentKib);
        }
        std::fclose(status);
    }
    return memory;
}

double mib(long long kib)
{
    return double(kib) / 1024.0;
}

// A day's memo as the memo box writes it: a few lines to a dozen of Chinese and Latin, some
// of it bold or coloured.
QByteArray memoOf(int day)
{
    static const QString lines[] = {
        QStringLiteral("上午九点开项目例会，讨论 Release %1 的进度和下周的安排"),
        QStringLiteral("下午：给客户回电话，整理会议纪要，发给大家确认"),
        QStringLiteral("买菜（鸡蛋、牛奶、豆腐），顺路去邮局取快递"),
        QStringLiteral("晚上 read a chapter of the book, 跑步 %1 km"),
        QStringLiteral("给妈妈打电话，问问家里的事情，周末回去看看"),
        QStringLiteral("读书笔记：第 %1 页，关于时间管理的一章，写得很好"),
        QStringLiteral("天气晴，气温 %1 度，风不大，适合出门走走"),
        QStringLiteral("Dentist at 3 pm, bring the insurance card"),
    };
    QTextDocument document;
    QTextCursor cursor(&document);
    const int count = 1 + (day * 37) % 12;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            cursor.insertBlock();
        QTextCharFormat format;
        if ((day + i) % 5 == 0)
            format.setFontWeight(QFont::Bold);
        if ((day + i) % 7 == 0)
            format.setForeground(QColor(200, 0, 0));
        QString line = lines[(day + i * 3) % 8];
        if (line.contains(QLatin1String("%1")))
            line = line.arg((day + i) % 97);
        cursor.insertText(line, format);
    }
    if (day % 1000 == 7)
        cursor.insertText(QStringLiteral("，记得续签") + kRareWord);
    return tevuna::memodoc::encode(document);
}

QString keyOf(int day)
{
    return kFirstDay.addDays(day).toString(QStringLiteral("yyyyMMdd"));
}

// Writes the memos in one transaction: a save of each would sync the disk 36 500 times.
int fill(const QString &home, int memos)
{
    qputenv("TEVUNA_HOME", home.toLocal8Bit());
    QDir().mkpath(QDir(home).filePath(QStringLiteral("Data")));
    const QString path = tevuna::TDM::databasePath();
    if (!tevuna::TDM::CreateDatabase(path, nullptr))
        return 1;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return 1;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO UserCon(conIndex, data) VALUES(?1, ?2)", -1, &insert,
                       nullptr);
    long long bytes = 0;
    for (int day = 0; day < memos; ++day) {
        const QByteArray key = keyOf(day).toUtf8();
        const QByteArray memo = memoOf(day);
        bytes += memo.size();
        sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, memo.constData(), int(memo.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    std::printf("%d memos, %.1f MiB of documents\n", memos, mib(bytes / 1024));
    return ok ? 0 : 1;
}

// Runs the event loop until the list shows the search's results (or the count line says
// why not); the milliseconds it took.
qint64 untilResults(tevuna::MemoSearchWindow &window, const QString &text)
{
    QElapsedTimer clock;
    clock.start();
    QTimer check;
    QEventLoop loop;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (window.lstHits->count() > 0 || window.lblCount->text().contains(text))
            loop.quit();
    });
    check.start(1);
    loop.exec();
    return clock.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--fill") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return fill(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    const int memos = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultMemos;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--fill"), home.path(), QString::number(memos)}) != 0) {
        std::fprintf(stderr, "could not write the notes database\n");
        return 1;
    }
    qputenv("TEVUNA_HOME", home.path().toLocal8Bit());
    tevuna::TDM dm;
    if (!dm.OpenDatabase())
        return 1;

    tevuna::MemoSearchWindow window(dm);
    window.show();
    QCoreApplication::processEvents();
    const Memory before = memoryNow();

    // The longest the window did not come back to its event loop.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
    // As Ctrl+F opens it, with the text typed right after.
    QTimer::singleShot(0, &window, [&] {
        window.refresh();
        sinceTick.start();
        ticks.start(5);
    });
    QTimer::singleShot(0, &window, [&] { window.edtSearch->setText(kRareWord); });
    const qint64 firstMs = untilResults(window, kRareWord);
    ticks.stop();
    const Memory after = memoryNow();
    const int hits = window.lstHits->count();

    // Typing on: each keystroke searches the text in memory, on the window's thread. A rare
    // word is looked for in every memo.
    QElapsedTimer clock;
    window.edtSearch->clear();
    clock.start();
    window.edtSearch->setText(kRareWord);
    const qint64 laterMs = clock.elapsed();
    // After the memo box saved a memo, the next search reads that one memo again.
    dm.saveMemoData(keyOf(memos / 2), memoOf(7));
    window.edtSearch->clear();
    clock.restart();
    window.refresh();
    window.edtSearch->setText(kRareWord);
    const qint64 afterSaveMs = clock.elapsed();
    const bool missed = window.lstHits->count() != hits + 1;

    std::printf("%d memos: first results (%d dates) after %lld ms, the window's longest stall "
                "%lld ms\n",
                memos, hits, static_cast<long long>(firstMs), static_cast<long long>(longestStall));
    std::printf("memory: %.1f MiB before the search, peak %.1f MiB, %.1f MiB resident after it\n",
                mib(before.residentKib), mib(after.peakKib), mib(after.residentKib));
    std::printf("on the window's thread: a later search through every memo %lld ms, one after a "
                "save %lld ms\n",
                static_cast<long long>(laterMs), static_cast<long long>(afterSaveMs));
    if (missed)
        std::printf("the search after a save did not find the saved memo at once\n");
    return missed ? 1 : 0;
}
