// The window's own chrome: it has no title bar of the platform's, so it draws its close and
// minimise pictures, is dragged by its background and resized by an invisible frame along its
// edges, and sees the mouse before any control does.
#include "window/uMain.h"

#include "base/Artwork.h"
#include "base/ImageLabel.h"
#include "notes/MemoSearchWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

namespace tevuna {

namespace {

// Width of the invisible sizing frame along the window's edges.
constexpr int kSizingFrame = 4;

} // namespace

void TMainFrm::setChrome(Look close, Look mini)
{
    // A look shown for the first time is drawn now (named after its control, without the
    // prefix).
    const auto show = [](ImageLabel *img, bool visible) {
        if (visible && img->pixmap().isNull())
            img->setPixmap(artwork(QStringLiteral(":/artwork/%1.svg").arg(img->objectName().mid(4)),
                                   img->size()));
        img->setVisible(visible);
    };
    show(img_close_normal, close == Look::Normal);
    show(img_close_highlight, close == Look::Highlight);
    show(img_close_down, close == Look::Down);
    show(img_mini_normal, mini == Look::Normal);
    show(img_mini_highlight, mini == Look::Highlight);
    show(img_mini_down, mini == Look::Down);
}

void TMainFrm::imgBGMouseMove()
{
    setChrome(Look::Normal, Look::Normal);
}

void TMainFrm::img_close_normalMouseMove()
{
    setChrome(Look::Highlight, Look::Normal);
}

void TMainFrm::img_close_highlightMouseDown()
{
    setChrome(Look::Down, Look::Normal);
    // Hiding the pressed picture ends its mouse grab: the pressed look takes the grab over,
    // so the release lands on it and completes the click.
    img_close_down->grabMouse();
}

void TMainFrm::img_mini_normalMouseMove()
{
    setChrome(Look::Normal, Look::Highlight);
}

void TMainFrm::img_mini_highlightMouseDown()
{
    setChrome(Look::Normal, Look::Down);
    img_mini_down->grabMouse();
}

void TMainFrm::img_mini_highlightClick()
{
    // Minimised, not hidden: the desktop's taskbar or window list brings the window back.
    showMinimized();
    setChrome(Look::Normal, Look::Normal);
}

Qt::Edges TMainFrm::sizingEdges(QPoint pos) const
{
    Qt::Edges edges;
    if (pos.x() < kSizingFrame)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kSizingFrame)
        edges |= Qt::RightEdge;
    if (pos.y() < kSizingFrame)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kSizingFrame)
        edges |= Qt::BottomEdge;
    return edges;
}

void TMainFrm::imgBGMouseDown(QMouseEvent *event)
{
    // The left button resizes by the sizing frame and moves by the rest; any other button
    // drags the window from either, as a caption would.
    const Qt::Edges edges = sizingEdges(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        // Qt's idea of where the window is can lag behind the window manager's (it says the
        // screen's corner until the window first moves), and the desktop is told the press's
        // point from it: a wrong one makes the window jump.
        if (QWindow *window = windowHandle()) {
            const QPoint at = (event->globalPosition() - event->position()).toPoint();
            if (window->position() != at)
                window->setPosition(at);
        }
        moveOrResize(edges);
        return;
    }
    // The desktop's own move ends only on the left button's release (X11 tells it which
    // button drives the move, and Qt always says the left): another button's drag is
    // followed here. A Wayland client cannot place its window, so there the desktop moves it.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        moveOrResize(Qt::Edges());
        return;
    }
    m_drag.press(this, event->button(), event->globalPosition().toPoint());
}

bool TMainFrm::chromeMouseEvent(QMouseEvent *event)
{
    // Window coordinates are this widget's: the window has no frame of the platform's.
    const QPoint pos = event->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (m_drag.active())
            return true;
        // Only the first button pressed counts; a control holding the mouse (a pressed close
        // or minimise picture) or an open menu keeps it.
        if (event->buttons() != event->button() || QWidget::mouseGrabber() ||
            QApplication::activePopupWidget())
            return false;
        // A press the desktop took over may never have shown its release.
        m_chromePress = Qt::NoButton;
        if (!sizingEdges(pos) && childAt(pos) != imgBG)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            m_chromePress = event->button();
            imgBGMouseDown(event);
        }
        return true;
    }
    case QEvent::MouseMove:
        if (m_drag.active()) {
            if (!m_drag.move(event->buttons(), event->globalPosition().toPoint()))
                m_chromePress = Qt::NoButton; // its release went elsewhere
            return true;
        }
        if (event->buttons() != Qt::NoButton || QWidget::mouseGrabber())
            return false;
        if (const Qt::Edges edges = sizingEdges(pos); edges) {
            showSizingCursor(edges, pos);
            // The frame is the background's, whatever control lies under it.
            imgBGMouseMove();
            return true;
        }
        showSizingCursor(Qt::Edges(), pos);
        return false;
    case QEvent::MouseButtonRelease:
        // While the window follows a drag, no control sees a click.
        if (m_drag.active()) {
            m_drag.release(event->button());
            if (!m_drag.active())
                m_chromePress = Qt::NoButton;
            return true;
        }
        if (event->button() != m_chromePress)
            return false;
        m_chromePress = Qt::NoButton;
        return true;
    default:
        return false;
    }
}

void TMainFrm::showSizingCursor(Qt::Edges edges, QPoint pos)
{
    QWindow *window = windowHandle();
    if (!window)
        return;
    if (!edges) {
        // Qt sets a control's cursor only when the pointer enters it: coming back from the
        // frame to the same control needs it set again.
        if (m_sizingCursorShown) {
            const QWidget *under = childAt(pos);
            window->setCursor((under ? under : this)->cursor());
            m_sizingCursorShown = false;
        }
        return;
    }
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        window->setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        window->setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        window->setCursor(Qt::SizeHorCursor);
    else
        window->setCursor(Qt::SizeVerCursor);
    m_sizingCursorShown = true;
}

bool TMainFrm::AppEvent1Message(QObject *watched, QEvent *event)
{
    if (!webLink || (watched != webLink && watched != webLink->viewport()))
        return false;
    // The browser's own menu offers nothing for a start page: right clicks in it do nothing
    // at all.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool TMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chromeWindow) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return chromeMouseEvent(static_cast<QMouseEvent *>(event));
        default:
            return false;
        }
    }
    if (m_placeSearchWhenMapped && memoSearch && watched == memoSearch->windowHandle() &&
        event->type() == QEvent::Expose && memoSearch->windowHandle()->isExposed()) {
        m_placeSearchWhenMapped = false;
        // After this Expose has been through every filter: the one that sets the window to
        // where the X server has it (keepWindowPlaceTrue) would otherwise take back the move
        // whenever the window manager has not done it yet.
        QTimer::singleShot(0, this, [this] {
            if (memoSearch)
                placeSearchWindow();
        });
    }
    if (watched == imgBG && event->type() == QEvent::MouseMove) {
        imgBGMouseMove();
        return true;
    }
    if (watched == lblSet && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblSetClick();
        return true;
    }
    if (AppEvent1Message(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace tevuna
