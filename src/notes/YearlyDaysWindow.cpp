/*
 * Shows every yearly day of a YearlyDayList in a tool window, sorted by next occurrence, and
 * rebuilds itself through refresh whenever the list sends changed. Each row keeps the day's id in
 * a data role of the name column and its next date in the next column; selection, editing,
 * deleting and the calendar jump all read these back. Adding and editing open a YearlyDayDialog
 * that deletes itself when closed and forwards save failures as failed. Deleting needs the confirm
 * callback to answer yes, and showEvent places the window once over its owner.
 */
#include "notes/YearlyDaysWindow.h"

#include "base/Accessible.h"
#include "base/Clock.h"
#include "notes/YearlyDayDialog.h"
#include "notes/YearlyDayList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tevuna {

namespace {

// Kept in user roles beside the display text: the id on the name column, the next date on the next
// column.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kNextRole = Qt::UserRole + 2;

enum Column { kName, kDate, kNext, kRemind };

// "2026年4月24日（还有 3 天），第 60 年"
QString nextText(const yearly::YearlyDay &day, const yearly::Occurrence &next, const QDate &today)
{
    // nextOccurrence never returns a past date, so days is 0 or more. Example: today 2026-04-21,
    // next 2026-04-24 gives "2026年4月24日（还有 3 天）".
    const qint64 days = today.daysTo(next.date);
    QString text = next.date.toString(QStringLiteral("yyyy年M月d日"));
    if (days == 0)
        text += QStringLiteral("（今天）");
    else if (days == 1)
        text += QStringLiteral("（明天）");
    else
        text += QStringLiteral("（还有 %1 天）").arg(days);
    // The year count appears only once at least one year has passed since the first year.
    if (const int n = yearly::yearsSince(day, next); n > 0)
        text += QStringLiteral("，第 %1 年").arg(n);
    return text;
}

} // namespace

YearlyDaysWindow::YearlyDaysWindow(YearlyDayList &list, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_list(list)
{
    setObjectName(QStringLiteral("YearlyDaysWindow"));
    setWindowTitle(QStringLiteral("每年的日子"));
    // A window for a screen reader, which speaks only in the active window.
    setAccessibleRole(this, QAccessible::Window);
    resize(560, 320);
    lstDays = new QTreeWidget(this);
    lstDays->setObjectName(QStringLiteral("lstDays"));
    lstDays->setAccessibleName(QStringLiteral("每年的日子"));
    lstDays->setRootIsDecorated(false);
    lstDays->setUniformRowHeights(true);
    lstDays->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("日期"),
                              QStringLiteral("下一次"), QStringLiteral("提醒")});
    // Columns fit their contents; the last one takes the width that is left.
    lstDays->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lstDays->header()->setStretchLastSection(true);
    lblEmpty = new QLabel(
        QStringLiteral("还没有每年的日子。在日历上右击某一天，选“每年的这一天…”就能添加。"), this);
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setWordWrap(true);
    btnAdd = new QPushButton(QStringLiteral("添加…"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnEdit = new QPushButton(QStringLiteral("修改…"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblEmpty);
    layout->addWidget(lstDays, 1);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &YearlyDaysWindow::addNew);
    connect(btnEdit, &QPushButton::clicked, this, &YearlyDaysWindow::editSelected);
    connect(btnDelete, &QPushButton::clicked, this, &YearlyDaysWindow::deleteSelected);
    // Enter acts on the row the focus is on, selected or not.
    connect(lstDays, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        // Setting the current item also selects it, so editSelected, which reads selectedId, opens
        // this row.
        lstDays->setCurrentItem(item);
        editSelected();
    });
    connect(lstDays, &QTreeWidget::itemSelectionChanged, this, &YearlyDaysWindow::updateButtons);
    // A click on a day shows its next occurrence in the calendar.
    connect(lstDays, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // A row whose day has no next occurrence holds no date and sends nothing.
        const QDate next = item->data(kNext, kNextRole).toDate();
        if (next.isValid())
            emit dateChosen(next);
    });
    auto *remove = new QShortcut(QKeySequence::Delete, lstDays);
    // The shortcut works only while the list has focus, so Delete in other widgets keeps its usual
    // meaning.
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &YearlyDaysWindow::deleteSelected);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // Any save or delete through the list, from this window or elsewhere, rebuilds the rows.
    connect(&m_list, &YearlyDayList::changed, this, &YearlyDaysWindow::refresh);
    refresh();
}

