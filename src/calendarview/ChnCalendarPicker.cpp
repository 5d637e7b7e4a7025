// The calendar control: construction, the date change, the properties and the painting of
// the control itself. The title is in ChnCalendarPickerTitle.cpp, the day grid in
// ChnCalendarPickerGrid.cpp, what both draw in ChnCalendarPickerPaint.cpp.
#include "calendarview/ChnCalendarPicker_p.h"

#include "base/Clock.h"
#include "base/Log.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace tevuna {

namespace {

constexpr QSize kCreatedSize(313, 253);
constexpr int kHeaderHeight = 18;
constexpr int kWeekNumWidth = 18;
constexpr int kNoWeekNumWidth = 6;

// Sets a flag for the length of a scope, also when the scope is left by an exception.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

} // namespace

TChnCalendar::TChnCalendar(QWidget *parent) : QWidget(parent)
{
    // The day numbers keep the platform font's other attributes; "黑体" is not installed
    // everywhere, so a Simplified Chinese sans face stands behind it.
    m_look.fontDate = QApplication::font();
    m_look.fontDate.setFamilies({QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC")});
    m_look.fontDate.setPointSize(9);
    m_look.fontDate.setBold(true);
    // The weekday header is drawn in the control's font, so it must carry Chinese glyphs.
    setFont(simSun(9));
    resize(kCreatedSize);
    setFocusPolicy(Qt::StrongFocus);

    installDayGridAccessibility();
    createTitle();
    // Created after the title, so it lies over the title labels when it covers the whole
    // control.
    m_grid = new TChnDayGrid(*this, this);
    m_grid->setGeometry(8, 40, 298, 186);
    setFocusProxy(m_grid);
    createMenus();
}

TChnCalendar::~TChnCalendar() = default;

bool TChnCalendar::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Polishing is the last step before the control is first shown or grabbed: the moment
    // its window comes to exist.
    if (event->type() == QEvent::Polish)
        createWindow();
    return handled;
}

void TChnCalendar::createWindow()
{
    if (m_windowCreated)
        return;
    m_windowCreated = true;
    m_grid->setRowHeight(0, kHeaderHeight);
    m_grid->setColumnWidth(0, m_look.showWeekNum ? kWeekNumWidth : kNoWeekNumWidth);
    layoutGrid();
    // A date the owner chose before the window existed stays chosen.
    if (!m_model.dateTime().isValid())
        goToday();
    setShowTitle(true);
}

void TChnCalendar::setDateTime(const QDateTime &value)
{
    m_model.setToday(Clock::current().now().date());
    if (!m_model.setDateTime(value))
        return;
    afterMonthBuilt();
    // A failing change handler has said so through handlerFailed: the change stands.
    emit OnChange();
}

void TChnCalendar::handlerFailed(const QString &reason)
{
    m_handlerFailed = true;
    qCInfo(lcCalendarView) << "a handler failed:" << reason;
}

void TChnCalendar::setRestSchedule(const calendar::RestSchedule *schedule)
{
    m_model.setRestSchedule(schedule);
    redrawGrid();
}

void TChnCalendar::setMemoDates(const QSet<QDate> &dates)
{
    m_model.setMemoDates(dates);
    redrawGrid();
}

void TChnCalendar::setYearlyDays(const QHash<QDate, QStringList> &days)
{
    m_model.setYearlyDays(days);
    redrawGrid();
}

void TChnCalendar::setOtherEvents(const QHash<QDate, QStringList> &events)
{
    m_model.setOtherEvents(events);
    redrawGrid();
}

void TChnCalendar::setNote(const QString &text)
{
    if (text == m_note)
        return;
    m_note = text;
    updateTitleTexts();
}

std::pair<QDate, QDate> TChnCalendar::shownDays() const
{
    return {m_model.firstShownDay(), m_model.lastShownDay()};
}

void TChnCalendar::refreshToday()
{
    const QDate today = Clock::current().now().date();
    if (today == m_model.today())
        return;
    m_model.setToday(today);
    redrawGrid();
}

void TChnCalendar::goToday()
{
    setDateTime(Clock::current().now());
}

void TChnCalendar::afterMonthBuilt()
{
    restoreSteppers();
    updateTitleTexts();
    const int chosen = m_model.chosenCell();
    if (chosen > 0) {
        try {
            FlagScope guard(m_selectionGuard);
            m_grid->setRow((chosen - 1) / 7 + 1);
            m_grid->setColumn((chosen - 1) % 7 + 1);
        } catch (...) {
            // A failing select handler must not keep the new month from being drawn, nor its
            // change event from being raised: the memo of the new date depends on it.
            qCInfo(lcCalendarView) << "select handler failed:" << caughtText();
        }
    }
    markBackgroundStale();
    redrawGrid();
    update();
}

void TChnCalendar::restoreSteppers()
{
    const QDate d = m_model.dateTime().date();
    if (!d.isValid())
        return;
    const CalendarDate shown = toCalendarDate(d);
    m_udYear->setValue(shown.year);
    m_udMonth->setValue(shown.month);
}

// ---------------------------------------------------------------------------------------------
// The day grid's side of the conversation

bool TChnCalendar::selectCell(QPoint cell)
{
    const int column = cell.x(), row = cell.y();
    if (m_selectionGuard)
        return true;
    if (!m_model.selectable(column, row))
        return false;
    const CalendarDate shown = toCalendarDate(m_model.dateTime().date());
    const int day = m_model.cell(ChnCalendarPickerModel::cellIndex(column, row)).Day;
    setDateTime(QDateTime(fromCalendarDate(shown.year, shown.month, day), QTime(0, 0)));
    m_handlerFailed = false;
    if (m_mousePressed)
        emit OnDateClick();
    if (m_handlerFailed) {
        m_handlerFailed = false;
        qCInfo(lcCalendarView) << "the click on day" << day << "failed, back to today";
        goToday();
        // Today's cell is current now: the grid must not move on to the clicked cell, nor
        // follow the pointer to another one when the button comes up.
        m_grid->cancelSelecting();
        return m_grid->currentCell() == cell;
    }
    return true;
}

void TChnCalendar::gridClick()
{
    const QPoint under = m_grid->pointerCell();
    if (under.x() >= 0 && under == m_grid->currentCell())
        emit OnDateSelect();
}

void TChnCalendar::gridMousePress()
{
    m_mousePressed = true;
}

void TChnCalendar::clearMousePressed()
{
    m_mousePressed = false;
}

QString TChnCalendar::gridToolTip(QPoint cell) const
{
    if (cell.x() < 1 || cell.x() > 7 || cell.y() < 1)
        return {};
    const int i = ChnCalendarPickerModel::cellIndex(cell.x(), cell.y());
    QString note = m_model.dayNote(i);
    if (extraDayNote && i >= 1 && i <= ChnCalendarPickerModel::kLastDayCell &&
        m_model.cell(i).HasDate) {
        const QStringList extra = extraDayNote(m_model.cell(i).Date);
        if (!extra.isEmpty())
            note +=
                (note.isEmpty() ? QString() : QStringLiteral("\n")) + extra.join(QLatin1Char('\n'));
    }
    return note;
}

QString TChnCalendar::spokenCell(QPoint cell) const
{
    if (cell.x() < 1 || cell.x() > 7 || cell.y() < 1)
        return {};
    return m_model.spokenCell(ChnCalendarPickerModel::cellIndex(cell.x(), cell.y()));
}

QString TChnCalendar::spokenGrid() const
{
    const QDate first = m_model.firstShownDay();
    if (!first.isValid())
        return QStringLiteral("日历");
    const CalendarDate shown = toCalendarDate(first);
    const QString year =
        shown.year < 0 ? QStringLiteral("公元前%1").arg(-shown.year) : QString::number(shown.year);
    return QStringLiteral("%1年%2月 日历").arg(year).arg(shown.month);
}

void TChnCalendar::drawGridCell(QPainter &p, const CellToDraw &cell)
{
    const DateCellHooks hooks{[this](TDrawDateCellArgs &args) { emit OnDrawDateCell(args); },
                              [this](TDrawDateCellArgs &args) { emit OnDrawCnDateCell(args); }};
    tevuna::drawGridCell(p, m_look, m_model, font(), cell, hooks);
}

void TChnCalendar::leaveEvent(QEvent *event)
{
    m_mousePressed = false;
    QWidget::leaveEvent(event);
}

void TChnCalendar::changeEvent(QEvent *event)
{
    // The header picks a new font up at once; the background layer at its next render.
    if (event->type() == QEvent::FontChange && m_grid) {
        update();
        m_grid->update();
    }
    QWidget::changeEvent(event);
}

void TChnCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyShowTitle();
}

