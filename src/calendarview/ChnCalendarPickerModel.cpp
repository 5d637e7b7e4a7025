#include "calendarview/ChnCalendarPickerModel.h"

#include "base/DateText.h"
#include "base/Log.h"

#include "calendar/CnCalendar.h"

#include <QCalendar>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace tevuna {

namespace {

// Weekend day numbers are red whatever the colour properties hold; so is the lunar month
// name on the first day of a lunar month. A red just dark enough to read at 4.5:1 on the
// large month number behind the cells.
constexpr QRgb kRed = fromTColor(0x0000D5);
// Chosen dates before this year name the reign era instead of the Gregorian date.
constexpr int kFirstYearWithoutEra = 1949;

// The first Gregorian day; the day before it is Julian 1582-10-04.
const QDate kGregorianStart(1582, 10, 15);

const QCalendar &julian()
{
    static const QCalendar calendar(QCalendar::System::Julian);
    return calendar;
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// TChnCal names a TDateTime's day as the engine does (Julian before 1582-10-15), so the
// control's labels encode as they stand.
void setCalendarDate(calendar::TChnCal &cal, const CalendarDate &date)
{
    calendar::TDateTime value = 0;
    if (calendar::encodeDate(date.year, date.month, date.day, value))
        cal.SetDate(value);
}

} // namespace

CalendarDate toCalendarDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    CalendarDate labels;
    if (date >= kGregorianStart) {
        date.getDate(&labels.year, &labels.month, &labels.day);
        return labels;
    }
    const QCalendar::YearMonthDay parts = julian().partsFromDate(date);
    labels = {parts.year, parts.month, parts.day};
    return labels;
}

QDate fromCalendarDate(int year, int month, int day)
{
    if (std::tuple(year, month, day) >= std::tuple(1582, 10, 15))
        return QDate(year, month, day);
    // Julian labels of 1582-10-05 and later name days that are already Gregorian.
    const QDate date(year, month, day, julian());
    return date.isValid() && date < kGregorianStart ? date : QDate();
}

int daysInCalendarMonth(int year, int month)
{
    const QDate first = fromCalendarDate(year, month, 1);
    const QDate next = month == 12 ? fromCalendarDate(year == -1 ? 1 : year + 1, 1, 1)
                                   : fromCalendarDate(year, month + 1, 1);
    if (!first.isValid() || !next.isValid())
        return 0;
    return static_cast<int>(first.daysTo(next));
}

int calendarWeekNumber(const QDate &date)
{
    const QDate thursday = date.addDays(4 - date.dayOfWeek());
    const QDate newYear = fromCalendarDate(toCalendarDate(thursday).year, 1, 1);
    return static_cast<int>(newYear.daysTo(thursday) / 7) + 1;
}

ChnCalendarPickerModel::ChnCalendarPickerModel() = default;

bool ChnCalendarPickerModel::inRange(const QDate &date)
{
    const int year = toCalendarDate(date).year;
    return date.isValid() && year >= kMinYear && year <= kMaxYear;
}

bool ChnCalendarPickerModel::accepts(const QDateTime &x) const
{
    if (x.isValid() && m_dateTime.isValid() && x == m_dateTime)
        return false;
    return x.isValid() && inRange(x.date());
}

bool ChnCalendarPickerModel::setDateTime(const QDateTime &x)
{
    if (!accepts(x))
        return false;
    // Kept to the millisecond, as the clock gives it.
    m_dateTime = x;
    const QDate date = x.date();
    const CalendarDate chosen = toCalendarDate(date);

    setCalendarDate(m_cal, chosen);
    CnMonth = text(m_cal.CnMonthText);
    CnDay = text(m_cal.CnDayText);
    CnDate = CnMonth + CnDay;

    m_yearText = QString::number(chosen.year);
    m_monthText = QString::number(chosen.month);

    for (int i = kConstellation; i <= kAnimalYear; ++i)
        m_cells[static_cast<std::size_t>(i - 1)].HasDate = true;
    m_cells[kYearGanZhi - 1].DayText = text(m_cal.YearGanZhiText);
    m_cells[kAnimalYear - 1].DayText = text(m_cal.AnimalText) + QStringLiteral("年");

    // The cell's short 闰六 would read 农历闰六初十 here; the line names the month in full, as
    // the yearly days do (农历闰六月初十).
    const QString lunar = QStringLiteral(" 农历") + CnMonth +
                          (m_cal.leapMonth ? QStringLiteral("月") : QString()) + CnDay;
    m_selectedLine = chosen.year < kFirstYearWithoutEra
                         ? text(m_cal.EraText) + lunar
                         : date.toString(QStringLiteral("yyyy-MM-dd")) + lunar;

    rebuildMonth();
    return true;
}

