// The window for the keyboard and for a screen reader: its pictures and labels that act as
// buttons become buttons with Chinese names, the memo tools say what they insert, and Tab
// goes through the window in reading order.
#include "window/uMain.h"

#include "base/Accessible.h"
#include "base/DateText.h"
#include "base/ImageLabel.h"
#include "base/Reporter.h"
#include "calendarview/ChnCalendarPicker.h"
#include "notes/MemoBox.h"
#include "window/AlmanacPanel.h"

#include <QLabel>
#include <QPushButton>

namespace tevuna {

void TMainFrm::buildAccess()
{
    setAccessibleName(applicationTitle());
    // A screen reader speaks of what happens in the active window, and knows a window by its
    // role: a plain top-level widget would be a filler, the memo panel's sunken frame a window.
    setAccessibleRole(this, QAccessible::Window);
    setAccessibleRole(pnlABC, QAccessible::Pane);
    imgLogo->setAccessibleName(applicationTitle());
    // A memo tool pressed from the keyboard hands the focus back to the memo box, where the
    // typing goes on; a click never took it away.
    const auto thenMemo = [this](void (TMainFrm::*tool)()) {
        return [this, tool] {
            (this->*tool)();
            rdtAbc->setFocus(Qt::OtherFocusReason);
        };
    };
    actAsButton(img_mini_normal, QStringLiteral("最小化"), [this] { img_mini_highlightClick(); });
    actAsButton(img_close_normal, QStringLiteral("关闭"), [this] { img_close_highlightClick(); });
    for (QPushButton *button : {btnGou, btnX}) {
        button->setFocusPolicy(Qt::TabFocus);
        showFocusFrame(button); // a flat button shows no focus of its own
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (button->hasFocus())
                rdtAbc->setFocus(Qt::OtherFocusReason);
        });
    }
    btnGou->setAccessibleName(QStringLiteral("插入对号 √"));
    btnX->setAccessibleName(QStringLiteral("插入叉号 ×"));
    actAsButton(imgDate, QStringLiteral("插入今天的日期"), thenMemo(&TMainFrm::imgDateClick));
    // The colour is given to the memo box's selection: the box has the focus again first.
    actAsButton(imgRedColor, QStringLiteral("给选中的文字上色"), [this] {
        rdtAbc->setFocus(Qt::OtherFocusReason);
        imgRedColorClick();
    });
    actAsButton(lblSet, QStringLiteral("选项"), [this] { lblSetClick(); });
    actAsButton(imgAppToDesk, QStringLiteral("添加到桌面"), [this] { imgAppToDeskClick(); });
    actAsButton(imgAddToDesk, QStringLiteral("选择壁纸"), [this] { imgAddToDeskClick(); });

    // Reading order: the chrome's row, the tools' row, the left panel, the calendar, the memo.
    QList<QWidget *> order{img_mini_normal, img_close_normal, btnGou,       btnX,        imgDate,
                           imgRedColor,     lblSet,           imgAppToDesk, imgAddToDesk};
    order << almanacPanel->tabStops() << almanacFull->tabStops() << ChnCalendar1->tabStops()
          << rdtAbc;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The window opens with the focus on the chosen day, not on the first stop of the order.
    ChnCalendar1->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::nameMemoBox()
{
    if (ChnCalendar1->DateTime().isValid())
        rdtAbc->setAccessibleName(shownDateOfKey(dateKey(ChnCalendar1->DateTime().date())) +
                                  QStringLiteral("的记事"));
}

} // namespace tevuna
