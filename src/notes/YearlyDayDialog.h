#pragma once

#include "notes/YearlyDays.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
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
// that 第 N 年 counts from, and a reminder. The date is the day it was opened for until the
// user picks another: a lunar month (正月…腊月, 闰 for a leap month) and day (初一…三十), or a
// Gregorian month and day. OK stores the day through the list and closes;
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
    QComboBox *cmbMonth = nullptr;
    QCheckBox *chkLeap = nullptr;
    QComboBox *cmbDay = nullptr;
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
    // A month and day in one calendar, as the pickers show them.
    struct Pick {
        int month = 1;
        int day = 1;
        bool leap = false;
        bool operator==(const Pick &) const = default;
    };

    void build();
    void calendarChosen();
    void updateTexts();
    void showPick(bool lunar, const Pick &pick);
    Pick shownPick() const;
    void fillDays();

    YearlyDayList &m_list;
    // The date the picked day falls on near the date the dialog was opened for (a stored day's
    // next occurrence): switching between the lunar and the Gregorian calendar takes that
    // date's month and day in the other one.
    QDate m_source;
    yearly::YearlyDay m_opened;
    // The last pick in each calendar (index: lunar), so that a switch to the other calendar and
    // back without a change keeps the day: a 三十 that falls on a 廿九 this year stays a 三十.
    Pick m_picks[2];
    bool m_firstYearEdited = false;
    bool m_showing = false;
};

} // namespace tevuna
