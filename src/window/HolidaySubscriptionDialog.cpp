/*
 * Builds the subscription dialog over a shared HolidaySubscription and keeps its widgets in step
 * with it. The constructor connects the subscription's changed signal to showState, so the state
 * line and the buttons follow every change, whatever started it. 订阅 hands the typed address to
 * subscribe() and, once it is accepted, sets m_asked. The finished handler consumes that flag, so
 * a failure is reported through the Reporter only when this dialog started the fetch. 取消订阅 asks
 * first, then clears the flag before unsubscribing.
 */
#include "window/HolidaySubscriptionDialog.h"

#include "base/Reporter.h"
#include "sync/HolidaySubscription.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tevuna {

using sync::HolidaySubscription;

HolidaySubscriptionDialog::HolidaySubscriptionDialog(HolidaySubscription &subscription,
                                                     QWidget *parent)
    : QDialog(parent), m_subscription(subscription)
{
    setObjectName(QStringLiteral("HolidaySubscriptionDialog"));
    setWindowTitle(QStringLiteral("订阅节假日日历"));

    // Most users have never subscribed to a calendar: what it is, where one comes from, and
    // that their own schedule stays first.
    auto *about =
        new QLabel(QStringLiteral("填入节假日日历（.ics）的网址，https:// 或 webcal:// 开头。"
                                  "网上发布中国节假日日历的网站和开源项目都提供这种地址。"
                                  "日历每周自动更新一次，来年的放假安排一公布就会显示；"
                                  "编辑节假日安排（Data/Holidays.ini）里你自己写的日子仍然优先。"),
                   this);
    about->setWordWrap(true);
    edtAddress = new QLineEdit(this);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtAddress->setPlaceholderText(QStringLiteral("https://…/holidays.ics"));
    edtAddress->setMinimumWidth(420);
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    lblState->setTextInteractionFlags(Qt::TextSelectableByMouse);

    btnSubscribe = new QPushButton(QStringLiteral("订阅"), this);
    btnSubscribe->setObjectName(QStringLiteral("btnSubscribe"));
    btnSubscribe->setDefault(true);
    btnUnsubscribe = new QPushButton(QStringLiteral("取消订阅"), this);
    btnUnsubscribe->setObjectName(QStringLiteral("btnUnsubscribe"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    btnUnsubscribe->setAutoDefault(false);

    auto *addressRow = new QHBoxLayout;
    auto *addressLabel = new QLabel(QStringLiteral("网址："), this);
    addressLabel->setBuddy(edtAddress); // names the field for a screen reader
    addressRow->addWidget(addressLabel);
    addressRow->addWidget(edtAddress, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnUnsubscribe);
    buttons->addStretch(1);
    buttons->addWidget(btnSubscribe);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addLayout(addressRow);
    layout->addWidget(lblState);
    layout->addLayout(buttons);
    // Nothing in it grows: a fixed size, so no window manager offers to resize it (openbox draws
    // a resize handle under the buttons otherwise). It follows its state line as it changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSubscribe, &QPushButton::clicked, this,
            &HolidaySubscriptionDialog::btnSubscribeClick);
    connect(btnUnsubscribe, &QPushButton::clicked, this,
            &HolidaySubscriptionDialog::btnUnsubscribeClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(&m_subscription, &HolidaySubscription::changed, this,
            &HolidaySubscriptionDialog::showState);
    connect(&m_subscription, &HolidaySubscription::finished, this,
            [this](HolidaySubscription::Outcome outcome, const QString &message) {
                // std::exchange reads and clears the flag in one step, so one click reports at
                // most one outcome, and a later automatic fetch finds it false and stays quiet.
                const bool asked = std::exchange(m_asked, false);
                if (!asked || outcome != HolidaySubscription::Outcome::Failed)
                    return;
                // The wording depends on whether a subscription still stands after the failure:
                // while subscribed() is true, the message adds that the earlier calendar stays in
                // use.
                Reporter::current().message(
                    m_subscription.subscribed()
                        ? QStringLiteral("没有订阅成功：%1。仍使用原来订阅的日历。").arg(message)
                        : QStringLiteral("没有订阅成功：%1。").arg(message));
            });
    showState();
}

void HolidaySubscriptionDialog::showEvent(QShowEvent *event)
{
    // Only an empty field takes the stored address, so text left in the field when the dialog was
    // closed is still there when it is shown again.
    if (edtAddress->text().isEmpty())
        edtAddress->setText(m_subscription.state().address);
    showState();
    QDialog::showEvent(event);
}

void HolidaySubscriptionDialog::showState()
{
    lblState->setText(m_subscription.stateText());
    // A new subscribe is refused while a fetch runs, but 取消订阅 stays enabled during a fetch even
    // when nothing is subscribed yet.
    btnSubscribe->setEnabled(!m_subscription.busy());
    btnUnsubscribe->setEnabled(m_subscription.subscribed() || m_subscription.busy());
}

void HolidaySubscriptionDialog::btnSubscribeClick()
{
    QString why;
    // A refused address comes back with its reason in why, which is shown as is; m_asked stays
    // untouched, so no later fetch outcome is tied to this click.
    if (!m_subscription.subscribe(edtAddress->text(), &why)) {
        Reporter::current().message(why);
        return;
    }
    // This is set only after subscribe() accepted the address, so only the failure of this fetch
    // is reported.
    m_asked = true;
    showState();
}

void HolidaySubscriptionDialog::btnUnsubscribeClick()
{
    if (!Reporter::current().ask(
            QStringLiteral("取消订阅后，订阅的节假日日历中的“休”和“班”不再显示，"
                           "你自己在节假日安排里写的日子不受影响。"),
            QStringLiteral("取消订阅"), QStringLiteral("保留订阅")))
        return;
    // This is cleared before unsubscribing, so a fetch that ends after this point is not reported
    // as this dialog's failure.
    m_asked = false;
    QString why;
    if (!m_subscription.unsubscribe(&why))
        Reporter::current().message(QStringLiteral("没有取消订阅：%1。").arg(why));
    // The field is cleared even when unsubscribe failed; the next show refills it from the
    // subscription's stored address, if there still is one.
    edtAddress->clear();
    showState();
}

} // namespace tevuna
