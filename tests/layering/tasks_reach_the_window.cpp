// The command line's tasks run without the window: they must not reach it.
#include "window/uMain.h"
