#pragma once

#include <QString>
#include <QUrl>

namespace tevuna::sync {

// The address of a calendar server as the user typed it ("dav.example.com",
// "127.0.0.1:5232", "https://dav.example.com/dav/"), as the URL the account keeps: https://
// when no scheme is given, http:// for this machine (sync/LocalHost.h), and "/" for an empty
// path. An empty URL, with *error set to one Chinese line for the user, for what cannot be
// used: another scheme, plain http to another machine, no host.
QUrl serverUrlFromTyped(const QString &typed, QString *error = nullptr);

} // namespace tevuna::sync
