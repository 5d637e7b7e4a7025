#pragma once

// The day's almanac (黄历): what the traditional tables say of a day, driven by its 干支, the
// month's branch (months from the 节 terms) and the day's place in the 二十八宿 cycle. Plain
// tables with their sources named beside them (AlmanacData.cpp); no I/O, no Qt.
#include "calendar/ChnCalendarUse.h"

#include <string>
#include <vector>

namespace tevuna::calendar {

struct DayAlmanac {
    std::vector<std::string> yi; // 宜: activities, in the table's order
    std::vector<std::string> ji; // 忌
    std::string chong;           // the animal in clash with its 干支, e.g. "龙（戊辰）"
    std::string sha;             // 煞's direction, e.g. "北"
    std::string zhishen;         // the day's 值神, e.g. "天刑"
    bool huangdao = false;       // the 值神 is a 黄道 day (else 黑道)
    std::string jianchu;         // 建除十二值星, e.g. "开"
    std::string xiu;             // 二十八宿, e.g. "心"
    bool xiuLucky = false;       // the 宿 is 吉 (else 凶)
    std::string pengzu;          // 彭祖百忌, the stem's and the branch's sayings, space between
    std::string xishen;          // 喜神's direction, e.g. "东南"
    std::string fushen;          // 福神's direction
    std::string caishen;         // 财神's direction
};

// The almanac of a calendar date (Julian before 1582-10-15, as the engine names dates); false,
// and out untouched, for a date outside the engine's years or a day that does not exist.
bool AlmanacOf(int y, int m, int d, DayAlmanac &out);

} // namespace tevuna::calendar
