#pragma once

#include <QLoggingCategory>

// A failure the program gets over without telling the user still leaves a line here, so that
// a user's report can be diagnosed. Off by default; QT_LOGGING_RULES="tevuna.*=true" shows
// them. Lines are written with qCInfo.
Q_DECLARE_LOGGING_CATEGORY(lcCalendarView)
Q_DECLARE_LOGGING_CATEGORY(lcNotes)
Q_DECLARE_LOGGING_CATEGORY(lcWallpaper)
// The time each start-up step ends at, for finding what delays the first frame.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

class QString;

namespace tevuna {

// Inside a catch block: what was caught, in words, for a log line.
QString caughtText();

// The process's memory as the system counts it, in KiB: the peak resident set, and the
// resident set now split into anonymous and file-backed pages. Zero where it does not tell.
struct MemoryFigures {
    long long peak = 0;
    long long resident = 0;
    long long anonymous = 0;
    long long files = 0;
};
MemoryFigures memoryFigures();

// A start-up step has ended: a line with the milliseconds since the first call (made at the
// top of main) in the start-up category.
void startupStep(const char *step);

} // namespace tevuna
