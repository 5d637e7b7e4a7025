#pragma once

// The calendar control: one month (Julian before October 1582, as the engine reads dates)
// with the lunar text under every day, a title bar with the month and year, steppers, menus
// and a today link, and the chosen-date line.
#include "calendarview/ChnCalendarPickerModel.h"
#include "calendarview/ChnCalendarPickerPaint.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QSet>
#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QMenu;
class QPainter;

namespace tevuna {

// The control's own widgets, declared in ChnCalendarPicker_p.h.
class TUpDown;
class TChnDayGrid;

// What the day grid asks of the control that holds it. The control implements it privately:
// no one else drives these.
class DayGridHost
{
public:
    // Asked before the grid's current cell moves to this cell; false keeps it where it is.
    virtual bool selectCell(QPoint cell) = 0;
    // The grid's click: a release of the left button, a key or a set row or column moved
    // the current cell.
    virtual void gridClick() = 0;
    // A press on the grid, also the second press of a double click.
    virtual void gridMousePress() = 0;
    // The pointer left the grid.
    virtual void clearMousePressed() = 0;
    // A context menu asked for over a cell ((-1, -1) outside every cell).
    virtual void gridContextMenu(QPoint globalPos, QPoint cell) = 0;
    // What a tooltip over the cell says; empty for none.
    virtual QString gridToolTip(QPoint cell) const = 0;
    // What the grid copies under its cells, in the control's coordinates.
    virtual const QImage &gridBackground() const = 0;
    // Draws a cell with the painter's origin at its top-left corner.
    virtual void drawGridCell(QPainter &p, const CellToDraw &cell) = 0;
    // What a screen reader says for the cell; empty for a cell without a day or a text.
    virtual QString spokenCell(QPoint cell) const = 0;
    // What it says for the grid as a whole: the month shown.
    virtual QString spokenGrid() const = 0;

protected:
    ~DayGridHost() = default;
};

class TChnCalendar : public QWidget, private DayGridHost
{
    Q_OBJECT
    Q_PROPERTY(QDateTime DateTime READ DateTime WRITE setDateTime NOTIFY OnChange)
    Q_PROPERTY(QString CnDate READ CnDate WRITE setCnDate)
    Q_PROPERTY(QString CnMonth READ CnMonth WRITE setCnMonth)
    Q_PROPERTY(QString CnDay READ CnDay WRITE setCnDay)
    Q_PROPERTY(bool ShowTitle READ ShowTitle WRITE setShowTitle)
    Q_PROPERTY(bool ShowWeekNum READ ShowWeekNum WRITE setShowWeekNum)
    Q_PROPERTY(bool MondayFirst READ MondayFirst WRITE setMondayFirst)
    Q_PROPERTY(bool ShowFrame READ ShowFrame WRITE setShowFrame)
    Q_PROPERTY(bool ShowBackYearMonth READ ShowBackYearMonth WRITE setShowBackYearMonth)
    Q_PROPERTY(bool ShowWeekNumLine READ ShowWeekNumLine WRITE setShowWeekNumLine)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE setHideSelection)
    Q_PROPERTY(QFont FontDate READ FontDate WRITE setFontDate)
    Q_PROPERTY(QFont FontCnDate READ FontCnDate WRITE setFontCnDate)
    Q_PROPERTY(QColor ColorTitleWeekLine READ ColorTitleWeekLine WRITE setColorTitleWeekLine)
    Q_PROPERTY(QColor ColorTitleWeekEnd READ ColorTitleWeekEnd WRITE setColorTitleWeekEnd)
    Q_PROPERTY(QColor ColorTitleWeek READ ColorTitleWeek WRITE setColorTitleWeek)
    Q_PROPERTY(QColor ColorCnDate READ ColorCnDate WRITE setColorCnDate)
    Q_PROPERTY(QColor ColorDate READ ColorDate WRITE setColorDate)
    Q_PROPERTY(QColor ColorHoliday READ ColorHoliday WRITE setColorHoliday)
    Q_PROPERTY(QColor ColorLunarHolDay READ ColorLunarHolDay WRITE setColorLunarHolDay)
    Q_PROPERTY(QColor ColorCnHolDay READ ColorCnHolDay WRITE setColorCnHolDay)
    Q_PROPERTY(QColor ColorSelectedStart READ ColorSelectedStart WRITE setColorSelectedStart)
    Q_PROPERTY(QColor ColorSelectedEnd READ ColorSelectedEnd WRITE setColorSelectedEnd)
    Q_PROPERTY(QColor ColorSelectedFrame READ ColorSelectedFrame WRITE setColorSelectedFrame)
    Q_PROPERTY(QColor ColorWeekNum READ ColorWeekNum WRITE setColorWeekNum)
    Q_PROPERTY(QColor ColorShowFrame READ ColorShowFrame WRITE setColorShowFrame)
    Q_PROPERTY(QColor ColorBackYear READ ColorBackYear WRITE setColorBackYear)
    Q_PROPERTY(QColor ColorBackMonth READ ColorBackMonth WRITE setColorBackMonth)
    Q_PROPERTY(QColor ColorTitleToday READ ColorTitleToday WRITE setColorTitleToday)
    Q_PROPERTY(QColor ColorTitleMonth READ ColorTitleMonth WRITE setColorTitleMonth)
    Q_PROPERTY(QColor ColorTitleYear READ ColorTitleYear WRITE setColorTitleYear)
    Q_PROPERTY(QColor ColorTitleSelected READ ColorTitleSelected WRITE setColorTitleSelected)
    Q_PROPERTY(QColor ColorTitleConstellation READ ColorTitleConstellation WRITE
                   setColorTitleConstellation)
    Q_PROPERTY(
        QColor ColorTitleAnimalsYear READ ColorTitleAnimalsYear WRITE setColorTitleAnimalsYear)
    Q_PROPERTY(QImage BackGround READ BackGround WRITE setBackGround)
    Q_PROPERTY(bool Center READ Center WRITE setCenter)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(int AlphaBlend READ AlphaBlend WRITE setAlphaBlend)

public:
    explicit TChnCalendar(QWidget *parent = nullptr);
    ~TChnCalendar() override;

