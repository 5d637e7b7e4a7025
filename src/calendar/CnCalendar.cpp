#include "calendar/CnCalendar.h"

#include "calendar/Astronomy.h"
#include "calendar/CnCalendarData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tevuna::calendar {

namespace {

// --- constants ---------------------------------------------------------------------------

// Day number of 1582-10-04, the last Julian day; 1582-10-15 follows it.
constexpr int kLastJulianDay = 577735;
// Julian dates count two days behind the Gregorian count at its origin: the Julian
// 0001-01-01 is day -1 of the proleptic Gregorian count.
constexpr int kJulianShift = 2;
// Minus the day number of -849-01-21 (Julian), the start of the lunation count.
constexpr int kLunationEpoch = 310443;
// Mean synodic month in days, as the month count uses it.
constexpr double kSynodicMonth = 29.530588;
constexpr double kPi = 3.14159265358979323846;
// Degrees per radian.
constexpr double kDegPerRad = 57.29577951308232;
// Bound on the periodic terms of the new-moon series over the engine's years (the largest
// is 0.1734 + 0.0004 * |T| + 0.4068 + 0.0411 < 0.64 days): lets the search start near the
// right lunation instead of evaluating all fifteen.
constexpr double kNewMoonPeriodicBound = 0.7;
// The new-year search fails for no year after 1582 but for many before: this marks a cached
// failure (a valid entry is never 0, so 0 means not yet computed).
constexpr std::int32_t kCachedFailure = INT32_MIN;

// The series (mean new moons, the leap-month table, the closed term formula) cover the years of
// the tables; after them the calendar comes from astronomy.
constexpr int kSeriesLastYear = kTableLastYear;

// Leap-month table: one character per year from -849 to 2100 (a slot for year 0).
constexpr std::string_view kLeapTable =
    // clang-format off
    "0c0080050010a0070030c0080050010a0070030c0080050020a0070030c0080050020a0070030c0090050020a0070030c009" // -849
    "0050020a0060030c0060030c00900600c0c0060c00c00c00c0c000600c0c0006090303030006000c00c060c0006c00000c0c" // -749
    "0c0060003030006c00009009c0090c00c009000300030906030030c0c00060c00090c0060600c0030060c00c003006009060" // -649
    "030c0060060c0090900c00090c0090c00c006030006060003030c0c00030c0060030c0090060030c0090300c0080050020a0" // -549
    "060030c0080050020b0070030c0090050010a0070030b0090060020a0070040c0080050020a0060030c0080050020b007003" // -449
    "0c0090050010a0070030b0090060020a0070040c0080050020a0060030c0080050020b0070030c0090050000c00900909009" // -349
    "0090900900900909009009090090090090900900909009009009090090090900900900909009009090090090900900900909" // -249
    "00900909009009009090090090900900900909009009090060030c0090050010a0070030b008005001090070040c00800500" // -149
    "20a0060030c0090040010a0060030c0090050010a0070030b0080050010a008005001090050020a0060030c0080040010a00" // -49
    "60030c0090050010a0070030b0080050010a0070030b008005001090070040c0080050020a0060030c0080040010a0060030" // 51
    "c0090050010a0070030b008005001090070040c0080050020a0060030c0080040010a0060030c0090050010a0060030c0090" // 151
    "050010a0070030b008005001090070040c0080050020a0060030c0080040010a0070030b0080050010a0070040c008005002" // 251
    "0a0060030c0080040010a0070030c0090050010a0070030b0080050020a0060030c0080040010a0060030c0090050050020a" // 351
    "0060030c0090050010b0070030c0090050010a0070040c0080040020a0060030c0080050020a0060030c0090050010a00700" // 451
    "30b0080040020a0060040c0090050020b0070030c00a0050010a0070030b0090050020a0070030c0080040020a0060030c00" // 551
    "90050010a0070030c0090050030b007005001090050020a007004001090060020c0070050c0090060030b0080040020a0060" // 651
    "030b0080040010a0060030b0080050010a0050040c0080050010a0060030c0080050010b0070030c007005001090070030b0" // 751
    "070040020a0060030c0080040020a0070030b0090050010a0060040c0080050020a0060040c0080050010b0070030c007005" // 851
    "001090070030c0080050020a0070030c0090050020a0070030c0090050020a0060040c0090050020a0060040c0090050010b" // 951
    "0070030c0080050030b007004001090060020c008004002090060020a008004001090050030b0080040020a0060040b00800" // 1051
    "40c00a0060020b007005001090060030b0070050020a0060020c008004002090070030c008005002090070040c0080040020" // 1151
    "a0060040b0090050010a0060030b0080050020a0060040c0080050010b00700300108005001090070030c0080050020a0070" // 1251
    "03001090050030a0070030b0090050020a0060040c0090050030b0070040c0090050010c0070040c0080060020b00700400a" // 1351
    "090060020b007003002090060020a005004001090050030b007004001090050040c0080040c00a0060020c00700500109006" // 1451
    "0030b0070050020a0060020c008004002090060030b008004002090060030b0080040020a0060040b0080040010b0060030b" // 1551
    "0070050010a00600400207005003080060040030700500307006004003070050030800600400307005004090060040030700" // 1651
    "500409006005002070050030a006005003070050040020600400206005003002060040030700500409006004003070050040" // 1751
    "8007005003080050040a00600500307005004002060050030800500400206005002070050040020600500307006004002070" // 1851
    "050030800600400307005004080060040a006005003080050040020700500409006004002060050030b00600500207005003" // 1951
    "08006004003070050040800600400307005004080060040020" // 2051
    // clang-format on
    ;
static_assert(kLeapTable.size() == kSeriesLastYear - kMinYear + 1);

constexpr std::array<std::string_view, 10> kStems = {"甲", "乙", "丙", "丁", "戊",
                                                     "己", "庚", "辛", "壬", "癸"};
constexpr std::array<std::string_view, 12> kBranches = {"子", "丑", "寅", "卯", "辰", "巳",
                                                        "午", "未", "申", "酉", "戌", "亥"};
constexpr std::array<std::string_view, 12> kAnimals = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                                       "马", "羊", "猴", "鸡", "狗", "猪"};
constexpr std::array<std::string_view, 24> kTermNames = {
    "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至", "小暑", "大暑",
    "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至", "小寒", "大寒"};
constexpr std::array<std::string_view, 12> kConstellations = {
    "白羊", "金牛", "双子", "巨蟹", "狮子", "处女", "天秤", "天蝎", "射手", "摩羯", "宝瓶", "双鱼"};
// First day (month * 100 + day) of 宝瓶, 双鱼, 白羊, ... 摩羯.
constexpr std::array<int, 12> kConstellationStarts = {120, 219, 321, 421,  521,  622,
                                                      723, 823, 923, 1023, 1123, 1222};
constexpr std::array<std::string_view, 9> kDigits = {"一", "二", "三", "四", "五",
                                                     "六", "七", "八", "九"};
constexpr std::array<std::string_view, 3> kTensPrefix = {"初", "十", "廿"};

