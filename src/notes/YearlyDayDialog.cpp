#include "notes/YearlyDayDialog.h"

#include "base/Clock.h"
#include "calendar/ChnCalendarUse.h"
#include "calendar/CnCalendar.h"
#include "notes/YearlyDayList.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tevuna {

namespace {

// The reminder choices, in the order the list offers them.
struct RemindChoice {
    const char16_t *text;
    int daysBefore;
};
constexpr RemindChoice kRemindChoices[] = {{u"不提醒", yearly::kNoReminder},
                                           {u"当天", 0},
                                           {u"提前 1 天", 1},
                                           {u"提前 3 天", 3},
                                           {u"提前 7 天", 7}};

QDate today()
{
    return Clock::current().now().date();
}

} // namespace

YearlyDayDialog::YearlyDayDialog(YearlyDayList &list, const QDate &day, QWidget *parent)
    : QDialog(parent), m_list(list), m_source(day)
{
    // The lunar date unless the engine has none for the day.
    if (const auto lunar = yearly::fromDate(day, true))
        m_opened = *lunar;
    else if (const auto gregorian = yearly::fromDate(day, false))
        m_opened = *gregorian;
    setWindowTitle(QStringLiteral("每年的这一天"));
    build();
}

YearlyDayDialog::YearlyDayDialog(YearlyDayList &list, const yearly::YearlyDay &stored,
                                 QWidget *parent)
    : QDialog(parent), m_list(list), m_opened(stored)
{
    const auto next = yearly::nextOccurrence(stored, today());
    m_source = next ? next->date : today();
    // A first year the user gave is theirs: switching the calendar does not replace it.
    m_firstYearEdited = true;
    setWindowTitle(QStringLiteral("修改每年的日子"));
    build();
}

