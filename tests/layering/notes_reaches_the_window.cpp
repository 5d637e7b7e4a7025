// The notes library must not reach the window above it.
#include "window/uMain.h"
