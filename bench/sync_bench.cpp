// The sync with a calendar server on this machine: the first round of 10 000 memos, a round
// with one change among them, and a round with none. Run by bench/sync_bench.sh, which starts
// the server; prints the figures.
#include "notes/MemoDocument.h"
#include "notes/uDM.h"
#include "sync/CalDavClient.h"
#include "sync/SyncEngine.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace tevuna;

namespace {

// Times one whole round, including building the client and engine, so setup cost is part of the
// figure. The outcome goes to *result, and the nanoseconds become seconds, so 2 500 000 000 ns
// gives 2.5.
double roundSeconds(TDM &dm, const sync::Account &account, const sync::Settings &settings,
                    sync::RoundResult *result)
{
    QElapsedTimer timer;
    timer.start();
    sync::CalDavClient client(account);
    sync::SyncEngine engine(dm, client, settings);
    *result = engine.run();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The URL, user and password are required. The memo count is optional and defaults to 10 000.
    if (argc < 4) {
        std::fprintf(stderr, "usage: sync_bench URL USER PASSWORD [MEMOS]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, which means no memos are made and the changed
    // memo lands on the first day.
    const int memos = argc > 4 ? std::atoi(argv[4]) : 10000;
    sync::Account account;
    account.server = QUrl(QString::fromLocal8Bit(argv[1]));
    account.user = QString::fromLocal8Bit(argv[2]);
    account.password = QString::fromLocal8Bit(argv[3]);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("UserData.db"));
    // The database lives in the temporary folder and goes with it when main returns.
    TDM dm(path);
    if (!TDM::CreateDatabase(path, nullptr) || !dm.OpenDatabase())
        return 1;
    const QDate first(2000, 1, 1);
    // Memo i is keyed by the day i days after 2000-01-01, so i = 0 gives "20000101" and i = 31
    // gives "20000201".
    for (int i = 0; i < memos; ++i) {
        QTextDocument document;
        document.setPlainText(QStringLiteral("第 %1 条记事：买菜，给妈妈打电话，带伞。").arg(i));
        dm.saveMemoData(first.addDays(i).toString(QStringLiteral("yyyyMMdd")),
                        memodoc::encode(document));
    }
    sync::CalDavClient client(account);
    std::vector<sync::CalendarInfo> calendars;
    sync::CalendarInfo made;
    // A calendar is made only after discovery succeeds, and either failure prints the client's
    // message.
    if (!client.discover(&calendars) || !client.makeCalendar(QStringLiteral("Tevuna记事"), &made)) {
        std::fprintf(stderr, "%s\n", qPrintable(client.failure().message));
        return 1;
    }
    sync::Settings settings;
    settings.server = account.server;
    settings.user = account.user;
    // The settings point at the calendar just made and are stored in the database, where the
    // worker's own connection to the same file can see them.
    settings.calendar = made.url;
    if (!sync::writeSettings(dm, settings))
        return 1;

    // The first round on a thread of its own with a connection of its own, as the window runs
    // it; meanwhile this thread saves a memo every 20 ms as the window does, and times each.
    sync::RoundResult result;
    double full = 0;
    // This is atomic because the worker writes it while this thread's loop reads it.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        TDM own(path);
        own.OpenDatabase();
        full = roundSeconds(own, account, settings, &result);
        done = true;
    });
    std::vector<double> saves;
    QTextDocument typed;
    // The flag is checked before each save, so a round that ends at once leaves no saves, hence
    // the empty check below.
    for (int i = 0; !done; ++i) {
        typed.setPlainText(QStringLiteral("窗口里正在写的记事 %1").arg(i));
        QElapsedTimer save;
        save.start();
        // Every save overwrites the same key, so the loop adds at most one memo.
        dm.saveMemoData(QStringLiteral("21000101"), memodoc::encode(typed));
        saves.push_back(double(save.nsecsElapsed()) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    // Once sorted, the middle element is the median and the last is the longest; with 5 saves the
    // median is index 2.
    std::sort(saves.begin(), saves.end());
    std::printf("first round, %d memos:        %8.2f s  (%s)\n", memos, full,
                qPrintable(result.message));
    if (!saves.empty())
        std::printf("the window's saves meanwhile: %zu, median %.2f ms, longest %.2f ms\n",
                    saves.size(), saves[saves.size() / 2], saves.back());
    QTextDocument changed;
    changed.setPlainText(QStringLiteral("改过的记事"));
    // With 10 000 memos this rewrites the memo 5000 days after the first.
    dm.saveMemoData(first.addDays(memos / 2).toString(QStringLiteral("yyyyMMdd")),
                    memodoc::encode(changed));
    // This runs on the main thread's connection after the worker has joined, so nothing else
    // writes meanwhile.
    const double one = roundSeconds(dm, account, settings, &result);
    std::printf("one change among %d:          %8.3f s  (%s)\n", memos, one,
                qPrintable(result.message));
    // This is the same round again, with nothing saved since the previous one.
    const double none = roundSeconds(dm, account, settings, &result);
    std::printf("no change among %d:           %8.3f s  (%s)\n", memos, none,
                qPrintable(result.message));
    return 0;
}
