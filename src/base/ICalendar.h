#pragma once

// Events of an iCalendar file (RFC 5545), as calendar programs and subscription services
// write them: folded lines, escaped text, dates with or without a time.
#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace tevuna::ical {

struct Event {
    QDate start;
    QDate end; // exclusive: the day after the last day
    QString summary;
    QString description;
    QString uid;
    // X-APPLE-SPECIAL-DAY, which some services set on rest days and make-up workdays.
    QString specialDay;
};

struct Calendar {
    bool ok = false; // false: the bytes are not an iCalendar file
    std::vector<Event> events;
    int skipped = 0; // events without a readable start date
};

// Reads the VEVENTs of a VCALENDAR (UTF-8). An event without DTEND lasts DURATION, or one
// day. Bounded for any input: at most kMaxEvents events are kept.
inline constexpr int kMaxEvents = 100000;
Calendar parse(const QByteArray &bytes);

// TEXT values: "\n" and "\N" are new lines, "\," "\;" "\\" the characters themselves.
QString unescapeText(QStringView value);

// And back: backslash, semicolon and comma escaped, every line break as "\n".
QString escapeText(QStringView value);
// One content line "NAME:value" in UTF-8, folded so that no line is longer than 75 octets
// (never inside a character), each line ended by CR LF.
QByteArray contentLine(const QByteArray &name, const QString &value);

} // namespace tevuna::ical
