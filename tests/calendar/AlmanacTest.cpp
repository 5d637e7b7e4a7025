// The day's almanac: known days, the edges of the engine's years, and every day of 1901-2100
// against the committed reference (tests/calendar/data/almanac-1901-2100.tsv.gz, made by
// scripts/make-almanac-reference.js), field by field.
#include "calendar/Almanac.h"
#include "calendar/CnCalendar.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cal = tevuna::calendar;

namespace {

std::string joined(const std::vector<std::string> &list)
{
    std::string s;
    for (const std::string &w : list)
        s += (s.empty() ? "" : " ") + w;
    return s.empty() ? "-" : s;
}

struct Known {
    int y, m, d;
    const char *yi, *ji, *chong, *sha, *zhishen;
    bool huangdao;
    const char *jianchu, *xiu;
    bool xiuLucky;
    const char *pengzu, *xishen, *fushen, *caishen;
};

// Days checked by hand against the tables: 春节 2024 (丙寅月 甲辰日) and 1901-01-01 (戊子月
// 己卯日).
const Known kKnown[] = {
    {2024, 2, 10, "嫁娶 开光 求嗣 会亲友 安床 牧养 塑绘 针灸",
     "入宅 移徙 出火 分居 安香 作灶 开市 交易 立券 安葬 动土 伐木", "狗（戊戌）", "南", "金匮",
     true, "满", "氐", false, "甲不开仓财物耗散 辰不哭泣必主重丧", "东北", "正北", "东北"},
    {1901, 1, 1, "祭祀 平治道涂 修坟 除服 成服 馀事勿取", "移徙 入宅 嫁娶 掘井 安葬", "鸡（癸酉）",
     "西", "玉堂", true, "平", "尾", true, "己不破券二比并亡 卯不穿井水泉不香", "东北", "正北",
     "正北"},
};

TEST(Almanac, KnownDays)
{
    for (const Known &k : kKnown) {
        SCOPED_TRACE(std::to_string(k.y) + "-" + std::to_string(k.m) + "-" + std::to_string(k.d));
        cal::DayAlmanac a;
        ASSERT_TRUE(cal::AlmanacOf(k.y, k.m, k.d, a));
        EXPECT_EQ(joined(a.yi), k.yi);
        EXPECT_EQ(joined(a.ji), k.ji);
        EXPECT_EQ(a.chong, k.chong);
        EXPECT_EQ(a.sha, k.sha);
        EXPECT_EQ(a.zhishen, k.zhishen);
        EXPECT_EQ(a.huangdao, k.huangdao);
        EXPECT_EQ(a.jianchu, k.jianchu);
        EXPECT_EQ(a.xiu, k.xiu);
        EXPECT_EQ(a.xiuLucky, k.xiuLucky);
        EXPECT_EQ(a.pengzu, k.pengzu);
        EXPECT_EQ(a.xishen, k.xishen);
        EXPECT_EQ(a.fushen, k.fushen);
        EXPECT_EQ(a.caishen, k.caishen);
    }
}

// 建 is the day whose branch is the month's: on a 节 day the month's branch moves on with the
// day's, so the 值星 of the day before repeats.
TEST(Almanac, JianchuRepeatsOnTheJieDay)
{
    // 立春 2024 is 02-04 (戊戌日), 小寒 2024 is 01-06.
    for (const auto &[m, d] : {std::pair{2, 4}, std::pair{1, 6}}) {
        cal::DayAlmanac before, on;
        ASSERT_TRUE(cal::AlmanacOf(2024, m, d - 1, before));
        ASSERT_TRUE(cal::AlmanacOf(2024, m, d, on));
        EXPECT_EQ(before.jianchu, on.jianchu) << m << "-" << d;
    }
}

TEST(Almanac, RefusesWhatTheEngineDoesNotHave)
{
    cal::DayAlmanac a;
    a.xiu = "untouched";
    for (const std::array<int, 3> &date :
         {std::array{cal::kMaxYear + 1, 1, 1}, std::array{cal::kMinYear - 1, 12, 31},
          std::array{0, 6, 1}, std::array{1582, 10, 5}, std::array{1582, 10, 14},
          std::array{2023, 2, 29}, std::array{2024, 13, 1}, std::array{2024, 0, 1},
          std::array{2024, 4, 31}, std::array{2024, 1, 0}}) {
        EXPECT_FALSE(cal::AlmanacOf(date[0], date[1], date[2], a))
            << date[0] << "-" << date[1] << "-" << date[2];
        EXPECT_EQ(a.xiu, "untouched");
    }
    for (const std::array<int, 3> &date :
         {std::array{cal::kMinYear, 1, 1}, std::array{cal::kMaxYear, 12, 31},
          std::array{1500, 2, 29}, std::array{1582, 10, 4}, std::array{1582, 10, 15}})
        EXPECT_TRUE(cal::AlmanacOf(date[0], date[1], date[2], a))
            << date[0] << "-" << date[1] << "-" << date[2];
}

// The 28 宿 follow each other day by day across the calendar change and year 0, as the
// sixty-day cycle does.
TEST(Almanac, MansionsRunUnbroken)
{
    const std::string order = "角亢氐房心尾箕斗牛女虚危室壁奎娄胃昴毕觜参井鬼柳星张翼轸";
    auto indexOf = [&](int y, int m, int d) {
        cal::DayAlmanac a;
        EXPECT_TRUE(cal::AlmanacOf(y, m, d, a));
        return static_cast<int>(order.find(a.xiu) / 3);
    };
    for (const std::array<int, 6> &pair :
         {std::array{1582, 10, 4, 1582, 10, 15}, std::array{-1, 12, 31, 1, 1, 1},
          std::array{-5, 2, 29, -5, 3, 1}, std::array{1500, 2, 29, 1500, 3, 1}})
        EXPECT_EQ((indexOf(pair[0], pair[1], pair[2]) + 1) % 28, indexOf(pair[3], pair[4], pair[5]))
            << pair[0] << "-" << pair[1] << "-" << pair[2];
}

std::string referencePath()
{
    const char *root = std::getenv("TEVUNA_SOURCE_DIR");
    return std::string(root ? root : TEVUNA_SOURCE_DIR_FALLBACK) +
           "/tests/calendar/data/almanac-1901-2100.tsv.gz";
}

std::vector<std::string> split(const std::string &line)
{
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string field; std::getline(s, field, '\t');)
        f.push_back(field);
    return f;
}