void TChnCalendar::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.drawImage(event->rect().topLeft(), backgroundLayer(), event->rect());
    // The year and month menus (some 400 entries) are not part of the first frame.
    if (!m_menusQueued) {
        m_menusQueued = true;
        QTimer::singleShot(0, this, &TChnCalendar::buildMenus);
    }
}

// ---------------------------------------------------------------------------------------------
// Properties

void TChnCalendar::setShowTitle(bool value)
{
    m_showTitle = value;
    applyShowTitle();
}

void TChnCalendar::applyShowTitle()
{
    m_udMonth->setVisible(m_showTitle);
    m_udYear->setVisible(m_showTitle);
    const int w = width(), h = height();
    if (m_showTitle)
        m_grid->setGeometry(8, 40, std::max(0, w - 15), std::max(0, h - 67));
    else
        m_grid->setGeometry(2, 2, std::max(0, w - 4), std::max(0, h - 4));
    layoutGrid();
    updateTitleTexts();
    markBackgroundStale();
    redrawGrid();
    update();
}

void TChnCalendar::layoutGrid()
{
    const GridLayout g = tevuna::layoutGrid(m_grid->width(), m_grid->height(),
                                            m_grid->columnWidth(0), m_grid->rowHeight(0));
    m_grid->setCellSizes(g);
}