void ChnCalendarPickerModel::rebuildMonth()
{
    if (!m_dateTime.isValid())
        return;
    try {
        buildMonth();
    } catch (...) {
        // The control swallows its failures, but never shows half a month: on failure the
        // day cells stay empty.
        qCInfo(lcCalendarView) << "month of" << m_dateTime << "not built:" << caughtText();
        for (int i = 1; i <= kLastDayCell; ++i)
            m_cells[static_cast<std::size_t>(i - 1)] = TDayCell{};
        m_weekNums.fill(QString());
        m_chosenCell = 0;
        m_firstCell = 0;
        m_firstShownDay = QDate();
        m_shownDays = 0;
    }
}

void ChnCalendarPickerModel::setColors(const MonthColors &colors)
{
    m_colors = colors;
    rebuildMonth();
}

void ChnCalendarPickerModel::buildMonth()
{
    std::array<TDayCell, kLastDayCell> cells;
    std::array<QString, kWeekRows> weekNums;
    for (int i = 1; i <= kLastDayCell; ++i) {
        TDayCell &c = cells[static_cast<std::size_t>(i - 1)];
        const int weekday = weekdayOfColumn((i - 1) % 7 + 1, m_mondayFirst);
        c.DateColor = weekday >= Qt::Saturday ? QColor(kRed) : m_colors.Date;
    }

    // Days run on from the first of the month without a gap in the weekdays, also where the
    // labels jump from 4 to 15 October 1582.
    const QDate chosen = m_dateTime.date();
    const CalendarDate shown = toCalendarDate(chosen);
    const QDate firstOfMonth = fromCalendarDate(shown.year, shown.month, 1);
    // The cell of the 1st: its weekday's column in the first row.
    const int first = m_mondayFirst ? firstOfMonth.dayOfWeek() : firstOfMonth.dayOfWeek() % 7 + 1;
    const int days = daysInCalendarMonth(shown.year, shown.month);
    int lastWeek = -1;
    int chosenCell = 0;
    QString constellation;
    for (int k = 0; k < days; ++k) {
        const int i = first + k;
        const QDate date = firstOfMonth.addDays(k);
        const CalendarDate labels = toCalendarDate(date);
        setCalendarDate(m_cal, labels);

        // Labels follow the ISO week, which starts on Monday: with Monday-first rows each
        // row is one ISO week; with Sunday-first rows a label stands for the week of the
        // row's Monday. A label goes in the row its day is in: a month that starts on a
        // Sunday has that Sunday's week replaced by the Monday's, not pushed a row down.
        const int week = calendarWeekNumber(date);
        if (week != lastWeek) {
            lastWeek = week;
            const auto row = static_cast<std::size_t>((i - 1) / 7);
            if (row < weekNums.size())
                weekNums[row] = QString::number(week);
        }

        TDayCell &c = cells[static_cast<std::size_t>(i - 1)];
        c.Day = labels.day;
        c.DayText = QString::number(labels.day);
        c.CnMonth = text(m_cal.CnMonthText);
        c.CnDay = text(m_cal.CnDayText);
        if (c.CnDay != QStringLiteral("初一")) {
            c.CnText = c.CnDay;
            c.CnColor = m_colors.CnDate;
        } else {
            c.CnText = c.CnMonth;
            c.CnColor = QColor(kRed);
        }
        // A lunar festival wins over a solar term, a solar term over a Gregorian festival.
        if (!m_cal.HolidayText.empty()) {
            c.CnText = text(m_cal.HolidayText);
            c.CnColor = m_colors.Holiday;
        }
        if (!m_cal.SolarTermText.empty()) {
            c.CnText = text(m_cal.SolarTermText);
            c.CnColor = m_colors.LunarHolDay;
        }
        if (!m_cal.CnHolidayText.empty()) {
            c.CnText = text(m_cal.CnHolidayText);
            c.CnColor = m_colors.CnHolDay;
        }
        for (const std::string *mark :
             {&m_cal.SolarTermText, &m_cal.CnHolidayText, &m_cal.HolidayText})
            if (!mark->empty())
                c.Marks << text(*mark);
        if (date == chosen) {
            constellation = text(m_cal.ConstellationText);
            chosenCell = i;
        }
        c.Date = date;
        if (m_restSchedule) {
            const calendar::RestSchedule::Found rest =
                m_restSchedule->find(calendar::RestDayKey(labels.year, labels.month, labels.day));
            c.Rest = rest.kind;
            c.RestName = QString::fromUtf8(rest.name.data(), qsizetype(rest.name.size()));
        }
        c.HasMemo = m_memoDates.contains(date);
        c.YearlyDays = m_yearlyDays.value(date);
        c.OtherEvents = m_otherEvents.value(date);
        c.HasDate = true;
    }

    std::copy(cells.begin(), cells.end(), m_cells.begin());
    m_weekNums = weekNums;
    m_cells[kConstellation - 1].DayText = constellation;
    m_chosenCell = chosenCell;
    m_firstCell = first;
    m_firstShownDay = firstOfMonth;
    m_shownDays = days;
}