void YearlyDayDialog::build()
{
    setObjectName(QStringLiteral("YearlyDayDialog"));
    edtName = new QLineEdit(m_opened.name, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setPlaceholderText(QStringLiteral("例如：妈妈生日"));
    edtName->setMaxLength(100);

    rbLunar = new QRadioButton(QStringLiteral("农历"), this);
    rbLunar->setObjectName(QStringLiteral("rbLunar"));
    rbGregorian = new QRadioButton(QStringLiteral("公历"), this);
    rbGregorian->setObjectName(QStringLiteral("rbGregorian"));
    auto *calendars = new QButtonGroup(this);
    calendars->addButton(rbLunar);
    calendars->addButton(rbGregorian);
    (m_opened.lunar ? rbLunar : rbGregorian)->setChecked(true);
    // A day the engine has no lunar date for can only be kept by the Gregorian calendar.
    rbLunar->setEnabled(m_opened.lunar || yearly::fromDate(m_source, true).has_value());
    // The day as opened in its own calendar, and the same date in the other one.
    const bool lunar = m_opened.lunar;
    m_picks[lunar] = {m_opened.month, m_opened.day, m_opened.leap};
    if (const auto other = yearly::fromDate(m_source, !lunar))
        m_picks[!lunar] = {other->month, other->day, other->leap};
    // Made in the order they stand, which is the order Tab takes.
    chkLeap = new QCheckBox(QStringLiteral("闰"), this);
    chkLeap->setObjectName(QStringLiteral("chkLeap"));
    chkLeap->setToolTip(QStringLiteral("闰月：不闰的年份在同一个月的这一天"));
    cmbMonth = new QComboBox(this);
    cmbMonth->setObjectName(QStringLiteral("cmbMonth"));
    cmbDay = new QComboBox(this);
    cmbDay->setObjectName(QStringLiteral("cmbDay"));
    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    auto *calendarRow = new QHBoxLayout;
    calendarRow->addWidget(rbLunar);
    calendarRow->addWidget(rbGregorian);
    calendarRow->addStretch(1);
    auto *pickRow = new QHBoxLayout;
    pickRow->addWidget(chkLeap);
    pickRow->addWidget(cmbMonth);
    pickRow->addWidget(cmbDay);
    pickRow->addSpacing(8);
    pickRow->addWidget(lblDate, 1);
    auto *dateRow = new QVBoxLayout;
    dateRow->addLayout(calendarRow);
    dateRow->addLayout(pickRow);
    showPick(lunar, m_picks[lunar]);

    spnFirstYear = new QSpinBox(this);
    spnFirstYear->setObjectName(QStringLiteral("spnFirstYear"));
    // 0 keeps no count of the years.
    spnFirstYear->setRange(0, yearly::kLastYear);
    spnFirstYear->setSpecialValueText(QStringLiteral("不计年数"));
    spnFirstYear->setSuffix(QStringLiteral(" 年"));
    spnFirstYear->setValue(m_opened.firstYear);
    spnFirstYear->setToolTip(QStringLiteral("用来数“第几年”，例如出生或结婚的那一年"));
    lblNext = new QLabel(this);
    lblNext->setObjectName(QStringLiteral("lblNext"));
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(spnFirstYear);
    yearRow->addSpacing(8);
    yearRow->addWidget(lblNext, 1);

    cmbRemind = new QComboBox(this);
    cmbRemind->setObjectName(QStringLiteral("cmbRemind"));
    for (const RemindChoice &choice : kRemindChoices)
        cmbRemind->addItem(QString::fromUtf16(choice.text), choice.daysBefore);
    cmbRemind->setCurrentIndex(std::max(0, cmbRemind->findData(m_opened.remindDaysBefore)));
    tmRemind = new QTimeEdit(QTime(0, 0).addSecs(m_opened.remindMinutes * 60), this);
    tmRemind->setObjectName(QStringLiteral("tmRemind"));
    tmRemind->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *remindRow = new QHBoxLayout;
    remindRow->addWidget(cmbRemind);
    remindRow->addWidget(tmRemind);
    remindRow->addStretch(1);

    btnBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnBox->setObjectName(QStringLiteral("btnBox"));
    btnOK = btnBox->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setText(QStringLiteral("确定"));
    btnBox->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    btnBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));

    auto *form = new QFormLayout(this);
    // The rows hold more than one field: the label names none of them for a screen reader.
    chkLeap->setAccessibleName(QStringLiteral("闰月"));
    cmbMonth->setAccessibleName(QStringLiteral("月"));
    cmbDay->setAccessibleName(QStringLiteral("日"));
    spnFirstYear->setAccessibleName(QStringLiteral("从哪一年算起"));
    cmbRemind->setAccessibleName(QStringLiteral("提醒"));
    tmRemind->setAccessibleName(QStringLiteral("提醒时间"));
    form->addRow(QStringLiteral("名称"), edtName);
    form->addRow(QStringLiteral("日期"), dateRow);
    form->addRow(QStringLiteral("从哪一年算起"), yearRow);
    form->addRow(QStringLiteral("提醒"), remindRow);
    form->addRow(btnBox);
    // Nothing in it grows: a fixed size, so no window manager offers to resize it (openbox draws
    // a resize handle under the buttons otherwise).
    form->setSizeConstraint(QLayout::SetFixedSize);

    connect(edtName, &QLineEdit::textChanged, this, &YearlyDayDialog::updateTexts);
    connect(rbLunar, &QRadioButton::toggled, this, &YearlyDayDialog::calendarChosen);
    connect(cmbMonth, &QComboBox::currentIndexChanged, this, [this] {
        if (m_showing)
            return;
        fillDays(); // a Gregorian month has its own number of days
        updateTexts();
    });
    connect(cmbDay, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_showing)
            updateTexts();
    });
    connect(chkLeap, &QCheckBox::toggled, this, &YearlyDayDialog::updateTexts);
    connect(spnFirstYear, &QSpinBox::valueChanged, this, [this] { updateTexts(); });
    // Typed by the user, not set on a switch of the calendar.
    connect(spnFirstYear, &QSpinBox::editingFinished, this, [this] { m_firstYearEdited = true; });
    connect(cmbRemind, &QComboBox::currentIndexChanged, this, &YearlyDayDialog::updateTexts);
    connect(btnBox, &QDialogButtonBox::accepted, this, &YearlyDayDialog::accept);
    connect(btnBox, &QDialogButtonBox::rejected, this, &YearlyDayDialog::reject);
    updateTexts();
    edtName->setFocus();
}

void YearlyDayDialog::showPick(bool lunar, const Pick &pick)
{
    m_showing = true;
    cmbMonth->clear();
    for (int month = 1; month <= 12; ++month)
        cmbMonth->addItem(lunar ? QString::fromStdString(calendar::LunarMonthText(month, false))
                                : QStringLiteral("%1月").arg(month));
    cmbMonth->setCurrentIndex(pick.month - 1);
    chkLeap->setChecked(lunar && pick.leap);
    chkLeap->setVisible(lunar);
    cmbDay->clear();
    fillDays();
    cmbDay->setCurrentIndex(std::min(pick.day, cmbDay->count()) - 1);
    m_showing = false;
}