template <class T>
void TChnCalendar::setLook(T CalendarLook::*field, const T &value, LookEffect effect)
{
    m_look.*field = value;
    switch (effect) {
    case LookEffect::Store:
        break;
    case LookEffect::RedrawGrid:
        redrawGrid();
        break;
    case LookEffect::RedrawGridIfWeekNums:
        if (m_look.showWeekNum)
            redrawGrid();
        break;
    case LookEffect::RepaintBackground:
        repaintBackground();
        break;
    case LookEffect::RepaintBackgroundIfFrame:
        if (m_look.showFrame)
            repaintBackground();
        break;
    }
}

void TChnCalendar::setMonthColor(QColor MonthColors::*field, const QColor &value)
{
    MonthColors colors = m_model.colors();
    colors.*field = value;
    // The month is built again with the new colour, without a change event: the date
    // has not changed.
    m_model.setColors(colors);
    if (m_model.dateTime().isValid())
        afterMonthBuilt();
}

void TChnCalendar::setShowWeekNum(bool value)
{
    if (value == m_look.showWeekNum)
        return;
    m_look.showWeekNum = value;
    // Only column 0 changes; the day columns are divided again at the next layout.
    m_grid->setColumnWidth(0, value ? kWeekNumWidth : kNoWeekNumWidth);
    redrawGrid();
}

void TChnCalendar::setMondayFirst(bool value)
{
    if (value == m_model.mondayFirst())
        return;
    m_model.setMondayFirst(value);
    if (m_model.dateTime().isValid())
        afterMonthBuilt();
    else
        redrawGrid();
}

void TChnCalendar::setShowFrame(bool value)
{
    setLook(&CalendarLook::showFrame, value, LookEffect::RepaintBackground);
}

void TChnCalendar::setShowBackYearMonth(bool value)
{
    setLook(&CalendarLook::showBackYearMonth, value, LookEffect::RepaintBackground);
}

