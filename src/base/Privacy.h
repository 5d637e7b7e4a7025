#pragma once

#include <QString>

// The notes are the user's alone, whoever else has an account on the machine.
namespace tevuna::privacy {

// From now on everything the program creates (files, folders, the database and what the
// database makes beside it) is readable by the user only; and what is already in the folder
// is tightened the same way: group and others lose all access to its folders and regular
// files. Links are never followed and only the user's own entries are changed. Does nothing
// on Windows, where a profile's folders are the user's already.
void keepPrivate(const QString &folder);

} // namespace tevuna::privacy