    // The chosen date and time. Invalid until the first date change. Setting it runs the
    // date change: the same value (time of day included) and dates outside the years
    // 1..2500 are refused without an event.
    QDateTime DateTime() const { return m_model.dateTime(); }
    void setDateTime(const QDateTime &value);
    // Sets DateTime to the clock's date and time.
    void goToday();

    QString CnDate() const { return m_model.CnDate; }
    QString CnMonth() const { return m_model.CnMonth; }
    QString CnDay() const { return m_model.CnDay; }
    void setCnDate(const QString &value) { m_model.CnDate = value; }
    void setCnMonth(const QString &value) { m_model.CnMonth = value; }
    void setCnDay(const QString &value) { m_model.CnDay = value; }

    bool ShowTitle() const { return m_showTitle; }
    void setShowTitle(bool value);
    bool ShowWeekNum() const { return m_look.showWeekNum; }
    void setShowWeekNum(bool value);
    // Week rows from Monday to Sunday instead of Sunday to Saturday: the month is laid out
    // again, the chosen day keeps its date, and no change event is raised.
    bool MondayFirst() const { return m_model.mondayFirst(); }
    void setMondayFirst(bool value);
    bool ShowFrame() const { return m_look.showFrame; }
    void setShowFrame(bool value);
    bool ShowBackYearMonth() const { return m_look.showBackYearMonth; }
    void setShowBackYearMonth(bool value);
    bool ShowWeekNumLine() const { return m_look.showWeekNumLine; }
    void setShowWeekNumLine(bool value);
    bool HideSelection() const { return m_look.hideSelection; }
    void setHideSelection(bool value);

    QFont FontDate() const { return m_look.fontDate; }
    void setFontDate(const QFont &value);
    QFont FontCnDate() const { return m_look.fontCnDate; }
    void setFontCnDate(const QFont &value);

