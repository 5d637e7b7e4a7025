// The years after the tables, computed from astronomy: every day of 2101-2500 against an
// independent astronomical computation (tests/calendar/data/*-2101-2500.txt, made by
// scripts/make-lunar-2101-2500.js), and the astronomy itself against the official tables.
#include "calendar/Astronomy.h"
#include "calendar/CnCalendar.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cal = tevuna::calendar;
namespace astro = tevuna::calendar::astro;

namespace {

std::string dataPath(const char *name)
{
    const char *root = std::getenv("TEVUNA_SOURCE_DIR");
    return std::string(root ? root : TEVUNA_SOURCE_DIR_FALLBACK) + "/tests/calendar/data/" + name;
}

std::vector<std::string> dataLines(const char *name)
{
    std::ifstream in(dataPath(name));
    EXPECT_TRUE(in.good()) << dataPath(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

struct Month {
    int lunarYear, month;
    bool leap;
    int firstDay; // day number
    int days;
};

int dayNumberOf(const std::string &iso)
{
    return cal::DayNumber(std::stoi(iso.substr(0, 4)), std::stoi(iso.substr(5, 2)),
                          std::stoi(iso.substr(8, 2)));
}

// Beijing time of a TT moment as "YYYY-MM-DDTHH:MM", as the reference writes its moments.
std::string beijing(double jde)
{
    const double local = astro::BeijingTime(jde) + 0.5;
    const int dayNumber = static_cast<int>(std::floor(local)) - 1721425;
    const int minutes = static_cast<int>(std::floor((local - std::floor(local)) * 1440));
    int y = 0, m = 0, d = 0;
    cal::DateOfDayNumber(dayNumber, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", y, m, d, minutes / 60,
                  minutes % 60);
    return text;
}

// The days where the engine and the reference part, each the effect of one new moon or term
// within minutes of midnight (Beijing time), where two computations a minute apart fall on
// either side. No new moon of 2101-2500 is such a case: every lunar date agrees, even where
// the engine's new moon lies within a minute of midnight (2372-02-06 00:00:xx, 2498-01-23
// 00:00:xx, 2261-01-31 23:59:xx). Nine terms
// are, each a minute or less before midnight by the engine (Meeus' new moons, truncated
// VSOP87, Espenak–Meeus ΔT) and at or just after it by the reference, whose ΔT is 13 to 43
// seconds smaller in these centuries; none of them moves a month or a leap month.
struct KnownTerm {
    int year, term;    // term number 1 (小寒) .. 24 (冬至)
    const char *times; // engine / reference, UTC+8
};
// clang-format off
constexpr std::array<KnownTerm, 9> kKnownTerms = {{
    {2191, 14, "大暑 2191-07-22 23:59:53 / 07-23 00:00"},
    {2233, 17, "白露 2233-09-07 23:59:48 / 09-08 00:00"},
    {2295, 11, "芒种 2295-06-05 23:59:47 / 06-06 00:00"},
    {2318, 18, "秋分 2318-09-23 23:59:49 / 09-24 00:00"},
    {2343, 10, "小满 2343-05-21 23:59:50 / 05-22 00:00"},
    {2397, 4, "雨水 2397-02-18 23:59:53 / 02-19 00:00"},
    {2415, 11, "芒种 2415-06-05 23:59:35 / 06-06 00:00"},
    {2452, 21, "立冬 2452-11-06 23:59:46 / 11-07 00:01"},
    {2482, 19, "寒露 2482-10-07 23:58:54 / 10-08 00:00"},
}};
// clang-format on

class AfterTables : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const std::string &line : dataLines("lunar-months-2101-2500.txt")) {
            std::istringstream s(line);
            Month mo{};
            int leap = 0;
            std::string first;
            s >> mo.lunarYear >> mo.month >> leap >> first >> mo.days;
            mo.leap = leap != 0;
            mo.firstDay = dayNumberOf(first);
            months_.push_back(mo);
        }
        for (const std::string &line : dataLines("solar-terms-2101-2500.txt")) {
            std::istringstream s(line);
            int year = 0;
            s >> year;
            std::array<std::string, 24> days;
            for (std::string &v : days)
                s >> v;
            terms_[year] = days;
        }
    }
    static std::vector<Month> months_;
    static std::map<int, std::array<std::string, 24>> terms_;
};
std::vector<Month> AfterTables::months_;
std::map<int, std::array<std::string, 24>> AfterTables::terms_;