// Days where we knowingly differ from the reference. Both are a 节 within minutes of midnight:
// the reference computes 大雪 1917 at 12-08 00:00:59 and 白露 1927 at 09-09 00:05:25 (UTC+8), the
// official tables the engine follows (and tyme4ts's computation) put them on the day before. So
// the engine's month, and everything the month's branch drives, moves on a day earlier; on both
// days tyme4ts, which derives 宜忌 from the 神煞, gives exactly our 宜, 忌, 建除 and 值神 (the
// reference script's cross-check).
const std::set<std::string> kKnownDays = {"1917-12-07", "1927-09-08"};
const std::set<std::string> kMonthDriven = {"month_gz", "yi",       "ji",
                                            "zhishen",  "huangdao", "jianchu"};
bool knownDifference(const std::string &date, const std::string &field)
{
    return kKnownDays.count(date) && kMonthDriven.count(field);
}

TEST(Almanac, EveryDayAgreesWithTheReference)
{
    gzFile in = gzopen(referencePath().c_str(), "rb");
    ASSERT_NE(in, nullptr) << referencePath();
    std::vector<std::string> header;
    std::map<std::string, int> agree, known, differ;
    int days = 0;
    std::vector<char> buf(1 << 16);
    while (gzgets(in, buf.data(), static_cast<int>(buf.size()))) {
        std::string line(buf.data());
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (header.empty()) {
            header = split(line);
            continue;
        }
        const std::vector<std::string> f = split(line);
        ASSERT_EQ(f.size(), header.size()) << line;
        int y = 0, m = 0, d = 0;
        ASSERT_EQ(std::sscanf(f[0].c_str(), "%d-%d-%d", &y, &m, &d), 3) << line;
        cal::DayAlmanac a;
        ASSERT_TRUE(cal::AlmanacOf(y, m, d, a)) << f[0];
        ++days;
        const std::map<std::string, std::string> ours = {
            {"month_gz", cal::GanZhiName(cal::MonthGanZhi(y, m, d))},
            {"day_gz", cal::GanZhiName(cal::DayGanZhi(y, m, d))},
            {"yi", joined(a.yi)},
            {"ji", joined(a.ji)},
            {"chong", a.chong},
            {"sha", a.sha},
            {"zhishen", a.zhishen},
            {"huangdao", a.huangdao ? "黄道" : "黑道"},
            {"jianchu", a.jianchu},
            {"xiu", a.xiu},
            {"xiu_luck", a.xiuLucky ? "吉" : "凶"},
            {"pengzu", a.pengzu},
            {"xishen", a.xishen},
            {"fushen", a.fushen},
            {"caishen", a.caishen},
        };
        for (std::size_t i = 1; i < f.size(); ++i) {
            const auto it = ours.find(header[i]);
            ASSERT_NE(it, ours.end()) << "unknown column " << header[i];
            if (it->second == f[i]) {
                ++agree[header[i]];
            } else if (knownDifference(f[0], header[i])) {
                ++known[header[i]];
            } else {
                if (++differ[header[i]] <= 3)
                    ADD_FAILURE() << f[0] << " " << header[i] << ": reference '" << f[i]
                                  << "', ours '" << it->second << "'";
            }
        }
    }
    gzclose(in);
    EXPECT_EQ(days, 73049);
    for (std::size_t i = 1; i < header.size(); ++i)
        std::printf("%-10s %6d of %d days agree, %d known differences\n", header[i].c_str(),
                    agree[header[i]], days, known[header[i]]);
}

} // namespace
