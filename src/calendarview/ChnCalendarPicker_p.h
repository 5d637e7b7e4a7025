#pragma once

// The calendar control's own widgets: its steppers and its day grid. Not for use outside the
// control and its tests; they may change with it.
#include "calendarview/ChnCalendarPicker.h"

#include <QWidget>

#include <array>

class QTimer;
class QToolButton;

namespace tevuna {

// An up/down spin control without an edit field: its arrows change the value by one within
// the range, and OnClick follows every change the user makes.
class TUpDown : public QWidget
{
    Q_OBJECT

public:
    TUpDown(int minimum, int maximum, QWidget *parent);
    int value() const { return m_value; }
    void setValue(int value); // clamped to the range; raises nothing
    // What a click on the up or the down arrow does.
    void stepBy(int delta);
    // The names a screen reader gives the control and its arrows.
    void setNames(const QString &whole, const QString &up, const QString &down);
    // The arrows in the order Tab reaches them: the step back first.
    QList<QWidget *> tabStops() const;
    bool arrowHasFocus() const;

signals:
    void OnClick();

private:
    int m_min;
    int m_max;
    int m_value;
    QToolButton *m_up;
    QToolButton *m_down;
};

// The 9 x 7 day grid: column 0 holds week numbers, columns 1..7 Sunday to Saturday, column 8
// takes the rounding remainder; row 0 is the weekday header. Its host draws the cells and is
// asked before the current cell moves.
class TChnDayGrid : public QWidget
{
public:
    TChnDayGrid(DayGridHost &host, QWidget *parent);

    int columnWidth(int c) const { return m_columnWidths.at(static_cast<std::size_t>(c)); }
    int rowHeight(int r) const { return m_rowHeights.at(static_cast<std::size_t>(r)); }
    void setColumnWidth(int c, int width);
    void setRowHeight(int r, int height);
    // All row heights and column widths at once.
    void setCellSizes(const GridLayout &layout);
    QRect cellRect(int column, int row) const;
    // The cell under a point of the grid, (-1, -1) outside every cell.
    QPoint cellAt(QPoint pos) const;
    QPoint currentCell() const { return m_current; }
    // The cell under the pointer while the pointer is over the grid, else (-1, -1).
    QPoint pointerCell() const;

    // Moves the current cell as a standard grid does when its row or column is set: through
    // the host, reporting a click when the value changes.
    void setRow(int row);
    void setColumn(int column);
    // Ends a selection by the held left button: the current cell no longer follows the
    // pointer.
    void cancelSelecting() { m_selecting = false; }

    // For assistive technology the day cells are the 42 children of a table, row by row
    // (child 0 is column 1 of row 1); these are its ways in.
    static constexpr int kSpokenCells = 42;
    static QPoint cellOfChild(int child) { return {child % 7 + 1, child / 7 + 1}; }
    static int childOfCell(QPoint cell)
    {
        return cell.x() >= 1 && cell.x() <= 7 && cell.y() >= 1 ? (cell.y() - 1) * 7 + cell.x() - 1
                                                               : -1;
    }
    QString spokenCell(QPoint cell) const { return m_host.spokenCell(cell); }
    QString spokenGrid() const { return m_host.spokenGrid(); }
    // A screen reader's press on a cell: the day is chosen as by the keyboard.
    void pressCell(QPoint cell);
    // A screen reader's request for a cell's menu: the day is chosen and its menu shown.
    void cellMenu(QPoint cell);
    // Tells assistive technology what changed since it was last told: the names of cells,
    // and which cell is current (selected, and focused while the grid has the focus).
    void announce();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The current day's menu, at that day.
    void currentDayMenu();
    // Asks the host, and moves only when it allows the move.
    bool requestMove(QPoint cell);
    void followPointer();
    void trackOutside();
    void updateCell(QPoint cell);

    // The focus event of the current cell, after the grid's own.
    void announceFocus();

    DayGridHost &m_host;
    std::array<QString, kSpokenCells> m_spoken; // the names assistive technology was told
    QPoint m_announced{-1, -1};                 // the current cell it was told of
    std::array<int, 9> m_columnWidths{};
    std::array<int, 7> m_rowHeights{};
    QPoint m_current{0, 0};
    QPoint m_pointer{-1, -1}; // last pointer position over the grid
    bool m_pointerInside = false;
    bool m_selecting = false; // the left button went down on the grid and is held
    QTimer *m_trackTimer;
};

// Makes assistive technology see the day grid as a table of day cells (once per program).
void installDayGridAccessibility();

} // namespace tevuna
