#pragma once

#include <QString>

namespace tevuna::sync {

// localhost (and names under it), 127.0.0.0/8 or ::1: the only hosts plain http may go to,
// for the calendar server and the holiday subscription alike.
bool isLocalHost(const QString &host);

} // namespace tevuna::sync
