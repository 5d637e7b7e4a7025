// The day's almanac for every day of a year (2024 of the official calendar; 800 of the
// historical ones), as a year view or the tool's longest runs ask for it.
#include "calendar/Almanac.h"
#include "calendar/CnCalendar.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace cal = tevuna::calendar;

namespace {

void BM_AlmanacYear(benchmark::State &state)
{
    const int year = state.range(0) == 0 ? 2024 : 800;
    cal::DayAlmanac a;
    std::int64_t days = 0;
    for (auto _ : state) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1, n = cal::DaysInMonthEx(year, m); d <= n; ++d) {
                benchmark::DoNotOptimize(cal::AlmanacOf(year, m, d, a));
                benchmark::DoNotOptimize(a.yi.data());
                ++days;
            }
        }
    }
    state.SetItemsProcessed(days);
}
BENCHMARK(BM_AlmanacYear)->ArgName("year800")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
