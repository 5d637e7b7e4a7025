// The process's plumbing sits below the reminders and the window: it must not reach them.
#include "reminders/Reminders.h"
