#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tevuna {

namespace sync {
class HolidaySubscription;
}

// 订阅节假日日历: the address of a holiday calendar to subscribe to, and how its last fetch
// went. The fetch runs in the background; the window stays usable and the state line follows
// it. A refused address or a subscription that could not be fetched is told through the
// Reporter; the automatic weekly fetches stay quiet.
class HolidaySubscriptionDialog : public QDialog
{
    Q_OBJECT

public:
    HolidaySubscriptionDialog(sync::HolidaySubscription &subscription, QWidget *parent = nullptr);

    void btnSubscribeClick();
    void btnUnsubscribeClick();

    QLineEdit *edtAddress = nullptr;
    QLabel *lblState = nullptr;
    QPushButton *btnSubscribe = nullptr;
    QPushButton *btnUnsubscribe = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();

    sync::HolidaySubscription &m_subscription;
    // The fetch under way was asked for here: its failure is told, not only shown.
    bool m_asked = false;
};

} // namespace tevuna
