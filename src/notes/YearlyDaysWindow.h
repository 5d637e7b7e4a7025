#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tevuna {

class YearlyDayDialog;
class YearlyDayList;

// 每年的日子: every yearly day, the next to come first, with its date, its next occurrence and
// its reminder; a day is changed in the dialog it was added with, or deleted after a question.
// The list follows the yearly days wherever they change.
class YearlyDaysWindow : public QWidget
{
    Q_OBJECT

public:
    explicit YearlyDaysWindow(YearlyDayList &list, QWidget *parent = nullptr);

    // Shows the days again, sorted from today (the clock's) on.
    void refresh();
    // The id of the selected row; 0 when none is selected.
    qint64 selectedId() const;
    // The dialog for the selected day (null when none is selected), and for a new day, on the
    // day `newDay` gives (today without it); either is the window's child and deletes itself
    // when closed.
    YearlyDayDialog *editSelected();
    YearlyDayDialog *addNew();
    // Deletes the selected day after `confirm` says yes.
    void deleteSelected();

    // Asks the user before a day is deleted; tests answer themselves. Without it, nothing is
    // deleted.
    std::function<bool(const QString &)> confirm;
    // The day a new yearly day starts on in its dialog: the calendar's chosen day.
    std::function<QDate()> newDay;

    QTreeWidget *lstDays = nullptr;
    QLabel *lblEmpty = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;

signals:
    // A change or a deletion could not be stored: the reason, for the owner to show.
    void failed(const QString &text);
    // The user asked to see a day's next occurrence in the calendar.
    void dateChosen(const QDate &date);

protected:
    void showEvent(QShowEvent *event) override;

private:
    YearlyDayDialog *openDialog(YearlyDayDialog *dialog);
    void updateButtons();

    YearlyDayList &m_list;
    bool m_placed = false;
};

} // namespace tevuna
