#pragma once

// The user's own rest-day schedule, Data/Holidays.ini: a GBK line file, one day a line,
// "YYYYMMDD,休,名称" or "YYYYMMDD,班,名称". It adds years the shipped table does not know yet
// and overrides shipped days; later lines win. Blank lines and lines starting with '#' or
// ';' are comments.
#include "base/ICalendar.h"
#include "calendar/RestDays.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace tevuna::holidays {

// Data/Holidays.ini of the application folder.
QString filePath();

struct Parsed {
    std::vector<calendar::RestDay> days;
    // One Chinese sentence for each line that could not be read, naming the line.
    QStringList problems;
};
// The lines of the file. A line may also write the date "YYYY-MM-DD" and separate its
// fields with "，"; the name may be left out.
Parsed parse(const QStringList &lines);
// The file's text: GBK as the other line files, UTF-8 where a text editor saved it so.
QStringList decodeLines(const QByteArray &bytes);

struct FileRead : Parsed {
    bool exists = false;
    // Why a file that is there could not be read (a FIFO, too large, no permission).
    QString readError;
};
// A missing file is no schedule and no problem; an unreadable one is a problem.
FileRead read(const QString &path);

// "20270101,休,元旦"
QString lineOf(const calendar::RestDay &day);

// The text shown for the problems of one read: the first few lines named, the rest counted.
QString problemsMessage(const QStringList &problems);

// Appends the days to the file (created with its explanatory header when missing), keeping
// every line it holds. False, with the reason, when the file cannot be written.
bool append(const QString &path, const std::vector<calendar::RestDay> &days, QString *error);
// Creates the file with only its explanatory header, for a user to fill in; an existing file
// is left as it is.
bool createIfMissing(const QString &path, QString *error);

// What an iCalendar holiday calendar says, day by day.
struct Imported {
    std::vector<calendar::RestDay> days; // in the calendar's order; a later one wins
    int restEvents = 0;
    int workEvents = 0;
    // Events that name neither a day off nor a workday (a plain festival, a birthday).
    int unmarked = 0;
    // Events longer than any holiday period, left out.
    int tooLong = 0;
};
// A day off or a make-up workday by what the event says: the X-APPLE-SPECIAL-DAY some
// services set, else its summary (then its description): "班" (补班, 上班, "(班)") makes it a
// workday, "休" or "假" a day off. The name is the summary without those words.
calendar::RestKind kindOf(const ical::Event &event);
QString holidayName(const QString &summary);
Imported fromCalendar(const ical::Calendar &calendar);

// The user's schedule as last read, read again only when the file changed: the program
// looks at it whenever it may have been edited, and a stat is all that costs.
class Watch
{
public:
    explicit Watch(QString path = filePath());
    // True when the file was read again (its days or its problems may differ).
    bool refresh();
    const FileRead &current() const { return m_read; }

private:
    QString m_path;
    FileRead m_read;
    bool m_known = false;
    QDateTime m_modified;
    qint64 m_size = -1;
};

} // namespace tevuna::holidays
