/*
 * Under X11, attaches a PlaceKeeper to a window's QWindow. On the first expose after each show, it
 * asks the X server where the window really is and moves Qt's recorded position there when the two
 * differ. The keeper is a child of the QWindow, so it is deleted with it.
 */
#include "base/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef TEVUNA_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace tevuna {

namespace {

#ifdef TEVUNA_HAVE_XCB
// Where the X server has the window's top-left corner, in device pixels; false when it cannot
// be asked.
bool serverPosition(QWindow *window, QPoint *native)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Translating the window's origin into root coordinates gives its top-left on the root; xcb
    // allocates the reply with malloc, hence free.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0), nullptr),
        &std::free);
    if (!reply)
        return false;
    *native = QPoint(reply->dst_x, reply->dst_y);
    return true;
}

class PlaceKeeper : public QObject
{
public:
    explicit PlaceKeeper(QWindow *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_exposed limits the check to the first expose after a show; Hide clears it, so each
        // later show checks again.
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed() &&
            !m_exposed) {
            m_exposed = true;
            putRight();
        } else if (watched == m_window && event->type() == QEvent::Hide) {
            m_exposed = false;
        }
        // Returning false lets every event go on to the window.
        return false;
    }

private:
    void putRight()
    {
        QPoint native;
        const QScreen *screen = m_window->screen();
        if (!screen || !serverPosition(m_window, &native))
            return;
        // Qt scales one factor for every screen of an X display, from the screen's corner.
        const qreal ratio = m_window->devicePixelRatio();
        const QPoint origin = screen->geometry().topLeft();
        // Example: ratio 2, screen origin (960, 0), native (2120, 40): (2120 − 1920) / 2 = 100 and
        // 40 / 2 = 20, giving (1060, 20).
        const QPoint logical =
            origin + ((QPointF(native) - QPointF(origin) * ratio) / ratio).toPoint();
        if (m_window->position() != logical)
            m_window->setPosition(logical);
    }

    QWindow *m_window;
    bool m_exposed = false;
};
#endif

} // namespace

void keepWindowPlaceTrue(QWidget *window)
{
#ifdef TEVUNA_HAVE_XCB
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
        return;
    QWindow *handle = window->windowHandle();
    // Without a native handle nothing is attached; the direct-child search stops a repeated call
    // from adding a second keeper.
    if (!handle || handle->findChild<PlaceKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new PlaceKeeper(handle);
#else
    Q_UNUSED(window);
#endif
}

} // namespace tevuna
