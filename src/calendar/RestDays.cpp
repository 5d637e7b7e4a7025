/*
 * Finds a day's rest or make-up work kind by its YYYYMMDD key. It looks first in the schedule's
 * added days, which setAddedDays keeps sorted and one per key, then binary-searches the shipped
 * table, which is taken to be sorted by key.
 */
#include "calendar/RestDays.h"

#include "calendar/RestDaysData.h"

#include <algorithm>
#include <map>

namespace tevuna::calendar {

std::string_view RestKindText(RestKind kind)
{
    switch (kind) {
    case RestKind::Rest:
        return "休";
    case RestKind::Work:
        return "班";
    case RestKind::None:
        break;
    }
    return {};
}

int RestTableLastYear()
{
    // The table's last entry has the latest key, so integer division gives its year: 20241231 /
    // 10000 = 2024.
    return restdata::days().back().key / 10000;
}

void RestSchedule::setAddedDays(const std::vector<RestDay> &days)
{
    // The map sorts by key and overwrites on a repeated key, so the last entry of a day wins.
    std::map<int, const RestDay *> last; // later entries win
    for (const RestDay &day : days) {
        if (day.kind != RestKind::None)
            last[day.key] = &day;
    }
    m_added.clear();
    m_added.reserve(last.size());
    for (const auto &[key, day] : last)
        m_added.push_back(*day);
}

RestSchedule::Found RestSchedule::find(int key) const
{
    // The binary search depends on the sorted, duplicate-free order that setAddedDays builds.
    const auto added =
        std::lower_bound(m_added.begin(), m_added.end(), key,
                         [](const RestDay &entry, int wanted) { return entry.key < wanted; });
    if (added != m_added.end() && added->key == key)
        return {added->kind, added->name};
    const auto table = restdata::days();
    const auto shipped = std::lower_bound(
        table.begin(), table.end(), key,
        [](const restdata::ShippedDay &entry, int wanted) { return entry.key < wanted; });
    if (shipped != table.end() && shipped->key == key)
        return {shipped->kind, restdata::names()[shipped->name]};
    return {};
}

} // namespace tevuna::calendar

namespace tevuna::calendar {

int RestSchedule::lastKnownYear() const
{
    // The added days are sorted by key: the last is the latest.
    const int added = m_added.empty() ? 0 : m_added.back().key / 10000;
    return std::max(RestTableLastYear(), added);
}

} // namespace tevuna::calendar