void ChnCalendarPickerModel::setRestSchedule(const calendar::RestSchedule *schedule)
{
    m_restSchedule = schedule;
    rebuildMonth();
}

void ChnCalendarPickerModel::setMemoDates(const QSet<QDate> &dates)
{
    m_memoDates = dates;
    for (int i = 1; i <= kLastDayCell; ++i) {
        TDayCell &c = m_cells[static_cast<std::size_t>(i - 1)];
        c.HasMemo = c.HasDate && m_memoDates.contains(c.Date);
    }
}

void ChnCalendarPickerModel::setYearlyDays(const QHash<QDate, QStringList> &days)
{
    m_yearlyDays = days;
    for (int i = 1; i <= kLastDayCell; ++i) {
        TDayCell &c = m_cells[static_cast<std::size_t>(i - 1)];
        c.YearlyDays = c.HasDate ? m_yearlyDays.value(c.Date) : QStringList();
    }
}

void ChnCalendarPickerModel::setOtherEvents(const QHash<QDate, QStringList> &events)
{
    m_otherEvents = events;
    for (int i = 1; i <= kLastDayCell; ++i) {
        TDayCell &c = m_cells[static_cast<std::size_t>(i - 1)];
        c.OtherEvents = c.HasDate ? m_otherEvents.value(c.Date) : QStringList();
    }
}

void ChnCalendarPickerModel::setToday(const QDate &today)
{
    m_today = today;
}

int ChnCalendarPickerModel::todayCell() const
{
    if (!m_firstShownDay.isValid() || !m_today.isValid())
        return 0;
    const qint64 offset = m_firstShownDay.daysTo(m_today);
    return offset >= 0 && offset < m_shownDays ? m_firstCell + static_cast<int>(offset) : 0;
}

QString ChnCalendarPickerModel::dayNote(int i) const
{
    if (i < 1 || i > kLastDayCell || !cell(i).HasDate)
        return {};
    const TDayCell &c = cell(i);
    QStringList lines = c.YearlyDays + c.OtherEvents;
    if (c.Rest != calendar::RestKind::None) {
        const QString what = c.Rest == calendar::RestKind::Rest ? QStringLiteral("放假（休）")
                                                                : QStringLiteral("调休上班（班）");
        lines << (c.RestName.isEmpty() ? what : c.RestName + QLatin1Char(' ') + what);
    }
    if (c.HasMemo)
        lines << QStringLiteral("有记事");
    if (i == todayCell())
        lines << QStringLiteral("今天");
    return lines.join(QLatin1Char('\n'));
}

QString ChnCalendarPickerModel::spokenCell(int i) const
{
    if (i < 1 || i > kCellCount)
        return {};
    const TDayCell &c = cell(i);
    if (i > kLastDayCell || !c.HasDate)
        return i > kLastDayCell ? c.DayText : QString();
    const CalendarDate labels = toCalendarDate(c.Date);
    const QString year = labels.year < 0 ? QStringLiteral("公元前%1年").arg(-labels.year)
                                         : QStringLiteral("%1年").arg(labels.year);
    QStringList parts{year + QStringLiteral("%1月%2日 星期%3")
                                 .arg(labels.month)
                                 .arg(labels.day)
                                 .arg(weekdayChar(c.Date))};
    if (!c.CnDay.isEmpty()) {
        // A leap month is drawn "闰四" for room; said whole, it is 闰四月.
        const bool shortLeap =
            c.CnMonth.startsWith(QStringLiteral("闰")) && !c.CnMonth.endsWith(QStringLiteral("月"));
        parts << QStringLiteral("农历") + c.CnMonth +
                     (shortLeap ? QStringLiteral("月") : QString()) + c.CnDay;
    }
    parts << c.Marks;
    if (c.Rest != calendar::RestKind::None) {
        if (!c.RestName.isEmpty() && !c.Marks.contains(c.RestName))
            parts << c.RestName;
        parts << (c.Rest == calendar::RestKind::Rest ? QStringLiteral("休") : QStringLiteral("班"));
    }
    if (c.HasMemo)
        parts << QStringLiteral("有记事");
    parts << c.YearlyDays << c.OtherEvents;
    if (i == todayCell())
        parts << QStringLiteral("今天");
    return parts.join(QStringLiteral("，"));
}

