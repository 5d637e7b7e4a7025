#pragma once

// The almanac's tables (AlmanacData.cpp, AlmanacYiJi.cpp), each with its source beside it.
// Indexes: stems 0..9 from 甲, branches 0..11 from 子, the sixty-day cycle 0..59 from 甲子.
#include <array>

namespace tevuna::calendar::almanac {

// 宜 and 忌 of one day of a month: activities separated by single spaces, "" for none.
struct YiJi {
    const char *yi;
    const char *ji;
};
// [month 0..11 from 寅月][day's cycle index]
extern const YiJi kYiJi[12][60];

extern const std::array<const char *, 10> kStems;
extern const std::array<const char *, 12> kBranches;
extern const std::array<const char *, 12> kAnimals;
// 彭祖百忌 by stem, by branch.
extern const std::array<const char *, 10> kPengzuStem;
extern const std::array<const char *, 12> kPengzuBranch;
// 煞's direction by the day's branch.
extern const std::array<const char *, 12> kSha;
// 建除十二值星 from 建 (the day whose branch is the month's).
extern const std::array<const char *, 12> kJianchu;
// The twelve 值神 in their order from 青龙, with 黄道 (true) or 黑道.
struct Zhishen {
    const char *name;
    bool huangdao;
};
extern const std::array<Zhishen, 12> kZhishen;
// The branch of the 青龙 day by the month's branch.
extern const std::array<int, 12> kQinglongBranch;
// 二十八宿 from 角, with 吉 (true) or 凶.
struct Xiu {
    const char *name;
    bool lucky;
};
extern const std::array<Xiu, 28> kXiu;
// The 宿 of the day numbered 0 by DayNumber's count (0000-12-31 of the proleptic Gregorian
// calendar): the 28-day cycle runs unbroken like the sixty-day one.
inline constexpr int kXiuOfDayZero = 24;
// Directions of 喜神, 福神 and 财神 by the day's stem.
extern const std::array<const char *, 10> kXishen;
extern const std::array<const char *, 10> kFushen;
extern const std::array<const char *, 10> kCaishen;

} // namespace tevuna::calendar::almanac
