// The day grid: cell layout, the pointer, keys and focus, and the paint loop. What is drawn in
// a cell and where the current cell may move is up to the host.
#include "calendarview/ChnCalendarPicker_p.h"

#include "base/Log.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace tevuna {

namespace {

// A standard grid steps its current cell toward a pointer held outside it at this pace.
constexpr int kTrackIntervalMs = 60;

} // namespace

TChnDayGrid::TChnDayGrid(DayGridHost &host, QWidget *parent)
    : QWidget(parent), m_host(host), m_trackTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("DayGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Every pixel is painted from the background layer: nothing under the grid shows.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_trackTimer->setInterval(kTrackIntervalMs);
    connect(m_trackTimer, &QTimer::timeout, this, &TChnDayGrid::trackOutside);
}

void TChnDayGrid::setColumnWidth(int c, int width)
{
    m_columnWidths.at(static_cast<std::size_t>(c)) = std::max(0, width);
    update();
}

void TChnDayGrid::setRowHeight(int r, int height)
{
    m_rowHeights.at(static_cast<std::size_t>(r)) = std::max(0, height);
    update();
}

void TChnDayGrid::setCellSizes(const GridLayout &layout)
{
    m_columnWidths = layout.columnWidths;
    m_rowHeights = layout.rowHeights;
    update();
}

QRect TChnDayGrid::cellRect(int column, int row) const
{
    int x = 0, y = 0;
    for (int c = 0; c < column; ++c)
        x += columnWidth(c);
    for (int r = 0; r < row; ++r)
        y += rowHeight(r);
    return QRect(x, y, columnWidth(column), rowHeight(row));
}

QPoint TChnDayGrid::cellAt(QPoint pos) const
{
    int column = -1, row = -1;
    for (int c = 0, x = 0; c < 9; x += columnWidth(c), ++c) {
        if (pos.x() >= x && pos.x() < x + columnWidth(c)) {
            column = c;
            break;
        }
    }
    for (int r = 0, y = 0; r < 7; y += rowHeight(r), ++r) {
        if (pos.y() >= y && pos.y() < y + rowHeight(r)) {
            row = r;
            break;
        }
    }
    if (column < 0 || row < 0)
        return QPoint(-1, -1);
    return QPoint(column, row);
}

QPoint TChnDayGrid::pointerCell() const
{
    return m_pointerInside ? cellAt(m_pointer) : QPoint(-1, -1);
}

void TChnDayGrid::updateCell(QPoint cell)
{
    update(cellRect(cell.x(), cell.y()));
}

bool TChnDayGrid::requestMove(QPoint cell)
{
    if (!m_host.selectCell(cell))
        return false;
    if (cell != m_current) {
        updateCell(m_current);
        m_current = cell;
        updateCell(m_current);
    }
    return true;
}

void TChnDayGrid::setRow(int row)
{
    if (row == m_current.y())
        return;
    requestMove(QPoint(m_current.x(), row));
    m_host.gridClick();
}

void TChnDayGrid::setColumn(int column)
{
    if (column == m_current.x())
        return;
    requestMove(QPoint(column, m_current.y()));
    m_host.gridClick();
}

void TChnDayGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    // The grid is transparent: the background layer under it shows through every cell and
    // wherever the columns do not reach.
    p.drawImage(dirty.topLeft(), m_host.gridBackground(), dirty.translated(pos()));
    const bool focused = hasFocus();
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 9; ++c) {
            const QRect cell = cellRect(c, r);
            if (cell.isEmpty() || !cell.intersects(dirty))
                continue;
            const bool selected = QPoint(c, r) == m_current;
            p.save();
            p.translate(cell.topLeft());
            p.setClipRect(QRect(QPoint(0, 0), cell.size()));
            try {
                m_host.drawGridCell(p, {c, r, cell.size(), selected, selected && focused});
            } catch (...) {
                // A failing cell must not take the rest of the grid down with it.
                qCInfo(lcCalendarView) << "cell" << c << r << "not drawn:" << caughtText();
            }
            p.restore();
        }
    }
}

void TChnDayGrid::mousePressEvent(QMouseEvent *event)
{
    m_pointer = event->position().toPoint();
    m_pointerInside = rect().contains(m_pointer);
    // The focus comes first: whatever had it (the memo box) gets its focus-out before the
    // date changes.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const QPoint cell = cellAt(m_pointer);
        if (cell.x() >= 0)
            requestMove(cell);
        m_selecting = true;
    }
    m_host.gridMousePress();
}

void TChnDayGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The press of the second click has been handled already; it moves nothing more.
    m_pointer = event->position().toPoint();
    m_pointerInside = rect().contains(m_pointer);
    m_host.gridMousePress();
}

