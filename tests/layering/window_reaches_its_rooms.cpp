// The window reaches the rooms below it.
#include "calendarview/ChnCalendarPicker.h"
#include "process/Autostart.h"
#include "reminders/Reminders.h"
#include "sync/SyncEngine.h"
#include "tasks/NotesTasks.h"
#include "window/uMain.h"
