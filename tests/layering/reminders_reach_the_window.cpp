// The reminders, which the small resident program links, must not reach the window above them.
#include "window/uMain.h"
