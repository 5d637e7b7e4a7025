// The notes library reaches its own headers and those of what it links.
#include "base/Reporter.h"
#include "calendar/CnCalendar.h"
#include "notes/uDM.h"
