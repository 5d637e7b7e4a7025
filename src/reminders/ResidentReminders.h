#pragma once

#include <QString>

namespace tevuna::resident {

// `tevuna --remind`: no window, one per application folder, asleep until the next reminder of
// the yearly days. It gives way to the window: a window that starts tells it to end (and then
// gives the reminders itself), and a window that ends with reminders to come, and the login
// start turned on, starts it again. So exactly one of them gives the reminders at any time,
// and while the window runs nothing else stays in memory.

// The whole run of `tevuna --remind`; its exit status. Where the smaller program of its own
// (tevuna-remind, without the widget, picture and font libraries) is installed beside the
// program, the process becomes that one, so what stays resident all day is small.
int run(int &argc, char **argv);
// The run itself, in whichever program.
int serve(int &argc, char **argv);

// Ends a running `tevuna --remind` on the data folder, waiting until it has stopped giving
// reminders (for the window as it starts). Quick when none runs.
void stopRunning(const QString &dataFolder);

// Starts `tevuna --remind` on its own (for the window as it ends).
bool startDetached();

} // namespace tevuna::resident
