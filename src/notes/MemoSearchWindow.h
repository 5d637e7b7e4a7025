#pragma once

#include "notes/MemoSearch.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace tevuna {

// 查找记事: a field and the list of the dates whose memo holds its text, each with the line
// of the first match; a click on a date goes there. The list follows the typing.
class MemoSearchWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MemoSearchWindow(TDM &dm, QWidget *parent = nullptr);

    // At most this many dates are listed.
    static constexpr int kMaxHits = 500;

    // Searches again, for memos saved since the last search (once back in the event loop).
    void refresh();

    QLineEdit *edtSearch = nullptr;
    QListWidget *lstHits = nullptr;
    QLabel *lblCount = nullptr;

signals:
    // The user chose a date of the list.
    void dateChosen(const QDate &date);

private:
    void search();
    void choose(QListWidgetItem *item);

    MemoSearch m_search;
};

} // namespace tevuna
