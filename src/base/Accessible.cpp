#include "base/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace tevuna {

namespace {

// The frame of a focused button: a child of the button's parent, over the button, letting
// the mouse through to it.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void follow(const QWidget *button)
    {
        // Round the button, within its parent: where the button fills the parent (an arrow
        // of a spin control) the frame is drawn on the button's own edge.
        constexpr int kOut = 2;
        setGeometry(button->geometry().adjusted(-kOut, -kOut, kOut, kOut) & parentWidget()->rect());
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(QRgb(kFocusFrameRgb)), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

QHash<const QObject *, std::function<void()>> &pressables()
{
    static QHash<const QObject *, std::function<void()>> all;
    return all;
}

void press(const QObject *widget)
{
    const auto it = pressables().constFind(widget);
    if (it != pressables().constEnd() && *it)
        (*it)();
}

// The widgets that show the frame, each with its frame once it has had the focus.
QHash<const QObject *, QPointer<FocusFrame>> &framed()
{
    static QHash<const QObject *, QPointer<FocusFrame>> all;
    return all;
}

class PressableAccessible : public QAccessibleWidget
{
public:
    explicit PressableAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button)
    {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} << QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name != pressAction())
            QAccessibleWidget::doAction(name);
        else if (widget()->isEnabled())
            // After the answer to the screen reader: a press that opens a modal window would
            // keep it waiting for its reply until the window closed.
            QMetaObject::invokeMethod(
                widget(), [w = QPointer<QWidget>(widget())] { press(w); }, Qt::QueuedConnection);
    }

    QString text(QAccessible::Text t) const override
    {
        // A picture has no text: the name given is all a listener hears.
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

QHash<const QObject *, QAccessible::Role> &roles()
{
    static QHash<const QObject *, QAccessible::Role> all;
    return all;
}

QAccessibleInterface *ownFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (pressables().contains(object))
        return new PressableAccessible(widget);
    if (const auto role = roles().constFind(object); role != roles().constEnd())
        return new QAccessibleWidget(widget, *role);
    return nullptr;
}

void installOwnFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(ownFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// What the accessibility layer learnt of the widget before, in another role, is forgotten, so
// that it is asked again (a label that has shown a text is known as a label already).
void forgetOtherRole(QWidget *widget, QAccessible::Role role)
{
    if (QAccessibleInterface *known = QAccessible::queryAccessibleInterface(widget);
        known && known->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

// The frame follows the focus and the widget.
class FrameFollower : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::Move:
        case QEvent::Resize:
            if (widget->hasFocus())
                showFrame(widget);
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (FocusFrame *frame = framed().value(widget))
                frame->hide();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void showFrame(QWidget *widget)
    {
        QWidget *parent = widget->parentWidget();
        if (!parent)
            return;
        QPointer<FocusFrame> &frame = framed()[widget];
        if (!frame)
            frame = new FocusFrame(parent);
        frame->follow(widget);
        frame->show();
    }
};

// Space and Enter press a focused button.
class ButtonKeys : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!plain || (key->key() != Qt::Key_Space && key->key() != Qt::Key_Return &&
                       key->key() != Qt::Key_Enter))
            return false;
        if (!key->isAutoRepeat())
            press(watched);
        return true;
    }
};

} // namespace

void actAsButton(QWidget *widget, const QString &name, std::function<void()> pressed)
{
    installOwnFactory();
    static auto *keys = new ButtonKeys; // lives as long as the program

    pressables().insert(widget, std::move(pressed));
    QObject::connect(widget, &QObject::destroyed, [widget] { pressables().remove(widget); });
    forgetOtherRole(widget, QAccessible::Button);
    widget->setAccessibleName(name);
    widget->setFocusPolicy(Qt::TabFocus);
    widget->installEventFilter(keys);
    showFocusFrame(widget);
}

void showFocusFrame(QWidget *widget)
{
    static auto *follower = new FrameFollower; // lives as long as the program
    if (framed().contains(widget))
        return;
    framed().insert(widget, {});
    QObject::connect(widget, &QObject::destroyed, [widget] {
        if (FocusFrame *frame = framed().value(widget))
            frame->deleteLater();
        framed().remove(widget);
    });
    widget->installEventFilter(follower);
}

bool actsAsButton(const QWidget *widget)
{
    return pressables().contains(widget);
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installOwnFactory();
    roles().insert(widget, role);
    QObject::connect(widget, &QObject::destroyed, [widget] { roles().remove(widget); });
    forgetOtherRole(widget, role);
}

} // namespace tevuna
