#pragma once

#include <functional>

#include "notes/NotesBackup.h"
#include "process/Commands.h"

#include <QDate>
#include <QDateTime>

namespace tevuna {

class DesktopWallpaper;
class TDM;
class TDeskBGSetFrm;

// The last day the card went onto the desktop and where the picture rotation stands, kept in
// Data/DailyApply.ini so that the next day's apply, by the window or by `tevuna --apply`,
// takes the next picture of the list.
struct DailyApplyRecord {
    QDate day;
    int nextPicIndex = -1;
    // How long the list was: an index of another list means nothing.
    int listEntries = 0;
};
// An empty record when the file is missing or unreadable.
DailyApplyRecord readDailyApplyRecord();
// A failure only costs the rotation's place: it is not the user's concern.
// False with *error set when the record could not be written; the earlier one then stays.
bool writeDailyApplyRecord(const DailyApplyRecord &record, QString *error);
// What the user is told when the card was set but its record could not be kept.
QString recordNotKeptMessage(const QString &error);

// Whether the card lists the events another calendar has on its day, kept in
// Data/CardEvents.ini ("0" for no) for the window and `tevuna --apply` alike: on unless the
// user turned it off.
bool cardShowsOtherEvents();
// False with *error set when the choice could not be kept; the earlier one then stays.
bool setCardShowsOtherEvents(bool show, QString *error);

// The tasks that work on the notes without the window: the day's card onto the desktop,
// export, import and the daily copy. The window runs them too, for its menu and for later
// starts that hand it their command line.
class NotesTasks
{
public:
    NotesTasks(TDM &dm, TDeskBGSetFrm &composition, DesktopWallpaper *desktop);

    // The card of the day's stored memo over the picture at *picIndex (a missing picture is
    // stepped past), as the wallpaper; *picIndex moves on and the day is recorded. What the
    // composition would show is said in the outcome instead.
    TaskOutcome applyDay(const QDateTime &day, int *picIndex);
    TaskOutcome exportNotes(const QString &path, const QDateTime &now);
    TaskOutcome importNotes(const QString &path);
    // The day's copy of the notes in Data/backup, once a day.
    TaskOutcome makeDailyCopy(const QDate &today);
    // The notes replaced by a daily copy's; the notes as they were are kept aside first.
    TaskOutcome restoreCopy(const backup::Copy &copy, const QDateTime &now);

    // Runs Apply, Export or Import; the picture index is the one Apply starts from.
    TaskOutcome run(const Command &command, const QDateTime &now, int *picIndex);

    // From now on export and import read and write the notes on a thread of their own, through
    // a connection of their own, while the event loop runs on: a hundred years of memos take
    // seconds. `busy` is told what is going on and whether it changes the notes, and an empty
    // text when it is over.
    using Busy = std::function<void(const QString &doing, bool changesNotes)>;
    void workInBackground(Busy busy);

private:
    // The work with this module's database, or with a connection of its own on another thread.
    TaskOutcome withNotes(const QString &doing, bool changesNotes,
                          const std::function<TaskOutcome(TDM &)> &work);

    bool m_background = false;
    Busy m_busy;
    TDM &m_dm;
    TDeskBGSetFrm &m_composition;
    DesktopWallpaper *m_desktop;
};

} // namespace tevuna
