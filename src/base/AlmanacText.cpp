/*
 * Turns the almanac engine's results for one day into the texts that are shown, and keeps two
 * on/off choices in one-line files. A QDate is first turned into the engine's year, month and day,
 * which are Julian before the reform. Every text function returns empty when that conversion or
 * the engine lookup fails. The tooltip and card lines reuse textsOf and are held back by the two
 * choices, which readChoice reads from disk on every call.
 */
#include "base/AlmanacText.h"

#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/LineFile.h"
#include "calendar/Almanac.h"
#include "calendar/CnCalendar.h"

#include <QCalendar>

namespace tevuna::almanac {

namespace {

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// Items are joined by single spaces; textsOf puts its own words in place of an empty list before
// it gets here.
QString joined(const std::vector<std::string> &items)
{
    QStringList list;
    for (const std::string &item : items)
        list << text(item);
    return list.join(QLatin1Char(' '));
}

// The engine names days before the Gregorian reform by the Julian calendar, as the grid does.
bool engineDate(const QDate &day, int *y, int *m, int *d)
{
    if (!day.isValid())
        return false;
    // QDate counts in the proleptic Gregorian calendar, so an earlier day is read again as Julian
    // parts: QDate(1582, 10, 14) becomes 1582-10-04.
    if (day < QDate(1582, 10, 15)) {
        const QCalendar::YearMonthDay ymd = QCalendar(QCalendar::System::Julian).partsFromDate(day);
        *y = ymd.year;
        *m = ymd.month;
        *d = ymd.day;
    } else {
        day.getDate(y, m, d);
    }
    return true;
}

// A directions' name as the tables give it ("北"), read as people say it ("正北").
QString direction(const std::string &s)
{
    const QString name = text(s);
    // A one-character name gains the prefix: "北" gives "正北", while "东南" stays as it is.
    return name.size() == 1 ? QStringLiteral("正") + name : name;
}

// absent is both the default and the sense of the file: with true, any first line except "0" means
// yes; with false, only "1" does. An empty read or an AppError gives the default.
bool readChoice(const QString &file, bool absent)
{
    try {
        const QStringList lines = linefile::read(appfolder::path(file));
        if (lines.isEmpty())
            return absent;
        return absent ? lines[0].trimmed() != QLatin1String("0")
                      : lines[0].trimmed() == QLatin1String("1");
    } catch (const AppError &) {
        return absent;
    }
}

bool writeChoice(const QString &file, bool value, QString *error)
{
    try {
        // The file holds the choice as a single line; on an AppError its text goes to *error and
        // false comes back.
        linefile::write(appfolder::path(file), {value ? QStringLiteral("1") : QStringLiteral("0")});
    } catch (const AppError &e) {
        *error = e.text();
        return false;
    }
    return true;
}

const QString kShownFile = QStringLiteral("Data/ShowAlmanac.ini");
const QString kCardFile = QStringLiteral("Data/CardAlmanac.ini");

} // namespace

Texts textsOf(const QDate &day)
{
    Texts t;
    int y = 0, m = 0, d = 0;
    calendar::DayAlmanac a;
    // Either failure leaves every field empty and huangdao false, so valid() is false for the
    // result.
    if (!engineDate(day, &y, &m, &d) || !calendar::AlmanacOf(y, m, d, a))
        return t;
    t.yi = QStringLiteral("宜：") + (a.yi.empty() ? QStringLiteral("诸事不宜") : joined(a.yi));
    t.ji = QStringLiteral("忌：") + (a.ji.empty() ? QStringLiteral("无") : joined(a.ji));
    t.chongSha = QStringLiteral("冲%1 煞%2").arg(text(a.chong), text(a.sha));
    t.huangdao = a.huangdao;
    t.zhiShen =
        QStringLiteral("值神：%1（%2）  建除：%3  星宿：%4（%5）")
            .arg(text(a.zhishen), a.huangdao ? QStringLiteral("黄道") : QStringLiteral("黑道"),
                 text(a.jianchu), text(a.xiu),
                 a.xiuLucky ? QStringLiteral("吉") : QStringLiteral("凶"));
    t.pengzu = QStringLiteral("彭祖百忌：") + text(a.pengzu);
    t.gods = QStringLiteral("喜神：%1  福神：%2  财神：%3")
                 .arg(direction(a.xishen), direction(a.fushen), direction(a.caishen));
    return t;
}

QString ganZhiLine(const QDate &day)
{
    int y = 0, m = 0, d = 0;
    if (!engineDate(day, &y, &m, &d))
        return {};
    const QString year = text(calendar::GanZhiName(calendar::YearGanZhiOfDate(y, m, d)));
    const QString month = text(calendar::GanZhiName(calendar::MonthGanZhi(y, m, d)));
    const QString dayName = text(calendar::GanZhiName(calendar::DayGanZhi(y, m, d)));
    // One empty name makes the whole line empty rather than partly filled.
    if (year.isEmpty() || month.isEmpty() || dayName.isEmpty())
        return {};
    return QStringLiteral("%1年 %2月 %3日").arg(year, month, dayName);
}

QStringList tooltipLines(const QDate &day)
{
    // shown() goes to readChoice on every call, so the file is read again for each tooltip.
    if (!shown())
        return {};
    const Texts t = textsOf(day);
    return t.valid() ? QStringList{t.yi, t.ji} : QStringList();
}

QStringList cardLines(const QDate &day)
{
    if (!shown() || !onCard())
        return {};
    const Texts t = textsOf(day);
    return t.valid() ? QStringList{t.yi, t.ji} : QStringList();
}

bool shown()
{
    return readChoice(kShownFile, true);
}

bool setShown(bool show, QString *error)
{
    return writeChoice(kShownFile, show, error);
}

bool onCard()
{
    return readChoice(kCardFile, false);
}

bool setOnCard(bool show, QString *error)
{
    return writeChoice(kCardFile, show, error);
}

} // namespace tevuna::almanac