void YearlyDayDialog::fillDays()
{
    const bool lunar = rbLunar->isChecked();
    // 2000 has a 29 February, a day a Gregorian yearly day may be on.
    const int days = lunar ? 30 : QDate(2000, cmbMonth->currentIndex() + 1, 1).daysInMonth();
    if (cmbDay->count() == days)
        return;
    const int index = cmbDay->currentIndex();
    const bool showing = std::exchange(m_showing, true);
    cmbDay->clear();
    for (int day = 1; day <= days; ++day)
        cmbDay->addItem(lunar ? QString::fromStdString(calendar::LunarDayName(day))
                              : QStringLiteral("%1日").arg(day));
    cmbDay->setCurrentIndex(std::clamp(index, 0, days - 1));
    m_showing = showing;
}

YearlyDayDialog::Pick YearlyDayDialog::shownPick() const
{
    return {cmbMonth->currentIndex() + 1, cmbDay->currentIndex() + 1,
            chkLeap->isVisibleTo(this) && chkLeap->isChecked()};
}

void YearlyDayDialog::calendarChosen()
{
    const bool lunar = rbLunar->isChecked();
    // The pickers still show the calendar left. A day picked there is carried over as the
    // date it falls on near the date opened; an untouched one gives back the last pick.
    const Pick left = shownPick();
    if (left != m_picks[!lunar]) {
        m_picks[!lunar] = left;
        yearly::YearlyDay picked = m_opened;
        picked.lunar = !lunar;
        picked.month = left.month;
        picked.day = left.day;
        picked.leap = left.leap;
        // Where it falls does not wait for the name.
        picked.name = edtName->placeholderText();
        const auto own = yearly::fromDate(m_source, !lunar);
        auto falls = own ? yearly::occurrenceIn(picked, own->firstYear) : std::nullopt;
        if (!falls)
            falls = yearly::nextOccurrence(picked, today());
        if (falls) {
            m_source = falls->date;
            if (const auto other = yearly::fromDate(m_source, lunar))
                m_picks[lunar] = {other->month, other->day, other->leap};
        }
    }
    showPick(lunar, m_picks[lunar]);
    // The first year follows the calendar (a day of 正月 is in the Gregorian year after its
    // lunar year) until the user sets it.
    if (!m_firstYearEdited) {
        if (const auto other = yearly::fromDate(m_source, lunar))
            spnFirstYear->setValue(other->firstYear);
    }
    updateTexts();
}

yearly::YearlyDay YearlyDayDialog::yearlyDay() const
{
    yearly::YearlyDay day = m_opened;
    day.lunar = rbLunar->isChecked();
    const Pick pick = shownPick();
    day.month = pick.month;
    day.day = pick.day;
    day.leap = day.lunar && pick.leap;
    day.name = edtName->text().trimmed();
    day.firstYear = spnFirstYear->value();
    day.remindDaysBefore = cmbRemind->currentData().toInt();
    const QTime time = tmRemind->time();
    day.remindMinutes = time.hour() * 60 + time.minute();
    return day;
}

void YearlyDayDialog::updateTexts()
{
    yearly::YearlyDay day = yearlyDay();
    lblDate->setText(yearly::dateText(day));
    tmRemind->setEnabled(day.hasReminder());
    btnOK->setEnabled(!day.name.isEmpty());
    // Where it falls next does not wait for the name.
    if (day.name.isEmpty())
        day.name = edtName->placeholderText();
    const auto next = yearly::nextOccurrence(day, today());
    if (!next) {
        lblNext->clear();
        return;
    }
    QString text =
        QStringLiteral("下一次：%1").arg(next->date.toString(QStringLiteral("yyyy年M月d日")));
    if (const int n = yearly::yearsSince(day, *next); n > 0)
        text += QStringLiteral("，第 %1 年").arg(n);
    lblNext->setText(text);
}

void YearlyDayDialog::accept()
{
    yearly::YearlyDay day = yearlyDay();
    if (day.name.isEmpty()) {
        emit saveFailed(QStringLiteral("请先填写名称，例如“妈妈生日”。"));
        return;
    }
    QString error;
    if (!yearly::isValid(day))
        error = QStringLiteral("日期或提醒不完整");
    else if (m_list.save(&day, &error))
        return QDialog::accept();
    emit saveFailed(QStringLiteral("没能保存“%1”：%2").arg(day.name, error));
}

} // namespace tevuna