TEST_F(AfterTables, EveryDayAgreesWithTheReference)
{
    ASSERT_FALSE(months_.empty());
    const int first = cal::DayNumber(2101, 1, 1), last = cal::DayNumber(2500, 12, 31);
    ASSERT_LE(months_.front().firstDay, first);
    int agreed = 0;
    for (std::size_t i = 0; i < months_.size(); ++i) {
        const Month &mo = months_[i];
        if (i + 1 < months_.size()) {
            ASSERT_EQ(mo.firstDay + mo.days, months_[i + 1].firstDay);
        }
        for (int day = 1; day <= mo.days; ++day) {
            const int dayNumber = mo.firstDay + day - 1;
            if (dayNumber < first || dayNumber > last)
                continue;
            int y = 0, m = 0, d = 0;
            ASSERT_TRUE(cal::DateOfDayNumber(dayNumber, y, m, d));
            cal::LunarDate l;
            ASSERT_TRUE(cal::GregorianToLunar(y, m, d, l)) << y << "-" << m << "-" << d;
            // Every date the engine names leads back to its day.
            int by = 0, bm = 0, bd = 0;
            ASSERT_TRUE(cal::LunarToGregorian(l.year, l.month, l.day, l.leap, by, bm, bd))
                << y << "-" << m << "-" << d;
            ASSERT_EQ(cal::DayNumber(by, bm, bd), dayNumber);
            EXPECT_TRUE(l.year == mo.lunarYear && l.month == mo.month && l.leap == mo.leap &&
                        l.day == day)
                << y << "-" << m << "-" << d << ": engine " << l.year << "/" << (l.leap ? "闰" : "")
                << l.month << "/" << l.day << ", reference " << mo.lunarYear << "/"
                << (mo.leap ? "闰" : "") << mo.month << "/" << day;
            agreed +=
                l.year == mo.lunarYear && l.month == mo.month && l.leap == mo.leap && l.day == day;
        }
        if (mo.days == 29 && mo.lunarYear > 2100) {
            int y = 0, m = 0, d = 0;
            EXPECT_FALSE(cal::LunarToGregorian(mo.lunarYear, mo.month, 30, mo.leap, y, m, d));
        }
        if (mo.lunarYear > 2100 && mo.lunarYear < 2500 && mo.leap) {
            EXPECT_EQ(cal::LeapMonthOf(mo.lunarYear), mo.month) << mo.lunarYear;
        }
    }
    std::printf("2101-2500: %d of %d days agree\n", agreed, last - first + 1);
    EXPECT_EQ(agreed, last - first + 1);
}

// The astronomy against the official calendar's tables, which rest on modern ephemerides:
// since 1929 (Beijing time UTC+8; before it the calendar counted in the local time of
// Beijing, 14 minutes behind) every term day and every month's first day agree.
TEST(Astronomy, AgreesWithTheOfficialTablesSince1929)
{
    for (int y = 1929; y <= cal::kTableLastYear; ++y)
        for (int n = 1; n <= 24; ++n)
            ASSERT_EQ(astro::BeijingDayNumber(astro::SolarTermMoment(y, n)),
                      cal::DayNumber(y, 1, 0) + cal::SolarTermDay(y, n))
                << y << " term " << n << " at " << beijing(astro::SolarTermMoment(y, n));
    int months = 0;
    for (int dayNumber = cal::DayNumber(1929, 1, 1); dayNumber <= cal::DayNumber(2100, 12, 31);
         ++dayNumber) {
        int y = 0, m = 0, d = 0;
        cal::DateOfDayNumber(dayNumber, y, m, d);
        if (cal::LunarDayOf(y, m, d) != 1)
            continue;
        ++months;
        // The new moon nearest the day: the last one before two days after it.
        const int k = astro::LunationAtOrBefore(dayNumber + 1721425 + 2.0);
        ASSERT_EQ(astro::BeijingDayNumber(astro::NewMoonMoment(k)), dayNumber)
            << y << "-" << m << "-" << d << " new moon " << beijing(astro::NewMoonMoment(k));
    }
    EXPECT_GT(months, 2100);
}

// Known moments, Beijing time, to the minute: J. Meeus' worked examples and published times.
TEST(Astronomy, KnownMoments)
{
    // Meeus, ch. 49: the new moon of 1977 February 18, 3h37m40s TT.
    EXPECT_NEAR(astro::NewMoonMoment(-283), 2443192.65118, 1.0 / 86400);
    // Meeus, ch. 27 example: the June solstice of 1962, JDE 2437837.39245 (error < 1 min).
    EXPECT_NEAR(astro::SolarTermMoment(1962, 12), 2437837.39245, 1.0 / 1440);
    // ΔT: 63.8 s measured in 2000, and the long-term parabola far from now.
    EXPECT_NEAR(astro::DeltaTSeconds(2000), 63.8, 0.5);
    EXPECT_NEAR(astro::DeltaTSeconds(2500), -20 + 32 * 6.8 * 6.8, 0.01);
    // 2100-12-31's first day of a month, the last new moon of the tables' years.
    EXPECT_EQ(beijing(astro::NewMoonMoment(astro::LunationAtOrBefore(2488434.0))).substr(0, 10),
              "2100-12-31");
}

TEST(AfterTablesEngine, RangeEndsAt2500)
{
    cal::LunarDate l;
    EXPECT_TRUE(cal::GregorianToLunar(2500, 12, 31, l));
    EXPECT_FALSE(cal::GregorianToLunar(2501, 1, 1, l));
    int m = 0, d = 0;
    EXPECT_TRUE(cal::SolarTermDate(2500, 23, m, d));
    EXPECT_FALSE(cal::SolarTermDate(2501, 0, m, d));
    EXPECT_EQ(cal::LeapMonthOf(2501), -1);
    EXPECT_GE(cal::MonthGanZhi(2500, 12, 31), 0);
    EXPECT_EQ(cal::MonthGanZhi(2501, 1, 1), -1);
    // The leap-month count goes on past the tables, one per year with a leap month.
    for (int y = 2095; y <= 2500; ++y)
        ASSERT_EQ(cal::LeapMonthCount(y) - cal::LeapMonthCount(y - 1), cal::LeapMonthOf(y) > 0)
            << y;
}

} // namespace
