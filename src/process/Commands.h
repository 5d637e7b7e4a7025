#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace tevuna {

// What the program was started to do.
struct Command {
    enum class Kind {
        Window,        // the calendar window
        Apply,         // today's card onto the desktop, no window
        Export,        // the memos to an .ics file or a folder of .md files
        Import,        // the memos from an .ics file, a folder or one .md file
        Remind,        // no window: waits for the reminders of the yearly days and shows them
        StopReminders, // ends a running Remind (before the program's files are replaced)
        SyncSetup,     // the account of the calendar server: found, stored, its calendar made
        Sync,          // one sync round with the calendar server
        Help,          // the usage, on standard output
        Invalid        // a wrong argument: the usage, on standard error
    };
    Kind kind = Kind::Window;
    // Export and Import: the path, absolute.
    QString path;
    // SyncSetup: the server's address is `path`; the user, and the password (read from
    // standard input, never from the arguments, which every user of the machine can see).
    QString user;
    QString password;
    // Window: the day to open it on (--day); invalid for the clock's day.
    QDate day;
    // Help and Invalid: what to print.
    QString text;
};

// The arguments after the program's name; relative paths are taken from workingFolder.
Command parseCommand(const QStringList &arguments, const QString &workingFolder);

// What a task did, in one Chinese line for the user.
struct TaskOutcome {
    bool ok = false;
    QString message;
};

// A command as the request a later start hands the running editor, and back (Window when the
// line is no known request).
QString requestLine(const Command &command);
Command commandOfRequest(const QString &line);
// The running editor's answer, and back (a failure when the line is no answer).
QString answerLine(const TaskOutcome &outcome);
TaskOutcome outcomeOfAnswer(const QString &line);

} // namespace tevuna