QDate ChnCalendarPickerModel::lastShownDay() const
{
    return m_firstShownDay.isValid() ? m_firstShownDay.addDays(m_shownDays - 1) : QDate();
}

void ChnCalendarPickerModel::setMondayFirst(bool mondayFirst)
{
    if (mondayFirst == m_mondayFirst)
        return;
    m_mondayFirst = mondayFirst;
    rebuildMonth();
}

int ChnCalendarPickerModel::weekdayOfColumn(int column, bool mondayFirst)
{
    if (mondayFirst)
        return column;
    return column == 1 ? Qt::Sunday : column - 1;
}

bool ChnCalendarPickerModel::selectable(int column, int row) const
{
    if (column < 1 || column > 7 || row < 1 || row > kWeekRows)
        return false;
    const int i = cellIndex(column, row);
    return i <= kLastDayCell && cell(i).HasDate;
}

namespace {

std::optional<QDateTime> dateAtMidnight(int y, int m, int day)
{
    if (y < ChnCalendarPickerModel::kMinYear || y > ChnCalendarPickerModel::kMaxYear)
        return std::nullopt;
    QDate date = fromCalendarDate(y, m, day);
    while (day > 1 && !date.isValid())
        date = fromCalendarDate(y, m, --day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

int clampYear(int y)
{
    return std::clamp(y, ChnCalendarPickerModel::kMinYear, ChnCalendarPickerModel::kMaxYear);
}

} // namespace

std::optional<QDateTime> monthStep(const QDateTime &current, Steppers &steppers)
{
    if (!current.isValid())
        return std::nullopt;
    const CalendarDate from = toCalendarDate(current.date());
    int y = from.year;
    if (steppers.month >= 13) {
        ++y;
        steppers.year = clampYear(y);
        steppers.month = 1;
    } else if (steppers.month <= 0) {
        --y;
        steppers.year = clampYear(y);
        steppers.month = 12;
    }
    return dateAtMidnight(y, steppers.month, from.day);
}

std::optional<QDateTime> yearStep(const QDateTime &current, const Steppers &steppers)
{
    if (!current.isValid())
        return std::nullopt;
    const CalendarDate from = toCalendarDate(current.date());
    return dateAtMidnight(steppers.year, from.month, from.day);
}

GridLayout layoutGrid(int clientWidth, int clientHeight, int w0, int h0)
{
    GridLayout g;
    g.rowHeights[0] = h0;
    g.columnWidths[0] = w0;
    const int h = (clientHeight - h0) / 6;
    for (std::size_t r = 1; r <= 5; ++r)
        g.rowHeights[r] = h - 1;
    g.rowHeights[6] = clientHeight - (h0 + 5 * (h - 1));
    const int w = (clientWidth - w0) / 7;
    for (std::size_t c = 1; c <= 7; ++c)
        g.columnWidths[c] = w - 1;
    g.columnWidths[8] = clientWidth - (w0 + 7 * (w - 1));
    return g;
}

QString weekdayHeaderText(int column, int cellWidth, bool showWeekNum, bool mondayFirst)
{
    // Header text runs in a rectangle two pixels narrower than the cell.
    constexpr int kShortNamesUpTo = 36;
    if (column == 0)
        return showWeekNum ? QStringLiteral("W") : QString();
    if (column < 1 || column > 7)
        return {};
    const int weekday = ChnCalendarPickerModel::weekdayOfColumn(column, mondayFirst);
    if (cellWidth - 2 > kShortNamesUpTo) {
        // Weekday and month names are Chinese whatever the machine's locale.
        static const QLocale chinese(QLocale::Chinese, QLocale::China);
        return chinese.dayName(weekday, QLocale::LongFormat);
    }
    // Qt's numbering: 1 = Monday .. 7 = Sunday.
    static const QString kShort[] = {
        QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    return kShort[weekday - 1];
}

} // namespace tevuna
