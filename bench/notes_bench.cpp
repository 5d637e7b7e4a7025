// Memo load and save latency, and search over every memo's text, on a notes database
// holding 10 000 memos.
#include "base/Gbk.h"
#include "notes/MemoSearch.h"
#include "notes/uDM.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using tevuna::TDM;

// A notes database of 10 000 consecutive days, each with the memo the function makes.
struct Store {
    explicit Store(const std::function<QByteArray(int)> &memoOf)
    {
        qputenv("TEVUNA_HOME", dir.path().toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        TDM::CreateDatabase(TDM::databasePath(), nullptr);
        dm = std::make_unique<TDM>();
        if (!dm->OpenDatabase())
            std::abort();
        QDate d(2000, 1, 1);
        for (int i = 0; i < 10000; ++i, d = d.addDays(1))
            dm->saveMemoData(key(d), memoOf(i));
    }
    static QString key(QDate d) { return d.toString(QStringLiteral("yyyyMMdd")); }

    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
};

Store &store()
{
    static Store s([](int) { return QByteArray(600, 'x'); });
    return s;
}

void BM_LoadMemo(benchmark::State &state)
{
    Store &s = store();
    QDate d(2010, 6, 1);
    QByteArray doc;
    for (auto _ : state) {
        s.dm->loadMemoData(Store::key(d), &doc);
        d = d.addDays(1);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_LoadMemo)->Unit(benchmark::kMicrosecond);

// Each save is a committed transaction with a full sync, as a saved memo must survive a crash.
void BM_SaveMemo(benchmark::State &state)
{
    Store &s = store();
    QDate d(2010, 6, 1);
    const QByteArray memo(2000, 'y');
    for (auto _ : state) {
        s.dm->saveMemoData(Store::key(d), memo);
        d = d.addDays(1);
    }
}
BENCHMARK(BM_SaveMemo)->Unit(benchmark::kMicrosecond);

// A memo as an editor writes it: RTF with the Chinese as GBK escapes.
QByteArray rtf(const QString &text)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 "
                     "\\'cb\\'ce\\'cc\\'e5;}}\\viewkind4\\uc1\\pard\\f0\\fs18 ";
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += "\\par\r\n";
        } else if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else {
            for (const char b : tevuna::gbk::encode(QString(c)))
                out += "\\'" + QByteArray::number(uchar(b), 16);
        }
    }
    return out + "\\par\r\n}\r\n";
}

// A few lines of mixed Chinese and Latin a day.
Store &searchStore()
{
    static Store s([](int i) {
        return rtf(QStringLiteral("第%1天 上午九点开项目例会，讨论 Release %2 的进度\n"
                                  "下午：给客户回电话，整理会议纪要，买菜（鸡蛋、牛奶）\n"
                                  "晚上 read a chapter, 跑步 5 km")
                       .arg(i)
                       .arg(i % 97));
    });
    return s;
}

// A search as the user types: the memos' text is already in memory.
void BM_SearchWarm(benchmark::State &state)
{
    tevuna::MemoSearch search(*searchStore().dm);
    search.find(QStringLiteral("x"), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(search.find(QStringLiteral("RELEASE 42"), 500));
}
BENCHMARK(BM_SearchWarm)->Unit(benchmark::kMillisecond);

// A search after a memo was saved: every row is read again, only the changed one decoded.
void BM_SearchAfterASave(benchmark::State &state)
{
    Store &s = searchStore();
    tevuna::MemoSearch search(*s.dm);
    search.find(QStringLiteral("x"), 1);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++i;
        s.dm->saveMemoData(Store::key(QDate(2000, 1, 1).addDays(i % 10000)),
                           rtf(QStringLiteral("改过的记事 %1").arg(i)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(search.find(QStringLiteral("会议纪要"), 500));
    }
}
BENCHMARK(BM_SearchAfterASave)->Unit(benchmark::kMillisecond);

// The first search of a session: every memo read and decoded.
void BM_SearchCold(benchmark::State &state)
{
    for (auto _ : state) {
        tevuna::MemoSearch search(*searchStore().dm);
        benchmark::DoNotOptimize(search.find(QStringLiteral("会议纪要"), 500));
    }
}
BENCHMARK(BM_SearchCold)->Unit(benchmark::kMillisecond);

} // namespace