void TChnDayGrid::followPointer()
{
    const QPoint cell = cellAt(m_pointer);
    if (cell.x() >= 0 && cell != m_current)
        requestMove(cell);
}

void TChnDayGrid::trackOutside()
{
    if (!m_selecting || m_pointerInside) {
        m_trackTimer->stop();
        return;
    }
    // One cell toward the pointer on each side where it lies outside the grid; along the
    // other axis the cell under the pointer.
    const QPoint under = cellAt(QPoint(std::clamp(m_pointer.x(), 0, std::max(0, width() - 1)),
                                       std::clamp(m_pointer.y(), 0, std::max(0, height() - 1))));
    QPoint target = m_current;
    if (m_pointer.x() < 0)
        target.rx() = m_current.x() - 1;
    else if (m_pointer.x() >= width())
        target.rx() = m_current.x() + 1;
    else if (under.x() >= 0)
        target.rx() = under.x();
    if (m_pointer.y() < 0)
        target.ry() = m_current.y() - 1;
    else if (m_pointer.y() >= height())
        target.ry() = m_current.y() + 1;
    else if (under.y() >= 0)
        target.ry() = under.y();
    target = QPoint(std::clamp(target.x(), 0, 8), std::clamp(target.y(), 0, 6));
    if (target != m_current)
        requestMove(target);
}

void TChnDayGrid::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->position().toPoint();
    m_pointerInside = rect().contains(m_pointer);
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    if (m_pointerInside) {
        m_trackTimer->stop();
        followPointer();
    } else if (!m_trackTimer->isActive()) {
        m_trackTimer->start();
    }
}

void TChnDayGrid::mouseReleaseEvent(QMouseEvent *event)
{
    m_pointer = event->position().toPoint();
    m_pointerInside = rect().contains(m_pointer);
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    m_trackTimer->stop();
    if (m_pointerInside)
        followPointer();
    m_host.gridClick();
}

void TChnDayGrid::keyPressEvent(QKeyEvent *event)
{
    QPoint next = m_current;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        next.rx() -= 1;
        break;
    case Qt::Key_Right:
        next.rx() += 1;
        break;
    case Qt::Key_Up:
        next.ry() -= 1;
        break;
    case Qt::Key_Down:
        next.ry() += 1;
        break;
    case Qt::Key_Home:
        next.rx() = 0;
        if (ctrl)
            next.ry() = 0;
        break;
    case Qt::Key_End:
        next.rx() = 8;
        if (ctrl)
            next.ry() = 6;
        break;
    case Qt::Key_PageUp: // every row is visible, so a page is the whole grid
        next.ry() = 0;
        break;
    case Qt::Key_PageDown:
        next.ry() = 6;
        break;
    case Qt::Key_F10:
        // Shift+F10 is the menu key of keyboards without one; Qt turns only the menu key
        // itself into a context menu event.
        if (event->modifiers() == Qt::ShiftModifier) {
            currentDayMenu();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    next = QPoint(std::clamp(next.x(), 0, 8), std::clamp(next.y(), 0, 6));
    if (next == m_current)
        return;
    requestMove(next);
    m_host.gridClick();
}

void TChnDayGrid::leaveEvent(QEvent *event)
{
    m_pointerInside = false;
    m_host.clearMousePressed();
    QWidget::leaveEvent(event);
}

void TChnDayGrid::focusInEvent(QFocusEvent *event)
{
    updateCell(m_current);
    QWidget::focusInEvent(event);
    // The focus event of the grid itself follows this one: the day's comes after it, so a
    // screen reader ends on the day.
    QMetaObject::invokeMethod(
        this, [this] { announceFocus(); }, Qt::QueuedConnection);
}

void TChnDayGrid::focusOutEvent(QFocusEvent *event)
{
    updateCell(m_current);
    QWidget::focusOutEvent(event);
}

bool TChnDayGrid::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // A day's badge and dot are explained where they are: the holiday and whether a memo waits.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QPoint cell = cellAt(help->pos());
    const QString text = cell.x() >= 0 ? m_host.gridToolTip(cell) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this, cellRect(cell.x(), cell.y()));
    }
    return true;
}

void TChnDayGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard, the menu is the current day's, at that day.
    if (event->reason() == QContextMenuEvent::Keyboard)
        currentDayMenu();
    else
        m_host.gridContextMenu(event->globalPos(), cellAt(event->pos()));
}

void TChnDayGrid::currentDayMenu()
{
    m_host.gridContextMenu(mapToGlobal(cellRect(m_current.x(), m_current.y()).center()), m_current);
}

} // namespace tevuna
