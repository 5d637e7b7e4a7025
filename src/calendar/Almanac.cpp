#include "calendar/Almanac.h"

namespace tevuna::calendar {

bool AlmanacOf(int, int, int, DayAlmanac &)
{
    return false;
}

} // namespace tevuna::calendar
