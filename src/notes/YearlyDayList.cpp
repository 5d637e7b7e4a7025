/*
 * Keeps an in-memory copy of the stored yearly days in step with the notes database and answers
 * date questions from that copy. Each change goes to the database first, and the copy is updated
 * and changed() emitted only when that succeeds, so a failed call leaves the copy as it was.
 * reload() replaces the copy from the database, while marksBetween, textsOn and noteText read only
 * the copy.
 */
#include "notes/YearlyDayList.h"

#include "notes/uDM.h"

#include <algorithm>

namespace tevuna {

YearlyDayList::YearlyDayList(TDM &dm, QObject *parent) : QObject(parent), m_dm(dm) {}

bool YearlyDayList::reload(QString *error)
{
    std::vector<yearly::YearlyDay> days;
    if (!m_dm.loadYearlyDays(&days, error))
        return false;
    // An unchanged reload emits nothing, so listeners are not signalled for nothing.
    if (days != m_days) {
        m_days = std::move(days);
        emit changed();
    }
    return true;
}

const yearly::YearlyDay *YearlyDayList::find(qint64 id) const
{
    const auto it = std::find_if(m_days.begin(), m_days.end(),
                                 [id](const yearly::YearlyDay &day) { return day.id == id; });
    return it == m_days.end() ? nullptr : &*it;
}

bool YearlyDayList::save(yearly::YearlyDay *day, QString *error)
{
    // Id 0 marks a new day. It is appended as saveYearlyDay left it. Any other day replaces the
    // entry with its id, or is appended when the copy has none.
    const bool added = day->id == 0;
    if (!m_dm.saveYearlyDay(day, error))
        return false;
    if (added) {
        m_days.push_back(*day);
    } else {
        const auto it =
            std::find_if(m_days.begin(), m_days.end(),
                         [day](const yearly::YearlyDay &stored) { return stored.id == day->id; });
        if (it != m_days.end())
            *it = *day;
        else
            m_days.push_back(*day);
    }
    emit changed();
    return true;
}

bool YearlyDayList::remove(qint64 id, QString *error)
{
    if (!m_dm.deleteYearlyDay(id, error))
        return false;
    // Works even when no entry has that id, and changed() is still emitted.
    std::erase_if(m_days, [id](const yearly::YearlyDay &day) { return day.id == id; });
    emit changed();
    return true;
}

std::vector<YearlyDayList::Mark> YearlyDayList::marksBetween(const QDate &first,
                                                             const QDate &last) const
{
    std::vector<Mark> marks;
    for (const auto &day : m_days) {
        for (const auto &occurrence : yearly::occurrencesBetween(day, first, last))
            marks.push_back({day.id, occurrence, yearly::occurrenceText(day, occurrence)});
    }
    // Being stable, the sort keeps marks of one date in the order of m_days.
    std::stable_sort(marks.begin(), marks.end(), [](const Mark &a, const Mark &b) {
        return a.occurrence.date < b.occurrence.date;
    });
    return marks;
}

QStringList YearlyDayList::textsOn(const QDate &date) const
{
    QStringList texts;
    for (const auto &mark : marksBetween(date, date))
        texts << mark.text;
    return texts;
}

QString YearlyDayList::noteText(const QDate &today, const QDate &chosen) const
{
    QStringList parts;
    const QString separator = QStringLiteral("、");
    if (const QStringList texts = textsOn(today); !texts.isEmpty())
        parts << QStringLiteral("今天：") + texts.join(separator);
    // A second part is added only for another date with marks. Its year shows only when it differs
    // from today's.
    if (chosen.isValid() && chosen != today) {
        if (const QStringList texts = textsOn(chosen); !texts.isEmpty()) {
            const QString format = chosen.year() == today.year() ? QStringLiteral("M月d日")
                                                                 : QStringLiteral("yyyy年M月d日");
            parts << chosen.toString(format) + QStringLiteral("：") + texts.join(separator);
        }
    }
    return parts.join(QStringLiteral("　"));
}

} // namespace tevuna
