// The day grid as assistive technology sees it: a table whose 42 cells are the days (and the
// information cells) of the shown month, each named as a person would say the day, the
// current one selected and, while the grid has the focus, focused.
#include "calendarview/ChnCalendarPicker_p.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <array>

namespace tevuna {

namespace {

// Each cell interface has no QObject of its own and answers through the grid, held by QPointer:
// once the grid is deleted, isValid turns false and every method returns its empty answer.
class DayCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // child is the cell's index among the grid's spoken cells; cellOfChild turns it into the
    // column and row the grid draws.
    DayCellAccessible(TChnDayGrid *grid, int child) : m_grid(grid), m_child(child) {}

    bool isValid() const override { return m_grid; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        // Asks Qt for the grid's interface, which is a DayGridAccessible once
        // installDayGridAccessibility has installed its factory.
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // Only the name is answered; the grid's spokenCell builds it from the model's cell.
    QString text(QAccessible::Text t) const override
    {
        if (!m_grid || t != QAccessible::Name)
            return {};
        return m_grid->spokenCell(cell());
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_grid)
            return {};
        // cellRect is in grid coordinates, and accessibility rectangles are on screen, so the
        // corner is mapped to global.
        const QRect r = m_grid->cellRect(cell().x(), cell().y());
        return QRect(m_grid->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_grid) {
            s.invalid = true;
            return s;
        }
        // Information cells and empty cells are neither focusable nor selectable, so only a day
        // can be selected or focused.
        const bool day = isDay();
        s.focusable = day;
        s.selectable = day;
        s.selected = day && m_grid->currentCell() == cell();
        s.focused = s.selected && m_grid->hasFocus();
        // A column or row set to width or height 0 leaves an empty rectangle, and that cell is
        // reported invisible.
        s.invisible = !m_grid->isVisible() || m_grid->cellRect(cell().x(), cell().y()).isEmpty();
        s.readOnly = true;
        return s;
    }

    // The action interface is the only extra interface offered; any other type gets nullptr.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    // Information cells and empty cells offer no actions at all.
    QStringList actionNames() const override
    {
        if (!isDay())
            return {};
        return {pressAction(), setFocusAction(), showMenuAction()};
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // Shift+F10 is the same key the grid's key handler turns into the current day's menu.
        if (name == showMenuAction())
            return {QStringLiteral("Shift+F10")};
        return {};
    }
    void doAction(const QString &name) override
    {
        if (!m_grid || !isDay() || !m_grid->isEnabled())
            return;
        const bool menu = name == showMenuAction();
        // Press and set-focus both press the cell; show-menu opens its menu; any other name is
        // ignored.
        if (!menu && name != pressAction() && name != setFocusAction())
            return;
        // After the answer to the screen reader: what the new date runs (a save, a message)
        // must not keep it waiting.
        QMetaObject::invokeMethod(
            m_grid,
            [grid = m_grid, at = cell(), menu] {
                // The queued call may run after the grid is gone; the captured QPointer is checked
                // again.
                if (!grid)
                    return;
                // Focus first, as on a mouse press, so the widget that had it gets its focus-out
                // before the date changes.
                grid->setFocus(Qt::OtherFocusReason);
                menu ? grid->cellMenu(at) : grid->pressCell(at);
            },
            Qt::QueuedConnection);
    }

private:
    QPoint cell() const { return TChnDayGrid::cellOfChild(m_child); }
    // Days have names with a date in them; information cells are read, not chosen.
    bool isDay() const
    {
        // Children from kLastDayCell on are information cells; below it a cell with an empty
        // spoken name holds no date.
        return m_grid && m_child < ChnCalendarPickerModel::kLastDayCell &&
               !m_grid->spokenCell(cell()).isEmpty();
    }

