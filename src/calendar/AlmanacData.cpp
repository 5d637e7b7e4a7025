// The almanac's small tables, each with its source. 宜 and 忌 are in AlmanacYiJi.cpp.
#include "calendar/AlmanacData.h"

namespace tevuna::calendar::almanac {

const std::array<const char *, 10> kStems = {"甲", "乙", "丙", "丁", "戊",
                                             "己", "庚", "辛", "壬", "癸"};
const std::array<const char *, 12> kBranches = {"子", "丑", "寅", "卯", "辰", "巳",
                                                "午", "未", "申", "酉", "戌", "亥"};
const std::array<const char *, 12> kAnimals = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                               "马", "羊", "猴", "鸡", "狗", "猪"};

// 《彭祖百忌》: one saying per stem and one per branch.
const std::array<const char *, 10> kPengzuStem = {
    "甲不开仓财物耗散", "乙不栽植千株不长", "丙不修灶必见灾殃", "丁不剃头头必生疮",
    "戊不受田田主不祥", "己不破券二比并亡", "庚不经络织机虚张", "辛不合酱主人不尝",
    "壬不泱水更难提防", "癸不词讼理弱敌强"};
const std::array<const char *, 12> kPengzuBranch = {
    "子不问卜自惹祸殃", "丑不冠带主不还乡", "寅不祭祀神鬼不尝", "卯不穿井水泉不香",
    "辰不哭泣必主重丧", "巳不远行财物伏藏", "午不苫盖屋主更张", "未不服药毒气入肠",
    "申不安床鬼祟入房", "酉不会客醉坐颠狂", "戌不吃犬作怪上床", "亥不嫁娶不利新郎"};

// 日煞 of the almanacs by the day's 三合 group: 申子辰 煞南, 寅午戌 煞北, 巳酉丑 煞东,
// 亥卯未 煞西 (the direction of the group's 冲).
const std::array<const char *, 12> kSha = {"南", "东", "北", "西", "南", "东",
                                           "北", "西", "南", "东", "北", "西"};

// 《协纪辨方书》, 建除十二神: 建 falls on the day of the month's branch, the others follow
// day by day.
const std::array<const char *, 12> kJianchu = {"建", "除", "满", "平", "定", "执",
                                               "破", "危", "成", "收", "开", "闭"};

// 《协纪辨方书》, 黄道 and 黑道 days: the twelve 值神 in turn from 青龙, six 黄道 (青龙, 明堂,
// 金匮, 天德, 玉堂, 司命) and six 黑道.
const std::array<Zhishen, 12> kZhishen = {{{"青龙", true},
                                           {"明堂", true},
                                           {"天刑", false},
                                           {"朱雀", false},
                                           {"金匮", true},
                                           {"天德", true},
                                           {"白虎", false},
                                           {"玉堂", true},
                                           {"天牢", false},
                                           {"玄武", false},
                                           {"司命", true},
                                           {"勾陈", false}}};
// 青龙's day by the month, the rhyme of the same tables: 寅申需加子，卯酉却在寅，辰戌龙位上，
// 巳亥午中寻，子午临申地，丑未戌上行.
const std::array<int, 12> kQinglongBranch = {
    8,  // 子月: 申
    10, // 丑月: 戌
    0,  // 寅月: 子
    2,  // 卯月: 寅
    4,  // 辰月: 辰
    6,  // 巳月: 午
    8,  // 午月: 申
    10, // 未月: 戌
    0,  // 申月: 子
    2,  // 酉月: 寅
    4,  // 戌月: 辰
    6,  // 亥月: 午
};

// 二十八宿 and their 吉凶 as the traditional 二十八宿值日歌 give them (角 吉, 亢 凶, …).
const std::array<Xiu, 28> kXiu = {
    {{"角", true},  {"亢", false}, {"氐", false}, {"房", true},  {"心", false}, {"尾", true},
     {"箕", true},  {"斗", true},  {"牛", false}, {"女", false}, {"虚", false}, {"危", false},
     {"室", true},  {"壁", true},  {"奎", false}, {"娄", true},  {"胃", true},  {"昴", false},
     {"毕", true},  {"觜", false}, {"参", true},  {"井", true},  {"鬼", false}, {"柳", false},
     {"星", false}, {"张", true},  {"翼", false}, {"轸", true}}};

// 喜神 by the rhyme 甲己在艮乙庚乾，丙辛坤位喜神安，丁壬只在离宫坐，戊癸原在巽上眠.
const std::array<const char *, 10> kXishen = {"东北", "西北", "西南", "正南", "东南",
                                              "东北", "西北", "西南", "正南", "东南"};
// 福神: the sources disagree. We follow the table of five stem pairs (甲己 坎, 乙庚 坤,
// 丙辛 乾, 丁壬 巽, 戊癸 艮), the one lunar-javascript gives by default, not the rhyme
// 甲乙东南是福神，丙丁正东是堪宜，戊北己南庚辛坤，壬在乾方癸在西.
const std::array<const char *, 10> kFushen = {"正北", "西南", "西北", "东南", "东北",
                                              "正北", "西南", "西北", "东南", "东北"};
// 财神 by the rhyme 甲乙东北是财神，丙丁向在西南寻，戊己正北坐方位，庚辛正东去安身，
// 壬癸原来正南坐.
const std::array<const char *, 10> kCaishen = {"东北", "东北", "西南", "西南", "正北",
                                               "正北", "正东", "正东", "正南", "正南"};

} // namespace tevuna::calendar::almanac
