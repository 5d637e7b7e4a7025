// The engine must not reach the Qt ground floor above it.
#include "base/Reporter.h"
