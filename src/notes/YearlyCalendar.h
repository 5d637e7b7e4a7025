#pragma once

// Yearly days as iCalendar events, both ways: a lunar day as RFC 7529 writes it
// (RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=4L;BYMONTHDAY=8;SKIP=BACKWARD), as Apple's calendars
// write lunar birthdays; a Gregorian day as a plain yearly rule; the reminder as a VALARM.
// And the days an import brings, merged into the notes database.
#include "base/ICalendar.h"
#include "notes/YearlyDays.h"

#include <optional>
#include <vector>

namespace tevuna {

class TDM;

namespace yearly {

// Its stored UID, else "yearly-<id>@tevuna", which stays the same from one export to the next.
QString uidOf(const YearlyDay &day);

// The day as an all-day event repeating every year from its occurrence in its first year
// (when unknown, in `thisYear`), with a display alarm for its reminder. The day must be valid.
ical::Event eventOf(const YearlyDay &day, int thisYear);

// The yearly day an event repeating every year describes: FREQ=YEARLY with no end, every
// year, on one month and day of the Gregorian or the Chinese calendar (what is not given
// comes from DTSTART). Nothing for any other rule, or where the fields make no valid day.
std::optional<YearlyDay> dayOf(const ical::Event &event);

struct Merged {
    int added = 0;
    int updated = 0;
    int present = 0; // already stored just so
};
// Stores each incoming day: over the stored day of the same UID, else over the one of the same
// name on the same date, else as a new one. False, with the reason, on a database error.
bool merge(TDM &dm, const std::vector<YearlyDay> &incoming, Merged *merged, QString *error);

} // namespace yearly
} // namespace tevuna
