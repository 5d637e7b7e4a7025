#pragma once

// The day's almanac (黄历) as the window, the day's tooltip and the card word it, and the two
// choices about it the window and `tevuna --apply` share: whether it shows at all
// (Data/ShowAlmanac.ini, "0" hides it; shown without the file) and whether the card lists the
// day's 宜 and 忌 (Data/CardAlmanac.ini, "1" lists them; not without the file).
#include <QDate>
#include <QString>
#include <QStringList>

namespace tevuna::almanac {

// The texts of one day; all empty for a day outside the engine's years.
struct Texts {
    QString yi;       // "宜：祭祀 祈福 …", or "宜：诸事不宜"
    QString ji;       // "忌：…"
    QString chongSha; // "冲龙（戊辰） 煞北"
    QString zhiShen;  // "值神：天刑（黑道）  建除：开  星宿：心（凶）"
    QString pengzu;   // "彭祖百忌：…"
    QString gods;     // "喜神：东南  福神：正北  财神：正北"
    bool huangdao = false;
    bool valid() const { return !yi.isEmpty(); }
};
Texts textsOf(const QDate &day);

// "丙午年 庚子月 戊辰日" (the year from 立春, the month from the 节 terms); empty outside the
// engine's years.
QString ganZhiLine(const QDate &day);

// The tooltip's brief lines (宜 and 忌), none when the almanac is hidden.
QStringList tooltipLines(const QDate &day);
// The card's lines (宜 and 忌), none unless both choices say so.
QStringList cardLines(const QDate &day);

bool shown();
bool setShown(bool show, QString *error);
bool onCard();
bool setOnCard(bool show, QString *error);

} // namespace tevuna::almanac
