// The sync library must not reach the window above it.
#include "window/uMain.h"
