#pragma once

#include "notes/YearlyDays.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace tevuna {

class YearlyDayList;

// 每年的这一天: a name, the lunar (the default) or the Gregorian date of a day, the first year
// that 第 N 年 counts from, and a reminder. OK stores the day through the list and closes;
// when it cannot be stored the window stays open with what was typed, and `saveFailed` says
// why for the owner to show.
class YearlyDayDialog : public QDialog
{
    Q_OBJECT

public:
    // A new yearly day on that date.
    YearlyDayDialog(YearlyDayList &list, const QDate &day, QWidget *parent = nullptr);
    // A stored yearly day to change.
    YearlyDayDialog(YearlyDayList &list, const yearly::YearlyDay &stored,
                    QWidget *parent = nullptr);

    // The day as the fields describe it now (the stored one's id and UID kept).
    yearly::YearlyDay yearlyDay() const;

    void accept() override;

    QLineEdit *edtName = nullptr;
    QRadioButton *rbLunar = nullptr;
    QRadioButton *rbGregorian = nullptr;
    QLabel *lblDate = nullptr;
    QSpinBox *spnFirstYear = nullptr;
    QLabel *lblNext = nullptr;
    QComboBox *cmbRemind = nullptr;
    QTimeEdit *tmRemind = nullptr;
    QDialogButtonBox *btnBox = nullptr;
    QPushButton *btnOK = nullptr;

signals:
    void saveFailed(const QString &text);

private:
    void build();
    void calendarChosen();
    void updateTexts();

    YearlyDayList &m_list;
    // The date the dialog was opened for (a stored day's next occurrence): switching between
    // the lunar and the Gregorian calendar takes that date's month and day in the other one.
    QDate m_source;
    // The day as opened; its month, day and leap flag hold while its calendar is chosen, so a
    // 三十 that falls on a 廿九 this year stays a 三十.
    yearly::YearlyDay m_opened;
    bool m_firstYearEdited = false;
};

} // namespace tevuna
