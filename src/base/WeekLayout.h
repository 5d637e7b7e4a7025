#pragma once

#include <QString>

namespace tevuna {

// How weeks are laid out in the month views, the calendar's grid and the card's month alike:
// whether a week row starts on Monday (else on Sunday) and whether the grid shows ISO week
// numbers. Kept in Data/WeekLayout.ini, one line each ("1" for yes), for the window and
// `tevuna --apply` alike; without the file, or for a line that is missing or unreadable,
// the week starts on Sunday and no numbers show.
struct WeekLayout {
    bool mondayFirst = false;
    bool weekNumbers = false;
    friend bool operator==(const WeekLayout &, const WeekLayout &) = default;
};

WeekLayout readWeekLayout();
// False with *error set when the choice could not be kept; the earlier one then stays.
bool writeWeekLayout(const WeekLayout &layout, QString *error);

} // namespace tevuna