    QColor ColorTitleWeekLine() const { return m_look.colorTitleWeekLine; }
    void setColorTitleWeekLine(const QColor &value);
    QColor ColorTitleWeekEnd() const { return m_look.colorTitleWeekEnd; }
    void setColorTitleWeekEnd(const QColor &value);
    QColor ColorTitleWeek() const { return m_look.colorTitleWeek; }
    void setColorTitleWeek(const QColor &value);
    // The month is built with these: a change builds it again, without a change event.
    QColor ColorCnDate() const { return m_model.colors().CnDate; }
    void setColorCnDate(const QColor &value);
    QColor ColorDate() const { return m_model.colors().Date; }
    void setColorDate(const QColor &value);
    QColor ColorHoliday() const { return m_model.colors().Holiday; }
    void setColorHoliday(const QColor &value);
    QColor ColorLunarHolDay() const { return m_model.colors().LunarHolDay; }
    void setColorLunarHolDay(const QColor &value);
    QColor ColorCnHolDay() const { return m_model.colors().CnHolDay; }
    void setColorCnHolDay(const QColor &value);
    QColor ColorSelectedStart() const { return m_look.colorSelectedStart; }
    void setColorSelectedStart(const QColor &value);
    QColor ColorSelectedEnd() const { return m_look.colorSelectedEnd; }
    void setColorSelectedEnd(const QColor &value);
    QColor ColorSelectedFrame() const { return m_look.colorSelectedFrame; }
    void setColorSelectedFrame(const QColor &value);
    QColor ColorWeekNum() const { return m_look.colorWeekNum; }
    void setColorWeekNum(const QColor &value);
    QColor ColorShowFrame() const { return m_look.colorShowFrame; }
    void setColorShowFrame(const QColor &value);
    QColor ColorBackYear() const { return m_look.colorBackYear; }
    void setColorBackYear(const QColor &value);
    QColor ColorBackMonth() const { return m_look.colorBackMonth; }
    void setColorBackMonth(const QColor &value);
    // The font colours of the title labels themselves.
    QColor ColorTitleToday() const;
    void setColorTitleToday(const QColor &value);
    QColor ColorTitleMonth() const;
    void setColorTitleMonth(const QColor &value);
    QColor ColorTitleYear() const;
    void setColorTitleYear(const QColor &value);
    QColor ColorTitleSelected() const;
    void setColorTitleSelected(const QColor &value);
    // Stored; the information cells use them at their next drawing.
    QColor ColorTitleConstellation() const { return m_look.colorTitleConstellation; }
    void setColorTitleConstellation(const QColor &value);
    QColor ColorTitleAnimalsYear() const { return m_look.colorTitleAnimalsYear; }
    void setColorTitleAnimalsYear(const QColor &value);

    QImage BackGround() const { return m_look.backGround; }
    void setBackGround(const QImage &value);
    bool Center() const { return m_look.center; }
    void setCenter(bool value);
    bool Stretch() const { return m_look.stretch; }
    void setStretch(bool value);
    bool Transparent() const { return m_look.transparent; }
    void setTransparent(bool value);
    int AlphaBlend() const { return m_look.alphaBlend; }
    void setAlphaBlend(int value); // a byte: 0..255

    // The 休/班 badges of the day cells come from this schedule (not owned; null for none).
    // Setting it, or setting the schedule's days again, builds the month again.
    void setRestSchedule(const calendar::RestSchedule *schedule);
    // The days that hold a memo; the shown month's get a corner mark.
    void setMemoDates(const QSet<QDate> &dates);
    // The yearly days of each date, with the texts that name them; the shown month's get a
    // heart, and their tooltip names them.
    void setYearlyDays(const QHash<QDate, QStringList> &days);
    // The lines of another calendar's events on each date; the shown month's get a mark of
    // their own, and their tooltip lists them.
    void setOtherEvents(const QHash<QDate, QStringList> &events);
    // A quiet line of the owner's, at the right end of the line under the grid (shortened with
    // "…" where it would meet the date line; the whole text is its tooltip). Empty hides it.
    void setNote(const QString &text);
    // Lines the owner adds to a day's tooltip after the control's own (the almanac's 宜 and
    // 忌); null for none.
    std::function<QStringList(const QDate &)> extraDayNote;
    // The owner's text after the chosen date on the line under the grid (the date's 干支); it
    // gives way to the note, and shows only where it fits whole. Empty for none.
    std::function<QString(const QDate &)> selectedLineExtra;
    QString note() const { return m_note; }
    // The first and the last day of the shown month; invalid before the first date change.
    std::pair<QDate, QDate> shownDays() const;
    // Looks at the clock for today's mark: a control left open past midnight moves it.
    void refreshToday();

