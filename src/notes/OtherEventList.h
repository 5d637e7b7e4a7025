#pragma once

#include "notes/OtherEvents.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <vector>

namespace tevuna {

class TDM;

// The events another client keeps in the synced calendar, as the window shows them: read
// from the notes database once, read again when a sync round may have changed them. They are
// only ever shown, never changed here.
class OtherEventList : public QObject
{
    Q_OBJECT
public:
    explicit OtherEventList(TDM &dm, QObject *parent = nullptr);

    // Reads the events again; `changed` follows when they differ.
    bool reload(QString *error = nullptr);
    bool isEmpty() const { return m_events.empty(); }

    // Every occurrence from first to last, both included, by date and then as a day lists
    // them (whole days first, then by time).
    std::vector<otherevents::Occurrence> occurrencesBetween(const QDate &first,
                                                            const QDate &last) const;
    // The lines of each date from first to last that has any.
    QHash<QDate, QStringList> linesBetween(const QDate &first, const QDate &last) const;
    QStringList linesOn(const QDate &date) const;
    // The line under the calendar for that date: "日程：10:00 看牙医（人民医院口腔科）；…",
    // the first few lines and how many more; empty when the date has none.
    QString noteText(const QDate &date) const;

    // An event whose summary, location or description holds the text, at the occurrence
    // nearest to today (the next one; the last one when all are past).
    struct Found {
        otherevents::Occurrence occurrence;
        QString matched; // the summary, location or description that holds the text
    };
    std::vector<Found> find(const QString &text, const QDate &today) const;

signals:
    void changed();

private:
    struct Stored {
        QByteArray data;
        otherevents::EventObject object;
    };
    TDM &m_dm;
    std::vector<Stored> m_events;
};

} // namespace tevuna