void YearlyDaysWindow::refresh()
{
    // The id is read before clear() deletes the items, so the same day can be selected again after
    // the rebuild.
    const qint64 selected = selectedId();
    const QDate today = Clock::current().now().date();
    // A copy, since sortByNext reorders and moves the days it is given.
    std::vector<yearly::YearlyDay> days = m_list.days();
    yearly::sortByNext(days, today);
    lstDays->clear();
    for (const yearly::YearlyDay &day : days) {
        auto *item = new QTreeWidgetItem(lstDays);
        item->setText(kName, day.name);
        item->setData(kName, kIdRole, day.id);
        item->setText(kDate, yearly::dateText(day));
        if (const auto next = yearly::nextOccurrence(day, today)) {
            item->setText(kNext, nextText(day, *next, today));
            item->setData(kNext, kNextRole, next->date);
        }
        item->setText(kRemind, yearly::reminderSettingText(day));
        if (day.id == selected)
            lstDays->setCurrentItem(item);
    }
    // The hint is shown only while there is no day at all.
    lblEmpty->setVisible(days.empty());
    updateButtons();
}

qint64 YearlyDaysWindow::selectedId() const
{
    const QTreeWidgetItem *item = lstDays->currentItem();
    // A current row that is not selected counts as none, so Edit and Delete turn off when the
    // selection goes.
    return item && item->isSelected() ? item->data(kName, kIdRole).toLongLong() : 0;
}

void YearlyDaysWindow::updateButtons()
{
    const bool any = selectedId() != 0;
    btnEdit->setEnabled(any);
    btnDelete->setEnabled(any);
}

YearlyDayDialog *YearlyDaysWindow::openDialog(YearlyDayDialog *dialog)
{
    // The dialog frees itself when it closes; the pointer is returned only for the caller to use
    // while it is open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &YearlyDayDialog::saveFailed, this, &YearlyDaysWindow::failed);
    // open() shows the dialog window-modal and returns at once, so this method does not wait for
    // an answer.
    dialog->open();
    return dialog;
}

YearlyDayDialog *YearlyDaysWindow::editSelected()
{
    const yearly::YearlyDay *day = m_list.find(selectedId());
    if (!day)
        return nullptr;
    return openDialog(new YearlyDayDialog(m_list, *day, this));
}

YearlyDayDialog *YearlyDaysWindow::addNew()
{
    // Without the callback, or when it gives no valid day, the dialog starts on the clock's today.
    const QDate day = newDay ? newDay() : QDate();
    return openDialog(
        new YearlyDayDialog(m_list, day.isValid() ? day : Clock::current().now().date(), this));
}

void YearlyDaysWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first time, over the window it belongs to, as its dialogs open (a tool window is
    // not placed by Qt, and the window manager puts it at the screen's edge); later where the
    // user left it.
    if (m_placed || !parentWidget())
        return;
    // Placed only once; later shows keep wherever the user moved the window.
    m_placed = true;
    const QWidget *owner = parentWidget()->window();
    QRect frame(QPoint(), frameSize());
    frame.moveCenter(owner->geometry().center());
    if (const QScreen *screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        // The max keeps the lower bound when the window is wider than the screen. Example: room
        // 0..1919 and width 2000 give max(0, -80) = 0, so the left edge sits at 0.
        frame.moveLeft(std::clamp(frame.left(), room.left(),
                                  std::max(room.left(), room.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), room.top(),
                                 std::max(room.top(), room.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
}

void YearlyDaysWindow::deleteSelected()
{
    const yearly::YearlyDay *day = m_list.find(selectedId());
    // Without confirm nothing is deleted.
    if (!day || !confirm)
        return;
    // Id and name are copied before the question, so neither the removal nor the message depends
    // on the list staying unchanged while it is asked.
    const qint64 id = day->id;
    const QString name = day->name;
    if (!confirm(QStringLiteral("删除“%1”吗？删除后日历上不再标出它，也不再提醒。").arg(name)))
        return;
    // The list sends changed itself after a removal, which refreshes the rows; only a failure
    // needs reporting here.
    if (QString error; !m_list.remove(id, &error))
        emit failed(QStringLiteral("没能删除“%1”：%2").arg(name, error));
}

} // namespace tevuna
