#pragma once

#include "notes/YearlyDays.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace tevuna {

class TDM;

// The yearly days of the notes database as the window knows them: read once, changed only
// through here (so every view hears `changed`), read again after an import or a restore.
class YearlyDayList : public QObject
{
    Q_OBJECT
public:
    explicit YearlyDayList(TDM &dm, QObject *parent = nullptr);

    // Reads every day again from the database; `changed` follows when they differ.
    bool reload(QString *error = nullptr);
    const std::vector<yearly::YearlyDay> &days() const { return m_days; }
    // The day of that id; null when there is none.
    const yearly::YearlyDay *find(qint64 id) const;

    // Stores a new day (id 0) or the changes to a stored one; `changed` follows.
    bool save(yearly::YearlyDay *day, QString *error = nullptr);
    bool remove(qint64 id, QString *error = nullptr);

    // One occurrence of one day, for the marks of a month and for what a date shows.
    struct Mark {
        qint64 id = 0;
        yearly::Occurrence occurrence;
        QString text; // "妈妈生日（农历三月初八，第 60 年）"
    };
    // Every occurrence from first to last, both included, in date order (then in the order
    // the days were added).
    std::vector<Mark> marksBetween(const QDate &first, const QDate &last) const;
    // The texts of the day's occurrences on that date.
    QStringList textsOn(const QDate &date) const;
    // The line under the calendar: today's days, then those of the chosen day when it is
    // another: "今天：妈妈生日（…）　4月24日：结婚纪念日（…）" (the year too when it is not
    // today's); empty when neither day has any.
    QString noteText(const QDate &today, const QDate &chosen) const;

signals:
    void changed();

private:
    TDM &m_dm;
    std::vector<yearly::YearlyDay> m_days;
};

} // namespace tevuna