    // The month being shown, as the control draws it.
    const ChnCalendarPickerModel &model() const { return m_model; }
    // What the drawing properties are set to.
    const CalendarLook &look() const { return m_look; }
    TChnDayGrid *dayGrid() const { return m_grid; }
    // What Tab reaches in the control, in reading order: the month and its steppers, the year
    // and its steppers, 今天, the day grid.
    QList<QWidget *> tabStops() const;
    // The pre-rendered background layer that painting copies; rendered when first needed
    // after a change, so a run of changes (as while the window is being built) renders once.
    const QImage &backgroundLayer() const;
    // Whether a press on the day grid has happened since the pointer last left a part of the
    // control.
    bool mousePressed() const { return m_mousePressed; }

    // A handler of OnChange or OnDateClick that cannot do its part says so here and returns;
    // it never throws, since an exception must not pass back through a signal. The reason is
    // logged; after a failed date click the control goes back to today.
    void handlerFailed(const QString &reason);

signals:
    // The last step of every accepted date change.
    void OnChange();
    // The day grid reported a click while the pointer was over its current cell.
    void OnDateSelect();
    // A date was chosen in the day grid after an earlier press on it.
    void OnDateClick();
    // The context menu of a day of the shown month, asked for while the title bar shows (the
    // year menu is the grid's menu without it); the owner builds the menu. The chosen date
    // stays as it was.
    void dayContextMenu(const QDate &day, QPoint globalPos);
    // Before the day number, and before the lunar text, of a day cell is drawn. Like every
    // handler of these signals, a drawing handler must not throw.
    void OnDrawDateCell(tevuna::TDrawDateCellArgs &args);
    void OnDrawCnDateCell(tevuna::TDrawDateCellArgs &args);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a look property's change takes for the drawing to follow it.
    enum class LookEffect {
        Store,                   // drawn so at the next painting
        RedrawGrid,              // the cells are painted again
        RedrawGridIfWeekNums,    // ... only while the week numbers show
        RepaintBackground,       // the background layer is rendered again
        RepaintBackgroundIfFrame // ... only while the frame shows
    };
    template <class T> void setLook(T CalendarLook::*field, const T &value, LookEffect effect);
    // Sets one of the colours the month is built with, and builds it again.
    void setMonthColor(QColor MonthColors::*field, const QColor &value);

    void createWindow();
    void createTitle();
    void createMenus();
    void buildMenus();
    void applyShowTitle();
    void layoutGrid();
    // The background layer no longer matches the control: it is rendered again when needed.
    void markBackgroundStale() { m_backgroundStale = true; }
    void repaintBackground();
    void redrawGrid();
    void afterMonthBuilt();
    void updateTitleTexts();
    void monthStepClicked();
    void yearStepClicked();
    void runMonthStep();
    void runYearStep();
    void restoreSteppers();

    // DayGridHost
    bool selectCell(QPoint cell) override;
    void gridClick() override;
    void gridMousePress() override;
    void clearMousePressed() override;
    void gridContextMenu(QPoint globalPos, QPoint cell) override;
    QString gridToolTip(QPoint cell) const override;
    const QImage &gridBackground() const override { return backgroundLayer(); }
    void drawGridCell(QPainter &p, const CellToDraw &cell) override;
    QString spokenCell(QPoint cell) const override;
    QString spokenGrid() const override;

    ChnCalendarPickerModel m_model;
    CalendarLook m_look;
    bool m_windowCreated = false;
    bool m_menusQueued = false;
    bool m_menusBuilt = false;
    bool m_selectionGuard = false;
    bool m_mousePressed = false;
    bool m_handlerFailed = false;
    bool m_showTitle = false;

    mutable QImage m_background; // the background layer
    mutable bool m_backgroundStale = true;

    TChnDayGrid *m_grid = nullptr;
    QLabel *m_lblToday = nullptr;
    QLabel *m_lblMonth = nullptr;
    QLabel *m_lblMonthSign = nullptr;
    QLabel *m_lblYear = nullptr;
    QLabel *m_lblYearSign = nullptr;
    QLabel *m_lblSelected = nullptr;
    QLabel *m_lblNote = nullptr;
    QString m_note;
    TUpDown *m_udMonth = nullptr;
    TUpDown *m_udYear = nullptr;
    QMenu *m_menuMonth = nullptr;
    QMenu *m_menuYear = nullptr;
    int m_monthRight = 0; // the month number's right edge, fixed at creation
};

} // namespace tevuna
