// The yearly days' marks of a month, as the window makes them on every month change and after
// every change of a day: 500 yearly days (lunar ones with 三十 and leap months among them, and
// Gregorian ones with 2-29) read from a notes database, their occurrences in the shown month
// with their texts, set on the month model.
#include "calendarview/ChnCalendarPickerModel.h"
#include "notes/YearlyDayList.h"
#include "notes/uDM.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace tevuna;

constexpr int kDays = 500;

struct Store {
    Store()
    {
        qputenv("TEVUNA_HOME", dir.path().toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        TDM::CreateDatabase(TDM::databasePath(), nullptr);
        dm = std::make_unique<TDM>();
        if (!dm->OpenDatabase())
            std::abort();
        list = std::make_unique<YearlyDayList>(*dm);
        for (int i = 0; i < kDays; ++i) {
            yearly::YearlyDay day;
            day.name = QStringLiteral("家人生日 %1").arg(i);
            day.lunar = i % 3 != 0;
            day.month = i % 12 + 1;
            // Spread over every day of the month, so a month shows most of its days marked.
            const int d = i / 12 % 30 + 1;
            day.day = day.lunar ? d : std::min(d, day.month == 2 ? 29 : 30);
            day.leap = day.lunar && i % 17 == 0;
            day.firstYear = 1940 + i % 80;
            if (!list->save(&day))
                std::abort();
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<YearlyDayList> list;
};

// Two years of months, from January 2026.
void BM_MonthMarks(benchmark::State &state)
{
    static Store store;
    std::vector<ChnCalendarPickerModel> months(24);
    for (int i = 0; i < 24; ++i)
        months[std::size_t(i)].setDateTime(QDateTime(QDate(2026 + i / 12, i % 12 + 1, 15), {}));
    std::size_t i = 0;
    qsizetype marks = 0;
    for (auto _ : state) {
        ChnCalendarPickerModel &model = months[i++ % months.size()];
        QHash<QDate, QStringList> days;
        for (const YearlyDayList::Mark &mark :
             store.list->marksBetween(model.firstShownDay(), model.lastShownDay()))
            days[mark.occurrence.date] << mark.text;
        model.setYearlyDays(days);
        marks += days.size();
        benchmark::DoNotOptimize(model);
    }
    state.counters["dates_marked_per_month"] =
        benchmark::Counter(double(marks) / double(state.iterations()));
}
BENCHMARK(BM_MonthMarks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
