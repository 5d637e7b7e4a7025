#pragma once

#include "notes/MemoSearch.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace tevuna {

class OtherEventList;
class YearlyDayList;

// 查找记事: a field and the list of the dates whose memo holds its text, each with the line
// of the first match; a click on a date goes there. The list follows the typing. While the
// memos are read for the first search, the window stays free and the count line says how far
// the reading is; the list then shows what the field holds by that time.
class MemoSearchWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MemoSearchWindow(TDM &dm, QWidget *parent = nullptr);

    // At most this many dates are listed.
    static constexpr int kMaxHits = 500;

    // Searches again, for memos saved since the last search (once back in the event loop);
    // with nothing typed yet, reads the memos ahead.
    void refresh();
    // The yearly days are found by their names too, before the memos, each at its next
    // occurrence (not owned; null for none).
    void setYearlyDays(const YearlyDayList *list) { m_yearly = list; }
    // Another calendar's events are found by their summary, place and description, after the
    // yearly days, each at its next occurrence (the last one when all are past); they are
    // marked 日程 (not owned; null for none).
    void setOtherEvents(const OtherEventList *list) { m_events = list; }

    QLineEdit *edtSearch = nullptr;
    QListWidget *lstHits = nullptr;
    QLabel *lblCount = nullptr;

signals:
    // The user chose a date of the list.
    void dateChosen(const QDate &date);

private:
    void search();
    // Whether the memos can be searched now; if not, a reading is under way (or failed, as the
    // count line says) and a search follows it.
    bool memosReady();
    void memosRead(const QString &error);
    void showProgress();
    void choose(QListWidgetItem *item);
    // Lists the yearly days whose name holds the text; how many.
    int listYearlyDays(const QString &text);
    // Lists the events that hold the text; how many.
    int listOtherEvents(const QString &text);

    MemoSearch m_search;
    QTimer *m_progress = nullptr;
    const YearlyDayList *m_yearly = nullptr;
    const OtherEventList *m_events = nullptr;
};

} // namespace tevuna