// The 60 stem-branch names, each two three-byte characters.
constexpr auto kGanZhi = [] {
    std::array<std::array<char, 6>, 60> names{};
    for (std::size_t i = 0; i < 60; ++i) {
        const std::string_view stem = kStems[i % 10];
        const std::string_view branch = kBranches[i % 12];
        for (std::size_t j = 0; j < 3; ++j) {
            names[i][j] = stem[j];
            names[i][j + 3] = branch[j];
        }
    }
    return names;
}();

// --- small helpers -----------------------------------------------------------------------

constexpr int clampToInt(std::int64_t value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Quotient rounded down, for negative dividends too.
constexpr std::int64_t floorDiv(std::int64_t dividend, std::int64_t divisor)
{
    return dividend / divisor -
           ((dividend % divisor != 0 && (dividend < 0) != (divisor < 0)) ? 1 : 0);
}

// 1 BC is year 0, 2 BC year -1: the numbering in which the leap-year rules stay regular.
constexpr int astronomicalYear(int y)
{
    return y < 0 ? y + 1 : y;
}

// One comparable number per calendar date, months and days kept within their fields.
constexpr std::int64_t packedKey(int y, int m, int d)
{
    return (static_cast<std::int64_t>(y) * 16 + std::clamp(m, 0, 15)) * 64 + std::clamp(d, -1, 62);
}

constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days of the months before month m + 1 in a common year, m = 0..12.
constexpr std::array<int, 13> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151, 181,
                                                  212, 243, 273, 304, 334, 365};

// Set bits of a word, without the library call that std::popcount becomes where the
// processor baseline has no popcount instruction.
constexpr int bitCount(std::uint64_t bits)
{
    // The classic parallel count: sums in fields of 2, 4 and 8 bits, then the bytes by a multiply.
    bits = bits - ((bits >> 1) & 0x5555555555555555ull);
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
}

// Remainder made non-negative.
constexpr int floorMod(std::int64_t value, int modulus)
{
    const std::int64_t remainder = value % modulus;
    return static_cast<int>(remainder < 0 ? remainder + modulus : remainder);
}

