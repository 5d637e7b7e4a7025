// The window must not reach the program's start-up above it.
#include "app/Application.h"
