#pragma once

#include <QLoggingCategory>

// A failure the program gets over without telling the user still leaves a line here, so that
// a user's report can be diagnosed. Off by default; QT_LOGGING_RULES="tevuna.*=true" shows
// them. Lines are written with qCInfo.
Q_DECLARE_LOGGING_CATEGORY(lcCalendarView)
Q_DECLARE_LOGGING_CATEGORY(lcNotes)
Q_DECLARE_LOGGING_CATEGORY(lcWallpaper)

class QString;

namespace tevuna {

// Inside a catch block: what was caught, in words, for a log line.
QString caughtText();

} // namespace tevuna
