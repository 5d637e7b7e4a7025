/*
 * Builds a day's almanac from its day and month sexagenary indexes. Tables are read by stem (index
 * mod 10), branch (index mod 12) and the month's branch, plus a 28-day cycle counted on a
 * continuous day number. AlmanacOf writes out only when every check passes.
 */
#include "calendar/Almanac.h"

#include "calendar/AlmanacData.h"
#include "calendar/CnCalendar.h"

#include <cstdint>
#include <utility>

namespace tevuna::calendar {

namespace {

namespace a = almanac;

int floorMod(std::int64_t v, int n)
{
    // C++ % keeps the sign of v, so a negative remainder is shifted up: floorMod(-3, 28) is 25.
    const int r = static_cast<int>(v % n);
    return r < 0 ? r + n : r;
}

// The words of a space-separated list.
std::vector<std::string> words(const char *list)
{
    std::vector<std::string> out;
    const char *start = list;
    for (const char *p = list;; ++p) {
        if (*p == ' ' || *p == '\0') {
            // Leading or repeated spaces give no empty word, and an empty list gives no words.
            if (p != start)
                out.emplace_back(start, static_cast<std::size_t>(p - start));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
    return out;
}

// A day count that runs on through every calendar change and year 0, as the sixty-day cycle
// does (DayNumber counts the years before 1 apart).
std::int64_t continuousDay(int y, int m, int d)
{
    if (y >= 1)
        return DayNumber(y, m, d);
    // For y below 1, this is a negative leap-day count: y = 0 gives 0, y = −1 through −4 give −1,
    // and y = −5 gives −2.
    const std::int64_t leapDays = -((3 - static_cast<std::int64_t>(y)) / 4);
    return 365 * static_cast<std::int64_t>(y) + DayOfYearEx(y, m, d) + leapDays - 2;
}

} // namespace

bool AlmanacOf(int y, int m, int d, DayAlmanac &out)
{
    // Year 0, out-of-range dates and dates CalendarKindOf rejects return false with out untouched.
    if (y < kMinYear || y > kMaxYear || y == 0 || m < 1 || m > 12 || d < 1 ||
        d > DaysInMonthEx(y, m) || CalendarKindOf(y, m, d) == 0)
        return false;
    const int day = DayGanZhi(y, m, d);
    const int month = MonthGanZhi(y, m, d);
    if (day < 0 || month < 0)
        return false;
    const int stem = day % 10;
    const int branch = day % 12;
    const int monthBranch = month % 12;

    DayAlmanac r;
    const a::YiJi &yiji = a::kYiJi[(monthBranch + 10) % 12][day];
    r.yi = words(yiji.yi);
    r.ji = words(yiji.ji);
    // The day six places back in the cycle: the opposite branch and the stem it overcomes.
    const int chong = (day + 54) % 60;
    r.chong = std::string(a::kAnimals[static_cast<std::size_t>(chong % 12)]) + "（" +
              a::kStems[static_cast<std::size_t>(chong % 10)] +
              a::kBranches[static_cast<std::size_t>(chong % 12)] + "）";
    r.sha = a::kSha[static_cast<std::size_t>(branch)];
    const a::Zhishen &shen = a::kZhishen[static_cast<std::size_t>(
        (branch - a::kQinglongBranch[static_cast<std::size_t>(monthBranch)] + 12) % 12)];
    r.zhishen = shen.name;
    r.huangdao = shen.huangdao;
    r.jianchu = a::kJianchu[static_cast<std::size_t>((branch - monthBranch + 12) % 12)];
    const a::Xiu &xiu =
        a::kXiu[static_cast<std::size_t>(floorMod(continuousDay(y, m, d) + a::kXiuOfDayZero, 28))];
    r.xiu = xiu.name;
    r.xiuLucky = xiu.lucky;
    r.pengzu = std::string(a::kPengzuStem[static_cast<std::size_t>(stem)]) + " " +
               a::kPengzuBranch[static_cast<std::size_t>(branch)];
    r.xishen = a::kXishen[static_cast<std::size_t>(stem)];
    r.fushen = a::kFushen[static_cast<std::size_t>(stem)];
    r.caishen = a::kCaishen[static_cast<std::size_t>(stem)];
    out = std::move(r);
    return true;
}

} // namespace tevuna::calendar