    QPointer<TChnDayGrid> m_grid;
    int m_child;
};

class DayGridAccessible : public QAccessibleWidget
{
public:
    explicit DayGridAccessible(TChnDayGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

    // Cell interfaces are registered with QAccessible, so they are deleted here to end with the
    // table.
    ~DayGridAccessible() override
    {
        for (QAccessible::Id id : m_cellIds)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return grid()->spokenGrid();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return TChnDayGrid::kSpokenCells; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= TChnDayGrid::kSpokenCells)
            return nullptr;
        // Each child is registered once and its id kept, so repeated calls return the same
        // interface for a cell.
        QAccessible::Id &id = m_cellIds[static_cast<std::size_t>(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new DayCellAccessible(grid(), index));
        return QAccessible::accessibleInterface(id);
    }
    // Only registered children are searched; an unregistered one cannot be the interface asked
    // about.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < TChnDayGrid::kSpokenCells; ++i) {
            const QAccessible::Id id = m_cellIds[static_cast<std::size_t>(i)];
            if (id && QAccessible::accessibleInterface(id) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // childAt gets screen coordinates; cellAt returns (-1, -1) off the cells, and the range
        // check drops that.
        const QPoint cell = grid()->cellAt(grid()->mapFromGlobal(QPoint(x, y)));
        const int index = TChnDayGrid::childOfCell(cell);
        return index >= 0 && index < TChnDayGrid::kSpokenCells ? child(index) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // With the grid unfocused, no cell is the focus child.
        if (!grid()->hasFocus())
            return nullptr;
        const int index = TChnDayGrid::childOfCell(grid()->currentCell());
        return index >= 0 ? child(index) : nullptr;
    }

private:
    TChnDayGrid *grid() const { return static_cast<TChnDayGrid *>(widget()); }

    // Zero means not yet registered; child() fills entries on demand, hence mutable.
    mutable std::array<QAccessible::Id, TChnDayGrid::kSpokenCells> m_cellIds{};
};

QAccessibleInterface *dayGridFactory(const QString &, QObject *object)
{
    // Other objects get nullptr, leaving them to Qt's other factories.
    if (auto *grid = dynamic_cast<TChnDayGrid *>(object))
        return new DayGridAccessible(grid);
    return nullptr;
}

} // namespace

void installDayGridAccessibility()
{
    // The static initializer runs once per process, so the factory is installed once however many
    // grids call this.
    static const bool installed = [] {
        QAccessible::installFactory(dayGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void TChnDayGrid::pressCell(QPoint cell)
{
    // Pressing the current cell does nothing; gridClick follows only a move the host accepted.
    if (cell != m_current && requestMove(cell))
        m_host.gridClick();
}

void TChnDayGrid::cellMenu(QPoint cell)
{
    // A refused move opens no menu.
    if (cell == m_current || requestMove(cell))
        currentDayMenu();
}

void TChnDayGrid::announce()
{
    if (!QAccessible::isActive())
        return;
    // Each cell's name is compared with the one last told, and NameChanged goes out only for cells
    // that differ.
    for (int i = 0; i < kSpokenCells; ++i) {
        QString name = m_host.spokenCell(cellOfChild(i));
        QString &told = m_spoken[static_cast<std::size_t>(i)];
        if (name == told)
            continue;
        told = std::move(name);
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        changed.setChild(i);
        QAccessible::updateAccessibility(&changed);
    }
    // Selection events go out only when the current cell moved since the last announcement.
    if (m_current == m_announced)
        return;
    const int before = childOfCell(m_announced);
    m_announced = m_current;
    if (before >= 0) {
        // The old cell's SelectionRemove goes before the new one's SelectionAdd.
        QAccessibleEvent removed(this, QAccessible::SelectionRemove);
        removed.setChild(before);
        QAccessible::updateAccessibility(&removed);
    }
    const int now = childOfCell(m_current);
    if (now < 0)
        return;
    QAccessibleEvent added(this, QAccessible::SelectionAdd);
    added.setChild(now);
    QAccessible::updateAccessibility(&added);
    // Focus is sent after the selection, so a screen reader ends on the new day.
    if (hasFocus())
        announceFocus();
}

void TChnDayGrid::announceFocus()
{
    const int now = childOfCell(m_current);
    // Sent only with assistive technology active, the grid focused and the current cell a child.
    if (!QAccessible::isActive() || !hasFocus() || now < 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(now);
    QAccessible::updateAccessibility(&focus);
}

} // namespace tevuna