void TChnCalendar::setShowWeekNumLine(bool value)
{
    setLook(&CalendarLook::showWeekNumLine, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setHideSelection(bool value)
{
    setLook(&CalendarLook::hideSelection, value, LookEffect::Store);
}

void TChnCalendar::setFontDate(const QFont &value)
{
    setLook(&CalendarLook::fontDate, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setFontCnDate(const QFont &value)
{
    setLook(&CalendarLook::fontCnDate, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setColorTitleWeekLine(const QColor &value)
{
    setLook(&CalendarLook::colorTitleWeekLine, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setColorTitleWeekEnd(const QColor &value)
{
    setLook(&CalendarLook::colorTitleWeekEnd, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setColorTitleWeek(const QColor &value)
{
    setLook(&CalendarLook::colorTitleWeek, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setColorCnDate(const QColor &value)
{
    setMonthColor(&MonthColors::CnDate, value);
}

void TChnCalendar::setColorDate(const QColor &value)
{
    setMonthColor(&MonthColors::Date, value);
}

void TChnCalendar::setColorHoliday(const QColor &value)
{
    setMonthColor(&MonthColors::Holiday, value);
}

void TChnCalendar::setColorLunarHolDay(const QColor &value)
{
    setMonthColor(&MonthColors::LunarHolDay, value);
}

void TChnCalendar::setColorCnHolDay(const QColor &value)
{
    setMonthColor(&MonthColors::CnHolDay, value);
}

void TChnCalendar::setColorSelectedStart(const QColor &value)
{
    setLook(&CalendarLook::colorSelectedStart, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setColorSelectedEnd(const QColor &value)
{
    setLook(&CalendarLook::colorSelectedEnd, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setColorSelectedFrame(const QColor &value)
{
    setLook(&CalendarLook::colorSelectedFrame, value, LookEffect::RedrawGrid);
}

void TChnCalendar::setColorWeekNum(const QColor &value)
{
    setLook(&CalendarLook::colorWeekNum, value, LookEffect::RedrawGridIfWeekNums);
}

void TChnCalendar::setColorShowFrame(const QColor &value)
{
    setLook(&CalendarLook::colorShowFrame, value, LookEffect::RepaintBackgroundIfFrame);
}

void TChnCalendar::setColorBackYear(const QColor &value)
{
    setLook(&CalendarLook::colorBackYear, value, LookEffect::RepaintBackground);
}

void TChnCalendar::setColorBackMonth(const QColor &value)
{
    setLook(&CalendarLook::colorBackMonth, value, LookEffect::RepaintBackground);
}

void TChnCalendar::setColorTitleConstellation(const QColor &value)
{
    setLook(&CalendarLook::colorTitleConstellation, value, LookEffect::Store);
}

void TChnCalendar::setColorTitleAnimalsYear(const QColor &value)
{
    setLook(&CalendarLook::colorTitleAnimalsYear, value, LookEffect::Store);
}

void TChnCalendar::setBackGround(const QImage &value)
{
    setLook(&CalendarLook::backGround, value, LookEffect::RepaintBackground);
}

void TChnCalendar::setCenter(bool value)
{
    setLook(&CalendarLook::center, value, LookEffect::RepaintBackground);
}

void TChnCalendar::setStretch(bool value)
{
    setLook(&CalendarLook::stretch, value, LookEffect::RepaintBackground);
}

void TChnCalendar::setTransparent(bool value)
{
    setLook(&CalendarLook::transparent, value, LookEffect::RepaintBackground);
}

void TChnCalendar::setAlphaBlend(int value)
{
    setLook(&CalendarLook::alphaBlend, std::clamp(value, 0, 255), LookEffect::RepaintBackground);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TChnCalendar::repaintBackground()
{
    markBackgroundStale();
    update();
    m_grid->update();
}

void TChnCalendar::redrawGrid()
{
    m_grid->update();
    m_grid->announce();
}

const QImage &TChnCalendar::backgroundLayer() const
{
    if (m_backgroundStale) {
        m_background = renderBackgroundLayer(m_look, m_model, font(), size(), m_grid->geometry());
        m_backgroundStale = false;
    }
    return m_background;
}

} // namespace tevuna
