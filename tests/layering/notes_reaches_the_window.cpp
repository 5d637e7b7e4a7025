// The notes library must not reach the window above it.
#include "app/uMain.h"