bool gregorianLeap(std::int64_t y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

bool validDate(int y, int m, int d)
{
    return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonthEx(y, m);
}

std::string text(std::string_view view)
{
    return std::string(view);
}

// --- the calendar tables ----------------------------------------------------------------

// Day number of 01-01 of year y, as DayNumber(y, 1, 1) without its checks.
constexpr int januaryFirstOf(int y)
{
    const std::int64_t yearsBefore = static_cast<std::int64_t>(astronomicalYear(y)) - 1;
    // Day count: 365 days for each year before, plus the leap days of the Julian rule (every
    // fourth year) or of the Gregorian rule (not the centuries but every fourth of them).
    if (y <= 1582) // >> 2 rounds down, as the Julian count needs below year 1 too
        return static_cast<int>(1 + 365 * yearsBefore + (yearsBefore >> 2) - kJulianShift);
    return static_cast<int>(1 + 365 * yearsBefore + yearsBefore / 4 - yearsBefore / 100 +
                            yearsBefore / 400);
}

// januaryFirst of kMinYear..kMaxYear + 1 at compile time, for the conversion every drawn cell
// makes; the slot of the year 0 that does not exist holds year 1, so that a year's length is
// always the difference to the next slot.
constexpr auto kJanuaryFirsts = [] {
    std::array<int, kMaxYear - kMinYear + 2> days{};
    for (int y = kMinYear; y <= kMaxYear + 1; ++y)
        days[static_cast<std::size_t>(y - kMinYear)] = januaryFirstOf(y == 0 ? 1 : y);
    return days;
}();

int januaryFirst(int y)
{
    return y >= kMinYear && y <= kMaxYear + 1
               ? kJanuaryFirsts[static_cast<std::size_t>(y - kMinYear)]
               : januaryFirstOf(y);
}

// The year before y in a count without a year 0.
int previousYear(int y)
{
    return y == 1 ? -1 : y == INT_MIN ? y : y - 1;
}

int nextYear(int y)
{
    return y == -1 ? 1 : y + 1;
}

// Index of a year in tables that start at first and skip year 0.
std::size_t yearIndex(int year, int first)
{
    return static_cast<std::size_t>(year - first - (year > 0 && first < 0 ? 1 : 0));
}

struct TableYear {
    int newYear;        // day number of the first day of the year's first month
    int count;          // months
    int leap;           // month the leap month follows, 0: none (regular years)
    std::uint32_t bits; // 30-day months, in order (regular years)
    const data::IrregularYear *irregular;
};

// The lunar year lunarYear from its year word (the layout of CnCalendarData.h).
TableYear yearOfWord(int lunarYear, std::uint32_t word)
{
    if (word & data::kIrregularFlag) {
        const data::IrregularYear &irregular = data::kIrregularYears[word & 0xFF];
        return {irregular.firstDay, irregular.count, 0, 0, &irregular};
    }
    // The fields of the year word as CnCalendarData.h lays them out.
    const int leap = static_cast<int>((word >> 13) & 0xF);
    return {januaryFirst(lunarYear) + static_cast<int>((word >> 17) & 0x7F) - data::kNewYearBias,
            leap ? 13 : 12, leap, word & 0x1FFF, nullptr};
}

// The lunar year lunarYear, -850..2100.
TableYear tableYear(int lunarYear)
{
    return yearOfWord(lunarYear, data::kLunarYears[yearIndex(lunarYear, data::kLunarFirstYear)]);
}

// --- after the tables: the calendar from astronomy ------------------------------------------
//
// For 2101-2500 the months and terms come from the sun's and the moon's positions
// (Astronomy.h) and the calendar's rules: a month begins on the civil day (UTC+8) of its new
// moon; the month holding the day of 冬至 is 十一月; a year from one 十一月 to the next with 13
// months has a leap month, the first of them without a 中气 day, named after the month before
// it. Each year is computed once, when first asked for, into a word of the tables' layout.

// Day number of term number term (1 小寒 .. 24 冬至) of year y.
int astroTermDay(int y, int term)
{
    return astro::BeijingDayNumber(astro::SolarTermMoment(y, term));
}

// The term word of year y as data::kTermYears holds them.
std::uint64_t astroTermWord(int y)
{
    int previous = astroTermDay(y, 1);
    std::uint64_t word =
        static_cast<std::uint64_t>(previous - (januaryFirst(y) - 1) + data::kTermStartBias);
    for (int term = 2; term <= 24; ++term) {
        const int day = astroTermDay(y, term);
        // Terms lie 14.7 to 15.7 days apart: 14 to 16 days, two bits.
        word |= static_cast<std::uint64_t>(std::clamp(day - previous - 14, 0, 3))
                << (5 + 2 * (term - 2));
        previous = day;
    }
    return word;
}

// The months from the 十一月 that holds 冬至 of year y - 1 to the one before the 十一月 of year
// y: the first day of each (and of the 十一月 after), and labels as in data::IrregularYear.
struct WinterYear {
    int count = 0; // 12 or 13
    std::array<int, 15> firstDays{};
    std::array<std::uint8_t, 14> labels{};
};

WinterYear winterYear(int y)
{
    const double winterMoment = astro::SolarTermMoment(y - 1, 24);
    const int winterDay = astro::BeijingDayNumber(winterMoment);
    const int nextWinterDay = astroTermDay(y, 24);
    // The month holding the day of 冬至: its new moon may fall later on that same day.
    int lunation = astro::LunationAtOrBefore(winterMoment);
    const auto newMoonDay = [](int k) { return astro::BeijingDayNumber(astro::NewMoonMoment(k)); };
    while (newMoonDay(lunation + 1) <= winterDay)
        ++lunation;
    WinterYear year;
    int months = 0;
    for (; months < 14; ++months) {
        year.firstDays[static_cast<std::size_t>(months)] = newMoonDay(lunation + months);
        if (months > 0 && year.firstDays[static_cast<std::size_t>(months)] > nextWinterDay)
            break;
    }
    // months - 1 is the 十一月 after: the months before it make the year.
    year.count = months - 1;
    int leapPosition = -1;
    if (year.count == 13) {
        // The 中气 of the year are the even terms, 大寒 to 冬至.
        std::array<int, 12> principal{};
        for (int i = 0; i < 12; ++i)
            principal[static_cast<std::size_t>(i)] = astroTermDay(y, 2 * i + 2);
        for (int position = 1; position < 13 && leapPosition < 0; ++position) {
            const int from = year.firstDays[static_cast<std::size_t>(position)];
            const int to = year.firstDays[static_cast<std::size_t>(position + 1)];
            if (std::none_of(principal.begin(), principal.end(),
                             [&](int day) { return day >= from && day < to; }))
                leapPosition = position;
        }
    }
    int month = 11;
    for (int position = 0; position < year.count; ++position) {
        if (position == leapPosition) {
            year.labels[static_cast<std::size_t>(position)] =
                static_cast<std::uint8_t>(month | data::kLeapLabel);
            continue;
        }
        if (position > 0)
            month = month % 12 + 1;
        year.labels[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(month);
    }
    return year;
}

// The year word (layout of data::kLunarYears) of lunar year lunarYear: its months run from
// 正月 in the winter year lunarYear to 正月 in the next one. 0 when the year cannot be held
// in a word (two leap months, which these centuries do not have).
std::uint32_t astroYearWord(int lunarYear)
{
    const WinterYear first = winterYear(lunarYear);
    const WinterYear second = winterYear(lunarYear + 1);
    const auto firstMonthOf = [](const WinterYear &year) {
        int position = 0;
        while (position < year.count && year.labels[static_cast<std::size_t>(position)] != 1)
            ++position;
        return position;
    };
    const int start = firstMonthOf(first);
    const int end = firstMonthOf(second);
    std::uint32_t bits = 0;
    int count = 0, leap = 0, leaps = 0;
    const auto add = [&](const WinterYear &year, int position) {
        const auto at = static_cast<std::size_t>(position);
        if (year.firstDays[at + 1] - year.firstDays[at] == 30)
            bits |= 1u << count;
        if (year.labels[at] & data::kLeapLabel) {
            leap = year.labels[at] & 0xF;
            ++leaps;
        }
        ++count;
    };
    for (int position = start; position < first.count; ++position)
        add(first, position);
    for (int position = 0; position < end; ++position)
        add(second, position);
    const int newYearOffset =
        first.firstDays[static_cast<std::size_t>(start)] - januaryFirst(lunarYear);
    if (leaps > 1 || count != (leap ? 13 : 12) || newYearOffset + data::kNewYearBias < 0 ||
        newYearOffset + data::kNewYearBias > 0x7F)
        return 0;
    return bits | static_cast<std::uint32_t>(leap) << 13 |
           static_cast<std::uint32_t>(newYearOffset + data::kNewYearBias) << 17;
}

// The years computed so far; 0 means not yet (a valid word is never 0: its new-year field is
// at least 64 + 20).
std::array<std::atomic<std::uint32_t>, kMaxYear - kTableLastYear> astroYearCache{};
std::array<std::atomic<std::uint64_t>, kMaxYear - kTableLastYear> astroTermCache{};

// The lunar year lunarYear, -850..kMaxYear: the tables, after them astronomy.
TableYear lunarYearInfo(int lunarYear)
{
    if (lunarYear <= kTableLastYear)
        return tableYear(lunarYear);
    std::atomic<std::uint32_t> &slot =
        astroYearCache[static_cast<std::size_t>(lunarYear - kTableLastYear - 1)];
    std::uint32_t word = slot.load(std::memory_order_relaxed);
    if (word == 0) {
        word = astroYearWord(lunarYear);
        slot.store(word, std::memory_order_relaxed);
    }
    return yearOfWord(lunarYear, word);
}

// The term word of year y, -849..kMaxYear.
std::uint64_t termWordOf(int y)
{
    if (y <= kTableLastYear)
        return data::kTermYears[yearIndex(y, data::kTermFirstYear)];
    std::atomic<std::uint64_t> &slot =
        astroTermCache[static_cast<std::size_t>(y - kTableLastYear - 1)];
    std::uint64_t word = slot.load(std::memory_order_relaxed);
    if (word == 0) {
        word = astroTermWord(y);
        slot.store(word, std::memory_order_relaxed);
    }
    return word;
}

// Days of the first monthCount months of the year.
int daysBefore(const TableYear &year, int monthCount)
{
    if (year.irregular) {
        int days = 0;
        for (int k = 0; k < monthCount; ++k)
            days += year.irregular->days[static_cast<std::size_t>(k)];
        return days;
    }
    return 29 * monthCount + bitCount(year.bits & ((1u << monthCount) - 1));
}

// Days of the month at 0-based position in the year (leap month counted in order).
int monthLength(const TableYear &year, int position)
{
    return year.irregular ? year.irregular->days[static_cast<std::size_t>(position)]
                          : 29 + static_cast<int>((year.bits >> position) & 1);
}

// Month number and leap flag of the month at 0-based position in the year.
void monthLabel(const TableYear &year, int position, int &month, bool &leap)
{
    if (year.irregular) {
        const std::uint8_t label = year.irregular->labels[static_cast<std::size_t>(position)];
        month = label & 0xF;
        leap = (label & data::kLeapLabel) != 0;
        return;
    }
    leap = year.leap && position == year.leap;
    month = year.leap && position >= year.leap ? position : position + 1;
}

// Every lunar month of the tables in order: its first day and its name, and one entry more
// for the day after the last. Built once from the year words, so a day finds its month by
// one estimate and a step at most, not by a walk.
struct MonthEntry {
    int firstDay;
    std::int16_t lunarYear;
    std::uint8_t month; // 1..12, plus data::kLeapLabel for a leap month
};

// Kept out of line: inlined, its loops would weigh on every conversion's entry.
#if defined(__GNUC__)
__attribute__((noinline, cold))
#endif
std::vector<MonthEntry>
buildMonthIndex()
{
    std::vector<MonthEntry> months;
    // At most 13 months a year and the end mark: one allocation, not a doubling series.
    months.reserve(static_cast<std::size_t>(kTableLastYear - data::kLunarFirstYear + 1) * 13 + 1);
    for (int lunarYear = data::kLunarFirstYear; lunarYear <= kTableLastYear;
         lunarYear = nextYear(lunarYear)) {
        const TableYear year = tableYear(lunarYear);
        for (int i = 0; i < year.count; ++i) {
            int month = 0;
            bool leap = false;
            monthLabel(year, i, month, leap);
            months.push_back({year.newYear + daysBefore(year, i),
                              static_cast<std::int16_t>(lunarYear),
                              static_cast<std::uint8_t>(month | (leap ? data::kLeapLabel : 0))});
        }
        if (lunarYear == kTableLastYear)
            months.push_back({year.newYear + daysBefore(year, year.count), 0, 0});
    }
    return months;
}

const std::vector<MonthEntry> &monthIndex()
{
    static const std::vector<MonthEntry> index = buildMonthIndex();
    return index;
}

// Lunar date of a day number, for every day of the engine's years. Written field by field
// into out: a whole struct built first and copied costs a stalled load here.
void tableLunarDate(int dayNumber, LunarDate &out)
{
    const std::vector<MonthEntry> &index = monthIndex();
    const MonthEntry *months = index.data();
    const std::int64_t last = static_cast<std::int64_t>(index.size()) - 2; // the last real month
    // Days over the mean month as a multiply and a shift: 2^22 / 29.5306 = 142033.
    std::int64_t position = std::clamp<std::int64_t>(
        ((static_cast<std::int64_t>(dayNumber) - months[0].firstDay) * 142033) >> 22, 0, last);
    while (position < last && months[position + 1].firstDay <= dayNumber)
        ++position;
    while (position > 0 && months[position].firstDay > dayNumber)
        --position;
    const MonthEntry &entry = months[position];
    out.year = entry.lunarYear;
    out.month = entry.month & 0xF;
    out.day = dayNumber - entry.firstDay + 1;
    out.leap = (entry.month & data::kLeapLabel) != 0;
}

// Lunar date of day number dayNumber in calendar year y after the tables' last year.
void astroLunarDate(int y, int dayNumber, LunarDate &out)
{
    int lunarYear = y;
    TableYear year = lunarYearInfo(y);
    if (dayNumber < year.newYear) {
        lunarYear = y - 1;
        year = lunarYearInfo(lunarYear);
    }
    int offset = dayNumber - year.newYear;
    int position = 0;
    while (position < year.count - 1 && offset >= monthLength(year, position)) {
        offset -= monthLength(year, position);
        ++position;
    }
    int month = 0;
    bool leap = false;
    monthLabel(year, position, month, leap);
    out.year = lunarYear;
    out.month = month;
    out.day = offset + 1;
    out.leap = leap;
}

// Day number of a lunar date by the tables, or kNoDay when the date does not exist (day
// numbers run through 0 and below).
constexpr int kNoDay = INT_MIN;
int tableDayNumber(int lunarYear, int month, int day, bool leap)
{
    if (lunarYear < data::kLunarFirstYear || lunarYear > kMaxYear || lunarYear == 0 || month < 1 ||
        month > 12 || day < 1 || day > 30)
        return kNoDay;
    const TableYear year = lunarYearInfo(lunarYear);
    int position = -1;
    for (int i = 0; i < year.count && position < 0; ++i) {
        int labelMonth = 0;
        bool labelLeap = false;
        monthLabel(year, i, labelMonth, labelLeap);
        if (labelMonth == month && labelLeap == leap)
            position = i;
    }
    if (position < 0 || day > monthLength(year, position))
        return kNoDay;
    return year.newYear + daysBefore(year, position) + day - 1;
}

// The terms of year y: 小寒 from its day of the year, the others by the days between terms,
// two bits each above 14, unpacked once for the several lookups a date makes.
struct YearTerms {
    explicit YearTerms(int y)
    {
        const std::uint64_t word = termWordOf(y);
        xiaohan = januaryFirst(y) - 1 + static_cast<int>(word & 0x1F) - data::kTermStartBias;
        days[0] = xiaohan;
        std::uint64_t steps = word >> 5;
        for (std::size_t k = 1; k < days.size(); ++k, steps >>= 2)
            days[k] = days[k - 1] + 14 + static_cast<int>(steps & 3);
    }
    // Day number of term 1..24 (1 小寒).
    int day(int term) const { return days[static_cast<std::size_t>(term - 1)]; }
    int xiaohan;
    std::array<int, 24> days;
};

int termDayNumber(int y, int term)
{
    return YearTerms(y).day(term);
}

bool inEngineYears(int y)
{
    return y >= kMinYear && y <= kMaxYear && y != 0;
}

// Cycle index of the solar month of day number dayNumber in year y (month m), months
// beginning on the days of the 节 terms.
int monthCycleOf(int y, int m, int dayNumber, const YearTerms &terms)
{
    int cycleYear = y;
    int solarMonth = 0;
    if (dayNumber < terms.day(3)) {
        cycleYear = previousYear(y);
        solarMonth = dayNumber < terms.day(1) ? 11 : 12;
    } else if (m == 12 && y < kMaxYear && dayNumber >= YearTerms(nextYear(y)).day(1)) {
        solarMonth = 12; // the next year's 小寒 fell in December
    } else {
        // Term 2i + 1 opens solar month i, about 30.4 days apart: estimate, then step.
        const std::int64_t since = static_cast<std::int64_t>(dayNumber) - terms.day(3);
        solarMonth = static_cast<int>(std::clamp<std::int64_t>(since * 10 / 304 + 1, 1, 11));
        while (solarMonth < 11 && dayNumber >= terms.day(2 * solarMonth + 3))
            ++solarMonth;
        while (solarMonth > 1 && dayNumber < terms.day(2 * solarMonth + 1))
            --solarMonth;
    }
    // The traditional rule (五虎遁): the stem of solar month 1 (寅) follows the stem of the
    // year: 甲己 丙, 乙庚 戊, ...
    const int firstStem = (YearGanZhi(cycleYear) % 5) * 2 + 2;
    const int stem = (firstStem + (solarMonth - 1) % 10) % 10;
    const int branch = (solarMonth + 1) % 12;
    return GanZhiOf(stem, branch);
}

// Name index (SolarTermName) of the term on day number dayNumber in year y (month m), or -1.
int termOn(int y, int m, int dayNumber, const YearTerms &terms)
{
    // Terms lie 14 to 16 days apart: the one at or before the date is near this estimate.
    const int estimate = std::clamp((dayNumber - terms.xiaohan) * 2 / 31, 0, 23);
    // termIndex counts from 小寒 (term number termIndex + 1); name indexes count from 立春.
    for (int termIndex = std::max(estimate - 1, 0); termIndex <= std::min(estimate + 1, 23);
         ++termIndex)
        if (terms.day(termIndex + 1) == dayNumber)
            return (termIndex + 22) % 24;
    // Late December may hold the next year's 小寒.
    if (m == 12 && y < kMaxYear && YearTerms(nextYear(y)).day(1) == dayNumber)
        return 22;
    return -1;
}

// Day of the year as DayOfYearEx counts it (1582 keeps its missing ten) of a day number.
int nominalDayOfYear(int y, int dayNumber)
{
    const int dayOfYear = dayNumber - januaryFirst(y) + 1;
    return y == 1582 && dayNumber > kLastJulianDay ? dayOfYear + 10 : dayOfYear;
}

// --- the new-moon series ------------------------------------------------------------------

double frac(double x)
{
    return x - std::floor(x);
}

// Series lunar day of day number dayNumber in calendar year y (before the correction windows).
int seriesLunarDay(int y, int dayNumber)
{
    // Time in Julian centuries from 1900 (at the middle of year y) and the lunation number (the
    // book's k) counted from the new moon of 1900 January: Meeus, Astronomical Formulae for
    // Calculators, phases of the moon.
    const double centuries = (static_cast<double>(y) - 1899.5) / 100;
    const double lunation = std::floor((static_cast<double>(y) - 1900) * 12.3685);
    const double centuriesSquared = centuries * centuries;
    const double centuriesCubed = centuriesSquared * centuries;
    // Mean anomaly of the sun, mean anomaly of the moon and the moon's argument of latitude at
    // that lunation, in radians: Meeus, same chapter (whole turns per lunation dropped by frac).
    const double sunAnomalyStart =
        2 * kPi * frac(0.08084821133 * lunation) +
        (359.2242 - 0.0000333 * centuriesSquared - 0.00000347 * centuriesCubed) / kDegPerRad;
    const double moonAnomalyStart =
        2 * kPi * frac(0.07171366128 * lunation) +
        (306.0253 + 0.0107306 * centuriesSquared + 0.00001236 * centuriesCubed) / kDegPerRad;
    const double latitudeArgumentStart =
        2 * kPi * frac(0.08519585128 * lunation) +
        (21.2964 - 0.0016528 * centuriesSquared - 0.00000239 * centuriesCubed) / kDegPerRad;
    // Day number, in UTC+8, of the new moon `offset` lunations after that one.
    const auto newMoon = [&](int offset) {
        const double sunAnomaly = sunAnomalyStart + 0.507984293 * offset;
        const double moonAnomaly = moonAnomalyStart + 6.73377553 * offset;
        const double latitudeArgument = latitudeArgumentStart + 6.818486628 * offset;
        // New moon: Meeus, Astronomical Formulae for Calculators, phases of the moon
        // (truncated series). The mean month 29.53058868 is split into 29 + 0.53058868 and
        // 28 + 1.53058868; 693595 is the book's epoch 2415020 less 1721425, the Julian day
        // number of day number 0; 8/24 moves to UTC+8, 0.5 to days that begin at midnight.
        return 693595 + 29 * lunation + 28 * offset + 0.53058868 * lunation + 1.53058868 * offset +
               0.75933 - 0.0002172 * centuriesSquared - 0.000000155 * centuriesCubed -
               0.000837 * centuries + 8.0 / 24 + 0.5 +
               (0.1734 - 0.000393 * centuries) * std::sin(sunAnomaly) -
               0.4068 * std::sin(moonAnomaly) + 0.0021 * std::sin(2 * sunAnomaly) +
               0.0161 * std::sin(2 * moonAnomaly) + 0.0104 * std::sin(2 * latitudeArgument) -
               0.0074 * std::sin(sunAnomaly - moonAnomaly) -
               0.0051 * std::sin(sunAnomaly + moonAnomaly);
    };
    // The lunar day counts from the latest of the new moons offset = -1..13 on or before the
    // day. The moons follow each other by more than 28 days, so going down from the last one
    // that can lie on or before the day, the first that does is the latest, and once one lies
    // more than 29 days back every earlier one does too.
    const double meanStep = 28 + 1.53058868;
    // The series above without its periodic terms, at offset 0.
    const double meanFirst = 693595 + 29 * lunation + 0.53058868 * lunation + 0.75933 -
                             0.0002172 * centuriesSquared - 0.000000155 * centuriesCubed -
                             0.000837 * centuries + 8.0 / 24 + 0.5;
    const double reach =
        (static_cast<double>(dayNumber) + 1 + kNewMoonPeriodicBound - meanFirst) / meanStep;
    int offset = reach >= 13 ? 13 : reach < -1 ? -1 : static_cast<int>(std::floor(reach));
    for (; offset >= -1; --offset) {
        const double newMoonDay = std::floor(newMoon(offset));
        const double lag = dayNumber - newMoonDay;
        if (lag < 0)
            continue;
        return lag <= 29 ? static_cast<int>(lag) + 1 : -1;
    }
    return -1;
}

struct Window {
    int year, fromMonthDay, toMonthDay, shift;
};
// The calendar's own fitted corrections to the series' lunar day (all inside the table years,
// so they only matter to the series functions themselves).
constexpr std::array<Window, 3> kWindows = {
    {{1924, 305, 403, 1}, {2018, 1107, 1206, -1}, {2025, 407, 526, 1}}};

int seriesLunarDayOf(int y, int m, int d)
{
    int day = seriesLunarDay(y, DayNumber(y, m, d));
    if (day < 1)
        return day;
    const std::int64_t monthDay = static_cast<std::int64_t>(m) * 100 + d;
    for (const Window &window : kWindows) {
        if (y == window.year && monthDay >= window.fromMonthDay && monthDay <= window.toMonthDay) {
            day += window.shift;
            if (day == 31)
                day = 1;
            else if (day == 0)
                day = 30;
        }
    }
    return day;
}

// The calendar's own fitted correction to the month count of seriesLunarMonth, by era.
int yearAdjustment(int y)
{
    if (y <= -722)
        return 1;
    if (y <= -256)
        return 0;
    if (y == -255)
        return -2;
    if (y <= 8)
        return -3;
    if (y <= 23)
        return -2;
    if (y <= 237)
        return -3;
    if (y <= 240)
        return -2;
    return -3;
}

// Series lunar month of the date y-m-d whose series lunar day is lunarDay: 1..12, negated
// for a leap month.
int seriesLunarMonth(int y, int m, int d, int lunarDay)
{
    // Months since the epoch: the days from -849-01-21 to the day before the month's first
    // day, over the mean synodic month, rounded.
    const double lunations = std::nearbyint(
        (static_cast<double>(DayNumber(y, m, d)) + kLunationEpoch - lunarDay) / kSynodicMonth);
    // Less the leap months through this year, plus the calendar's own era correction: a count
    // of ordinary months.
    const std::int64_t monthCount =
        static_cast<std::int64_t>(lunations) - LeapMonthCount(y) + yearAdjustment(y);
    const int candidate = floorMod(monthCount, 12) + 1;
    const int previousLeap = y > kMinYear ? series::LeapMonthOf(y - 1) : -1;
    const int leap = series::LeapMonthOf(y);
    // A month begun in the December before, when it is last year's leap month.
    if (previousLeap == candidate && m == 1 && d < lunarDay)
        return -candidate;
    if (leap == candidate)
        return (m >= 3 || leap == 12) ? -candidate : candidate + 1;
    const int adjusted =
        (leap > candidate || (m < candidate && leap > 0)) ? candidate + 1 : candidate;
    return (adjusted - 1) % 12 + 1;
}

// 正月初一 of each year by the series search, cached: packed date, 0 unknown, or failure.
std::array<std::atomic<std::int32_t>, kSeriesLastYear - kMinYear + 1> newYearCache{};

constexpr std::int32_t packDate(int y, int m, int d)
{
    return (y + 1000) * 512 + m * 32 + d;
}

// The calendar date y-m-d of 正月初一 of lunarYear by the series.
bool seriesNewYear(int lunarYear, int &y, int &m, int &d)
{
    std::atomic<std::int32_t> &slot = newYearCache[static_cast<std::size_t>(lunarYear - kMinYear)];
    std::int32_t packed = slot.load(std::memory_order_relaxed);
    if (packed == 0) {
        int year = 0, month = 0, day = 0;
        packed = series::LunarToGregorian(lunarYear, 1, 1, false, year, month, day)
                     ? packDate(year, month, day)
                     : kCachedFailure;
        slot.store(packed, std::memory_order_relaxed);
    }
    if (packed == kCachedFailure)
        return false;
    y = packed / 512 - 1000;
    m = packed / 32 % 16;
    d = packed % 32;
    return true;
}

// Moment of term number term (1 小寒) of year, as a real day of the year.
double seriesTermMoment(int year, int term)
{
    const double astronomical = year <= 0 ? year + 1 : year;
    const double sinceYear100 = astronomical - 100;
    const double termNumber = term;
    // A fitted closed formula: the mean moment as a Julian day (a mean year, and a 24th of it
    // per term), the sun's equation of centre as a time in days (of its anomaly at the term's
    // longitude, negated; the eccentricity falling slowly), and one small periodic term.
    const double meanMoment =
        ((365.2423112 - 6.4e-14 * sinceYear100 * sinceYear100) - 3.047e-8 * sinceYear100) *
            astronomical +
        15.218427 * termNumber + 1721050.71301;
    const double negatedAnomaly = 0.0003 * astronomical - 0.372781384 - 0.2617913325 * termNumber;
    const double centreEquation =
        (1.945 * std::sin(negatedAnomaly) - 0.01206 * std::sin(2 * negatedAnomaly)) *
        (1.048994 - 0.00002583 * astronomical);
    const double periodic =
        -0.0018 * std::sin(2.313908653 * astronomical - 0.439822951 - 3.0443 * termNumber);
    // 1721425: the Julian day number of day number 0.
    return meanMoment + centreEquation + periodic - DayNumber(year <= 0 ? year + 1 : year, 1, 0) -
           1721425;
}

// Integer part of a day count, held within int for absurd years.
int floorToInt(double days)
{
    const double floored = std::floor(days);
    return floored >= INT_MAX ? INT_MAX : floored <= INT_MIN ? INT_MIN : static_cast<int>(floored);
}

} // namespace

// --- calendar dates -----------------------------------------------------------------------

int CalendarKindOf(int y, int m, int d)
{
    const std::int64_t key = packedKey(y, m, d);
    if (key < packedKey(1582, 10, 5))
        return 1;
    return key < packedKey(1582, 10, 15) ? 0 : 2;
}

bool IsLeapYearEx(int y)
{
    if (y >= 1583)
        return gregorianLeap(y);
    return astronomicalYear(y) % 4 == 0;
}

int DaysInMonthEx(int y, int m)
{
    if (m < 1 || m > 12)
        return 0;
    return kMonthDays[static_cast<std::size_t>(m - 1)] + (m == 2 && IsLeapYearEx(y) ? 1 : 0);
}

int DayOfYearEx(int y, int m, int d)
{
    // Months outside 1..12 add nothing below 1 and the whole year above 12.
    const int before = std::clamp(m, 1, 13) - 1;
    const bool leapDay = before >= 2 && IsLeapYearEx(y);
    return clampToInt(static_cast<std::int64_t>(d) +
                      kDaysBeforeMonth[static_cast<std::size_t>(before)] + (leapDay ? 1 : 0));
}

int DayNumber(int y, int m, int d)
{
    const int kind = CalendarKindOf(y, m, d);
    if (kind == 0)
        return 0;
    // Day count: the days before the year's 01-01 plus the day of the year. 1582's days of the
    // year run on through the ten days the reform left out.
    const std::int64_t count = static_cast<std::int64_t>(januaryFirst(y)) - 1 +
                               DayOfYearEx(y, m, d) - (y == 1582 && kind == 2 ? 10 : 0);
    return clampToInt(count);
}

bool DateOfDayNumber(int dayNumber, int &y, int &m, int &d)
{
    std::int64_t year = 1;
    std::int64_t rest = dayNumber; // 1-based day of the year once the year is found
    const int firstDay = kJanuaryFirsts.front(), endDay = kJanuaryFirsts.back();
    if (dayNumber >= firstDay && dayNumber < endDay) {
        // The engine's years from the table: estimate by the mean year (2^20 / 365.25 =
        // 2870.9), then step to the year whose 01-01 is the last at or before the day.
        std::size_t slot = static_cast<std::size_t>(
            std::min<std::int64_t>((static_cast<std::int64_t>(dayNumber - firstDay) * 2871) >> 20,
                                   static_cast<std::int64_t>(kJanuaryFirsts.size()) - 2));
        while (kJanuaryFirsts[slot + 1] <= dayNumber)
            ++slot;
        while (kJanuaryFirsts[slot] > dayNumber)
            --slot;
        year = kMinYear + static_cast<int>(slot);
        rest = dayNumber - kJanuaryFirsts[slot] + 1;
        if (year == 1582 && dayNumber > kLastJulianDay)
            rest += 10; // named past the ten days the reform left out
    } else if (dayNumber > kLastJulianDay) {
        // Gregorian, in closed form over 400-year eras of years that begin on 1 March, so the
        // leap day ends the year (day 0 of the count below is 0000-03-01): Howard Hinnant,
        // "chrono-Compatible Low-Level Date Algorithms" (civil_from_days).
        const std::int64_t sinceMarchOfYear0 = static_cast<std::int64_t>(dayNumber) + 305;
        const std::int64_t era = sinceMarchOfYear0 / 146097;
        const std::int64_t dayOfEra = sinceMarchOfYear0 - era * 146097;
        const std::int64_t yearOfEra =
            (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const std::int64_t dayOfMarchYear =
            dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const std::int64_t monthFromMarch = (5 * dayOfMarchYear + 2) / 153; // 0 is March
        const int dayOfMonth =
            static_cast<int>(dayOfMarchYear - (153 * monthFromMarch + 2) / 5 + 1);
        const int monthOfYear =
            static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
        const std::int64_t gregorianYear = yearOfEra + era * 400 + (monthOfYear <= 2 ? 1 : 0);
        if (gregorianYear > INT_MAX)
            return false;
        y = static_cast<int>(gregorianYear);
        m = monthOfYear;
        d = dayOfMonth;
        return true;
    } else {
        // Julian: four-year cycles of 1461 days from astronomical year 1, its fourth year leap.
        const std::int64_t sinceYear1 = static_cast<std::int64_t>(dayNumber) + kJulianShift - 1;
        const std::int64_t cycles = floorDiv(sinceYear1, 1461);
        const std::int64_t dayOfCycle = sinceYear1 - cycles * 1461;
        const std::int64_t yearOfCycle = std::min<std::int64_t>(dayOfCycle / 365, 3);
        const std::int64_t astronomical = 1 + 4 * cycles + yearOfCycle;
        year = astronomical <= 0 ? astronomical - 1 : astronomical;
        rest = dayOfCycle - 365 * yearOfCycle + 1;
    }
    if (year < kMinYear || year > INT_MAX)
        return false;
    const int foundYear = static_cast<int>(year);
    const int leapDay = IsLeapYearEx(foundYear) ? 1 : 0;
    // The month from a low estimate (months have at most 31 days), stepped on at most twice.
    int month = static_cast<int>(std::min<std::int64_t>((rest - 1) / 31 + 1, 12));
    // Days of the year before month monthNumber.
    auto before = [&](int monthNumber) {
        return kDaysBeforeMonth[static_cast<std::size_t>(monthNumber - 1)] +
               (monthNumber > 2 ? leapDay : 0);
    };
    while (month < 12 && rest > before(month + 1))
        ++month;
    y = foundYear;
    m = month;
    d = static_cast<int>(rest - before(month));
    return true;
}

int CompareDates(int y1, int m1, int d1, int y2, int m2, int d2)
{
    if (y1 != y2)
        return y1 > y2 ? 1 : -1;
    if (m1 != m2)
        return m1 > m2 ? 1 : -1;
    if (d1 != d2)
        return d1 > d2 ? 1 : -1;
    return 0;
}

int CompareLunarDates(int year1, int month1, int day1, bool leap1, int year2, int month2, int day2,
                      bool leap2)
{
    if (year1 != year2)
        return year1 > year2 ? 1 : -1;
    if (month1 != month2)
        return month1 > month2 ? 1 : -1;
    if (leap1 != leap2)
        return leap1 ? 1 : -1;
    if (day1 != day2)
        return day1 > day2 ? 1 : -1;
    return 0;
}

// --- lunar dates --------------------------------------------------------------------------

int series::LeapMonthOf(int lunarYear)
{
    if (lunarYear < kMinYear || lunarYear > kSeriesLastYear)
        return -1;
    const char digit = kLeapTable[static_cast<std::size_t>(lunarYear - kMinYear)];
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'c')
        return digit - 'a' + 10;
    return -1;
}

int LeapMonthOf(int lunarYear)
{
    if (lunarYear < kMinYear || lunarYear > kMaxYear || lunarYear == 0)
        return -1;
    const TableYear year = lunarYearInfo(lunarYear);
    if (!year.irregular)
        return year.leap;
    for (int i = 0; i < year.count; ++i) {
        int month = 0;
        bool leap = false;
        monthLabel(year, i, month, leap);
        if (leap)
            return month;
    }
    return 0;
}

int LeapMonthCount(int year)
{
    // Running count over the tables, built once.
    static const std::array<int, kTableLastYear - kMinYear + 1> counts = [] {
        std::array<int, kTableLastYear - kMinYear + 1> running{};
        int leapYears = 0;
        for (int y = kMinYear; y <= kTableLastYear; ++y) {
            if (y != 0 && LeapMonthOf(y) > 0)
                ++leapYears;
            running[static_cast<std::size_t>(y - kMinYear)] = leapYears;
        }
        return running;
    }();
    if (year < kMinYear)
        return 0;
    if (year > kMaxYear)
        year = kMaxYear;
    if (year <= kTableLastYear)
        return counts[static_cast<std::size_t>(year - kMinYear)];
    // After the tables, year by year from the computed years (cached once computed).
    int leapYears = counts.back();
    for (int y = kTableLastYear + 1; y <= year; ++y)
        leapYears += LeapMonthOf(y) > 0 ? 1 : 0;
    return leapYears;
}

int series::LunarDayOf(int y, int m, int d)
{
    return seriesLunarDayOf(y, m, d);
}

int series::LunarMonthOf(int y, int m, int d)
{
    return seriesLunarMonth(y, m, d, seriesLunarDayOf(y, m, d));
}

bool series::GregorianToLunar(int y, int m, int d, LunarDate &out)
{
    if (y < kMinYear || y > kSeriesLastYear)
        return false;
    const int day = seriesLunarDayOf(y, m, d);
    const int month = seriesLunarMonth(y, m, d, day);
    int year = y;
    int newYearY = 0, newYearM = 0, newYearD = 0;
    if (seriesNewYear(y, newYearY, newYearM, newYearD) &&
        CompareDates(y, m, d, newYearY, newYearM, newYearD) < 0)
        year = y - 1;
    out = {year, month < 0 ? -month : month, day, month < 0};
    return true;
}

bool series::LunarToGregorian(int lunarYear, int lunarMonth, int lunarDay, bool leap, int &y,
                              int &m, int &d)
{
    // Every probe lies in lunarYear or the year after it; outside these bounds they all fail.
    if (lunarYear < kMinYear - 1 || lunarYear > kSeriesLastYear)
        return false;
    if (leap) {
        const int leapMonth = series::LeapMonthOf(lunarYear);
        if ((leapMonth < 0 ? 0 : leapMonth) != lunarMonth)
            return false;
    }
    int lo = DayNumber(lunarYear, 1, 1);
    int hi = DayNumber(lunarYear + 1, 12, 31);
    int probeYear = lunarYear;
    int previousMonth = 0;
    enum class Step { None, Up, Down } last = Step::None;
    bool odd = false;
    for (int steps = 1; hi > lo; ++steps) {
        if (steps > 100)
            return false;
        const int mid = (lo + hi) / 2 + (odd ? 1 : 0);
        if (hi - lo == 1)
            odd = true;
        int midY = 0, midM = 0, midD = 0; // the calendar date of day number mid
        if (!DateOfDayNumber(mid, midY, midM, midD) || midY < kMinYear || midY > kSeriesLastYear)
            return false;
        const int day = seriesLunarDayOf(midY, midM, midD);
        int month = seriesLunarMonth(midY, midM, midD, day);
        const bool probeLeap = month < 0;
        month = probeLeap ? -month : month;
        if (last == Step::Up && month < previousMonth)
            ++probeYear;
        else if (last == Step::Down && month > previousMonth)
            --probeYear;
        const int order = CompareLunarDates(probeYear, month, day, probeLeap, lunarYear, lunarMonth,
                                            lunarDay, leap);
        if (order == 0) {
            y = midY;
            m = midM;
            d = midD;
            return true;
        }
        if (order < 0) {
            lo = mid;
            last = Step::Up;
        } else {
            hi = mid;
            last = Step::Down;
        }
        previousMonth = month;
    }
    return false;
}

int LunarDayOf(int y, int m, int d)
{
    LunarDate lunar;
    return GregorianToLunar(y, m, d, lunar) ? lunar.day : -1;
}

int LunarMonthOf(int y, int m, int d)
{
    LunarDate lunar;
    if (!GregorianToLunar(y, m, d, lunar))
        return 0;
    return lunar.leap ? -lunar.month : lunar.month;
}

bool GregorianToLunar(int y, int m, int d, LunarDate &out)
{
    // The checks and the day count of DayNumber, folded into one pass: this runs for every
    // cell the calendar draws.
    if (y < kMinYear || y > kMaxYear || y == 0 || m < 1 || m > 12 || d < 1)
        return false;
    const auto month = static_cast<std::size_t>(m - 1);
    const auto year = static_cast<std::size_t>(y - kMinYear);
    const int janFirst = kJanuaryFirsts[year];
    // 1582, no leap year, is ten days short: its length says nothing of a leap day.
    const int leapDay = y == 1582 ? 0 : kJanuaryFirsts[year + 1] - janFirst - 365;
    if (d > kMonthDays[month] + (m == 2 ? leapDay : 0))
        return false;
    int shift = 0; // the ten days the reform left out
    if (y == 1582 && m == 10) {
        if (d >= 5 && d <= 14) {
            out = {y, 10, -1, false};
            return true;
        }
        shift = d >= 15 ? 10 : 0;
    } else if (y == 1582 && m > 10) {
        shift = 10;
    }
    const int dayNumber =
        janFirst - 1 + kDaysBeforeMonth[month] + (m > 2 ? leapDay : 0) + d - shift;
    if (y > kTableLastYear)
        astroLunarDate(y, dayNumber, out);
    else
        tableLunarDate(dayNumber, out);
    return true;
}

bool LunarToGregorian(int lunarYear, int lunarMonth, int lunarDay, bool leap, int &y, int &m,
                      int &d)
{
    const int dayNumber = tableDayNumber(lunarYear, lunarMonth, lunarDay, leap);
    int year = 0, month = 0, day = 0;
    if (dayNumber == kNoDay || !DateOfDayNumber(dayNumber, year, month, day) || year < kMinYear ||
        year > kMaxYear)
        return false;
    y = year;
    m = month;
    d = day;
    return true;
}

std::string LunarDayName(int day)
{
    if (day < 1 || day > 30)
        return {};
    // Two characters of three bytes each, composed once at compile time.
    static constexpr auto kNames = [] {
        std::array<std::array<char, 6>, 30> names{};
        for (int number = 1; number <= 30; ++number) {
            const int tens = number / 10, units = number % 10;
            const std::string_view first = units == 0 ? (number == 10   ? "初"
                                                         : number == 20 ? "二"
                                                                        : "三")
                                                      : kTensPrefix[tens];
            const std::string_view second = units == 0 ? "十" : kDigits[units - 1];
            auto &name = names[number - 1];
            for (std::size_t i = 0; i < 3; ++i) {
                name[i] = first[i];
                name[i + 3] = second[i];
            }
        }
        return names;
    }();
    const auto &name = kNames[static_cast<std::size_t>(day - 1)];
    return std::string(name.data(), name.size());
}

// --- cyclic names, zodiac, solar terms, constellations --------------------------------------

std::string GanZhiName(int index)
{
    if (index < 0 || index > 59)
        return {};
    const auto &name = kGanZhi[static_cast<std::size_t>(index)];
    return std::string(name.data(), name.size());
}

int GanZhiOf(int stem, int branch)
{
    // Stem and branch of one cycle index have the same parity; 6 and -5 solve the two
    // remainders (6 = 1 mod 10 and 0 mod 12, -5 = 0 mod 10 and 1 mod 12).
    if (stem < 0 || stem > 9 || branch < 0 || branch > 11 || (stem - branch) % 2 != 0)
        return -1;
    return (6 * stem - 5 * branch + 60) % 60;
}

int YearGanZhi(int year)
{
    return floorMod(static_cast<std::int64_t>(year) - (year > 0 ? 4 : 3), 60);
}

int series::SolarTermDay(int year, int term)
{
    return floorToInt(seriesTermMoment(year, term));
}

double SolarTermDayOfYear(int year, int term)
{
    return seriesTermMoment(year, term);
}

int SolarTermDay(int year, int term)
{
    if (term < 1 || term > 24 || year < kMinYear || year > kMaxYear || year == 0)
        return 0;
    return nominalDayOfYear(year, termDayNumber(year, term));
}

int YearGanZhiOfDate(int y, int m, int d)
{
    const bool beforeSpring = inEngineYears(y) && DayNumber(y, m, d) < YearTerms(y).day(3); // 立春
    return YearGanZhi(beforeSpring ? previousYear(y) : y);
}

int MonthGanZhi(int y, int m, int d)
{
    if (!inEngineYears(y))
        return -1;
    return monthCycleOf(y, m, DayNumber(y, m, d), YearTerms(y));
}

int DayGanZhi(int y, int m, int d)
{
    // The sixty-day cycle runs on unbroken through every calendar change: a fixed offset from
    // the day count (before year 1 counted out here, with the Julian leap days).
    std::int64_t dayCount = 0;
    if (y >= 1) {
        dayCount = static_cast<std::int64_t>(DayNumber(y, m, d)) + 2;
    } else {
        const std::int64_t leapDays = y < 0 ? -((3 - static_cast<std::int64_t>(y)) / 4) : 0;
        dayCount = 365 * static_cast<std::int64_t>(y) + DayOfYearEx(y, m, d) + leapDays;
    }
    return floorMod(dayCount + 12, 60);
}

int AnimalOfYear(int lunarYear)
{
    return floorMod(static_cast<std::int64_t>(lunarYear) - (lunarYear > 0 ? 4 : 3), 12);
}

std::string AnimalName(int index)
{
    if (index < 0 || index > 11)
        return {};
    return text(kAnimals[static_cast<std::size_t>(index)]);
}

bool SolarTermDate(int year, int termIndex, int &month, int &day)
{
    if (termIndex < 0 || termIndex > 23 || year < kMinYear || year > kMaxYear || year == 0)
        return false;
    int termYear = 0;
    if (!DateOfDayNumber(termDayNumber(year, termIndex + 1), termYear, month, day))
        return false;
    if (termYear != year) // 小寒 in the December before
        month = 0;
    return true;
}

std::string SolarTermOfDate(int y, int m, int d)
{
    if (!inEngineYears(y) || !validDate(y, m, d) || CalendarKindOf(y, m, d) == 0)
        return {};
    return SolarTermName(termOn(y, m, DayNumber(y, m, d), YearTerms(y)));
}

bool FactsOfDate(int y, int m, int d, DateFacts &out)
{
    if (!GregorianToLunar(y, m, d, out.lunar))
        return false;
    if (CalendarKindOf(y, m, d) == 0) {
        out.yearCycle = YearGanZhiOfDate(y, m, d);
        out.monthCycle = MonthGanZhi(y, m, d);
        out.dayCycle = DayGanZhi(y, m, d);
        out.term = -1;
        return true;
    }
    // One day number and one term word for every field.
    const int dayNumber = DayNumber(y, m, d);
    const YearTerms terms(y);
    out.yearCycle = YearGanZhi(dayNumber < terms.day(3) ? previousYear(y) : y);
    out.monthCycle = monthCycleOf(y, m, dayNumber, terms);
    out.dayCycle = floorMod(static_cast<std::int64_t>(dayNumber) + 14, 60);
    out.term = termOn(y, m, dayNumber, terms);
    return true;
}

std::string SolarTermName(int index)
{
    if (index < 0 || index > 23)
        return {};
    return text(kTermNames[static_cast<std::size_t>(index)]);
}

int ConstellationOf(int m, int d)
{
    const std::int64_t monthDay = static_cast<std::int64_t>(m) * 100 + d;
    if (monthDay < kConstellationStarts[0])
        return 9;
    int i = 0;
    while (i < 11 && monthDay >= kConstellationStarts[static_cast<std::size_t>(i + 1)])
        ++i;
    return (i + 10) % 12;
}

std::string ConstellationName(int index)
{
    if (index < 0 || index > 11)
        return {};
    return text(kConstellations[static_cast<std::size_t>(index)]);
}

} // namespace tevuna::calendar
