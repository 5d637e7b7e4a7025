#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "base/ICalendar.h"
#include "notes/YearlyDays.h"

#include <vector>

namespace tevuna {

class TDM;

// Memos out of the notes database and back: an iCalendar file (one all-day event per dated
// memo) that other calendar programs import, or a folder of Markdown files (YYYY-MM-DD.md).
// Only the text travels; formats and pictures stay in the database.
namespace exchange {

struct DatedText {
    QDate date;
    QString text;
};

// Every dated memo that holds text, oldest first. False, with the reason, on a database error.
bool readMemos(TDM &dm, std::vector<DatedText> *memos, QString *error);

// The iCalendar file of the memos: per memo one VEVENT with a UID that stays the same for its
// date, SUMMARY its first line, DESCRIPTION its whole text; then per yearly day one VEVENT
// repeating every year.
QByteArray calendarFile(const std::vector<DatedText> &memos, const QDateTime &stamp,
                        const std::vector<yearly::YearlyDay> &days = {});
// The event of a dated memo, the same in an export and on a calendar server.
QString memoUid(const QDate &date);
ical::Event memoEvent(const DatedText &memo);
// The text an event brings to the memo of its date: its description, after its summary when
// that is not already the description's first line.
QString textOfEvent(const ical::Event &event);
// A memo document holding the plain text, as the memo box stores it.
QByteArray memoOfText(const QString &text);
// The text into the date's memo as an import puts it there: the memo when there is none, else
// added at its end unless it holds the text already.
bool addToMemo(TDM &dm, const QDate &date, const QString &text, QString *error);
// "2026-12-12.md"
QString markdownName(const QDate &date);

struct Outcome {
    bool ok = false;
    // For the user, in Chinese: what was done, or why nothing was.
    QString message;
    int written = 0;       // export: files or events written
    int created = 0;       // import: dates that had no memo
    int appended = 0;      // import: dates whose memo got the text added at its end
    int present = 0;       // import: dates whose memo already held the text
    int skipped = 0;       // import: entries without a usable date or text
    int tooLong = 0;       // import: dates whose memo would grow past kMaxMemoChars
    int yearlyWritten = 0; // export: yearly days written
    int yearlyAdded = 0;   // import: yearly days new to the notes
    int yearlyUpdated = 0; // import: stored yearly days changed by the file
    int yearlyPresent = 0; // import: yearly days stored just so already
    int recurring = 0;     // import: events repeating otherwise than every year, left out
};

// The longest memo an import makes, in characters: two hundred thousand, a whole book.
inline constexpr qsizetype kMaxMemoChars = 200000;

// To PATH.ics an iCalendar file; to any other path a folder of .md files (made if missing).
Outcome exportMemos(TDM &dm, const QString &path, const QDateTime &stamp);
// From an .ics file, a folder of YYYY-MM-DD.md files or one such file. A date that holds a
// memo keeps it: a different text is added at its end, never put in its place. An event that
// repeats every year becomes a yearly day (an update of the same one when it is there), not a
// memo.
Outcome importMemos(TDM &dm, const QString &path);

} // namespace exchange
} // namespace tevuna
