// The control's title: the steppers, the month, year, today and chosen-date labels, and the
// month and year menus with what they and the steppers do.
#include "calendarview/ChnCalendarPicker_p.h"

#include "base/Accessible.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

namespace tevuna {

namespace {

// Each stepper is 17 wide and 24 high; its constructor splits the height between the two arrows.
constexpr QSize kUpDownSize(17, 24);
// Left edge and top of the chosen-date line; updateTitleTexts moves the line lower in a control
// taller than 255.
constexpr int kSelectedLineLeft = 10;
constexpr int kSelectedLineTop = 236;

// Weekday and month names are Chinese whatever the machine's locale.
const QLocale &chineseLocale()
{
    // Built once, on the first call, and shared by every later call.
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

// Reads back the colour that setLabelColor stored in the palette, so the ColorTitle getters return
// what their setters were given.
QColor labelColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// The label is a child of parent, which owns it; the object name lets tests and lookups find it.
QLabel *titleLabel(QWidget *parent, const char *name, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TUpDown

TUpDown::TUpDown(int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_min(minimum), m_max(maximum), m_value(minimum),
      m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    // half is 12 here; the down arrow takes height minus half so that an odd height would give it
    // the extra pixel.
    resize(kUpDownSize);
    const int half = kUpDownSize.height() / 2;
    m_up->setObjectName(QStringLiteral("Up"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setGeometry(0, 0, kUpDownSize.width(), half);
    m_down->setObjectName(QStringLiteral("Down"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setGeometry(0, half, kUpDownSize.width(), kUpDownSize.height() - half);
    for (QToolButton *b : {m_up, m_down}) {
        // A held arrow keeps emitting clicked, so each repeat runs stepBy once more.
        b->setAutoRepeat(true);
        // Tab reaches the arrows, which then show the frame; a click leaves the focus where
        // it was.
        b->setFocusPolicy(Qt::TabFocus);
        showFocusFrame(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void TUpDown::setNames(const QString &whole, const QString &up, const QString &down)
{
    setAccessibleName(whole);
    m_up->setAccessibleName(up);
    m_down->setAccessibleName(down);
}

QList<QWidget *> TUpDown::tabStops() const
{
    // Down before up, so Tab reaches the step back first.
    return {m_down, m_up};
}

bool TUpDown::arrowHasFocus() const
{
    return m_up->hasFocus() || m_down->hasFocus();
}

void TUpDown::setValue(int value)
{
    // Emits nothing, so menu actions set the value and then run the step themselves.
    m_value = std::clamp(value, m_min, m_max);
}

void TUpDown::stepBy(int delta)
{
    // At either end of the range the clamp gives back the same value and OnClick is not emitted:
    // with the month stepper at 13, a step up leaves 13 and nothing happens.
    const int next = std::clamp(m_value + delta, m_min, m_max);
    if (next == m_value)
        return;
    m_value = next;
    emit OnClick();
}

// ---------------------------------------------------------------------------------------------
// The title

void TChnCalendar::createTitle()
{
    const QColor black(Qt::black);
    QFont monthFont(QStringLiteral("Arial"));
    monthFont.setPointSize(24);
    monthFont.setBold(true);
    // The month label starts empty; updateTitleTexts gives it text and moves it so its right edge
    // stays at m_monthRight.
    m_lblMonth = titleLabel(this, "lblMonth", monthFont, QColor(fromTColor(0xC08080)));
    m_lblMonth->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Created empty at left 34, measuring one blank: its right edge stays there for good.
    m_monthRight = 34 + QFontMetrics(monthFont).horizontalAdvance(QLatin1Char(' '));
    m_lblMonth->move(34, 3);
    m_lblMonthSign = titleLabel(this, "lblMonthSign", simSun(9), black);
    m_lblMonthSign->setText(QStringLiteral("月"));
    m_lblMonthSign->adjustSize();
    m_lblMonthSign->move(45, 20);
    // The range runs one past each end of 1..12, so a step down from 1 or up from 12 still changes
    // the value and reaches runMonthStep.
    m_udMonth = new TUpDown(0, 13, this);
    m_udMonth->setObjectName(QStringLiteral("udMonth"));
    m_udMonth->move(60, 10);
    QFont yearFont = arialBlack(QFont(), 22);
    m_lblYear = titleLabel(this, "lblYear", yearFont, QColor(fromTColor(0xFF0000)));
    m_lblYear->move(120, 0);
    m_lblYearSign = titleLabel(this, "lblYearSign", simSun(9), black);
    m_lblYearSign->setText(QStringLiteral("年"));
    m_lblYearSign->adjustSize();
    m_lblYearSign->move(205, 18);
    m_udYear =
        new TUpDown(ChnCalendarPickerModel::kMinYear, ChnCalendarPickerModel::kMaxYear, this);
    m_udYear->setObjectName(QStringLiteral("udYear"));
    m_udYear->move(220, 10);
    QFont link = simSun(9);
    link.setUnderline(true);
    m_lblToday = titleLabel(this, "lblToday", link, QColor(fromTColor(0xFF0000)));
    m_lblToday->setText(QStringLiteral("今天"));
    m_lblToday->adjustSize();
    m_lblToday->move(272, 18);
    // Greys and browns dark enough to read at 4.5:1 on the white under them.
    m_lblSelected = titleLabel(this, "lblSelected", simSun(9), QColor(fromTColor(0x757575)));
    m_lblSelected->move(kSelectedLineLeft, kSelectedLineTop);
    // Clicks on the date line pass through to the widget beneath it.
    m_lblSelected->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Quiet, yet apart from the date line's grey.
    m_lblNote = titleLabel(this, "lblNote", simSun(9), QColor(0x9A, 0x6C, 0x2E));
    // Stays hidden until updateTitleTexts has a note that fits.
    m_lblNote->hide();

    for (QLabel *l : {m_lblMonth, m_lblMonthSign, m_lblYear, m_lblYearSign, m_lblToday})
        l->setCursor(Qt::PointingHandCursor);
    // eventFilter turns presses on these labels into menus and today's date; the steppers are
    // watched too, so leaving them clears m_mousePressed.
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_lblMonth, m_lblMonthSign, m_lblYear, m_lblYearSign, m_lblToday, m_udMonth, m_udYear})
        w->installEventFilter(this);
    // The steppers show only while the title does.
    m_udMonth->setVisible(m_showTitle);
    m_udYear->setVisible(m_showTitle);
    connect(m_udMonth, &TUpDown::OnClick, this, &TChnCalendar::monthStepClicked);
    connect(m_udYear, &TUpDown::OnClick, this, &TChnCalendar::yearStepClicked);

    // For the keyboard and a screen reader: the month and the year open their menus under
    // them, 今天 goes to today; the arrows say which way they step.
    const auto menuUnder = [this](QLabel *label, QMenu *&menu) {
        return [this, label, &menu] {
            buildMenus();
            menu->popup(label->mapToGlobal(QPoint(0, label->height())));
        };
    };
    actAsButton(m_lblMonth, QStringLiteral("月份"), menuUnder(m_lblMonth, m_menuMonth));
    actAsButton(m_lblYear, QStringLiteral("年份"), menuUnder(m_lblYear, m_menuYear));
    actAsButton(m_lblToday, QStringLiteral("今天"), [this] {
        // The focus moves to the grid before the date changes, so the keyboard continues from
        // today's cell.
        m_grid->setFocus(Qt::OtherFocusReason);
        goToday();
    });
    // The up arrow steps forward (next month) and the down arrow back.
    m_udMonth->setNames(QStringLiteral("月份"), QStringLiteral("下一个月"),
                        QStringLiteral("上一个月"));
    m_udYear->setNames(QStringLiteral("年份"), QStringLiteral("下一年"), QStringLiteral("上一年"));
}

// Tab order: month label, month arrows (back, then forward), year label, year arrows, 今天, then the
// grid.
QList<QWidget *> TChnCalendar::tabStops() const
{
    QList<QWidget *> stops{m_lblMonth};
    stops << m_udMonth->tabStops() << m_lblYear << m_udYear->tabStops() << m_lblToday << m_grid;
    return stops;
}

void TChnCalendar::createMenus()
{
    // Both menus start empty; buildMenus fills them once, when one is first opened.
    m_menuMonth = new QMenu(this);
    m_menuMonth->setObjectName(QStringLiteral("MenuMonth"));
    m_menuYear = new QMenu(this);
    m_menuYear->setObjectName(QStringLiteral("MenuYear"));
}

void TChnCalendar::buildMenus()
{
    // The flag is set before filling, so later calls return at once and no entry is added twice.
    if (m_menusBuilt)
        return;
    m_menusBuilt = true;
    // The bold font is taken from the month menu's font and serves the 今日 entry of both menus.
    QFont bold = m_menuMonth->font();
    bold.setBold(true);
    // 今日 is each menu's bold default action; like the 今天 label, it moves the focus to the grid and
    // goes to today.
    const auto addToday = [this, &bold](QMenu *menu, const char *name) {
        QAction *today = menu->addAction(QStringLiteral("今日"));
        today->setObjectName(QString::fromLatin1(name));
        today->setFont(bold);
        menu->setDefaultAction(today);
        connect(today, &QAction::triggered, this, [this] {
            m_grid->setFocus(Qt::OtherFocusReason);
            goToday();
        });
    };
    const auto addSeparator = [](QMenu *menu, const QString &name) {
        menu->addSeparator()->setObjectName(name);
    };

    addToday(m_menuMonth, "MenuMonth_ToDay");
    addSeparator(m_menuMonth, QStringLiteral("MenuMonth_ToDay_"));
    // Twelve Chinese month names: object names count from 0 (MenuMonth_0 is January), while the
    // data and the value given to the stepper count from 1.
    for (int m = 1; m <= 12; ++m) {
        QAction *a = m_menuMonth->addAction(chineseLocale().monthName(m, QLocale::LongFormat));
        a->setObjectName(QStringLiteral("MenuMonth_%1").arg(m - 1));
        a->setData(m);
        connect(a, &QAction::triggered, this, [this, m] {
            m_udMonth->setValue(m);
            runMonthStep();
        });
    }

    // A year entry sets the year stepper to its year and runs the same path as an arrow step.
    const auto addYear = [this](QMenu *menu, const QString &name, int year) {
        QAction *a = menu->addAction(QString::number(year));
        a->setObjectName(name);
        a->setData(year);
        connect(a, &QAction::triggered, this, [this, year] {
            m_udYear->setValue(year);
            runYearStep();
        });
    };
    addToday(m_menuYear, "MenuYear_ToDay");
    addSeparator(m_menuYear, QStringLiteral("MenuYear_ToDay_1"));
    QMenu *history = m_menuYear->addMenu(QStringLiteral("历史日期"));
    history->setObjectName(QStringLiteral("MenuYear_History"));
    // r takes 19 values, 10 through 1810; each submenu is titled r - 10 and holds the years r, r +
    // 10 … r + 90, so the submenu titled 100 lists 110, 120 … 200.
    for (int r = 10; r <= 1810; r += 100) {
        QMenu *century = history->addMenu(QString::number(r - 10));
        century->setObjectName(QStringLiteral("MenuYear_History_%1").arg(r));
        for (int y = r; y <= r + 90; y += 10)
            addYear(century, QStringLiteral("MenuYear_History_%1").arg(y), y);
    }
    addSeparator(m_menuYear, QStringLiteral("MenuYear_ToDay_2"));
    // Twenty decade submenus, titled 1900 through 2090, each with its ten years, covering 1900 to
    // 2099.
    for (int d = 1900; d <= 2090; d += 10) {
        QMenu *decade = m_menuYear->addMenu(QString::number(d));
        decade->setObjectName(QStringLiteral("MenuYear_%1").arg(d));
        for (int y = d; y <= d + 9; ++y)
            addYear(decade, QStringLiteral("MenuYear_%1").arg(y), y);
    }
}

void TChnCalendar::updateTitleTexts()
{
    m_lblYear->setText(m_model.yearText());
    m_lblYear->adjustSize();
    m_lblYear->setAccessibleName(QStringLiteral("%1年，选择年份").arg(m_model.yearText()));
    m_lblMonth->setText(m_model.monthText());
    m_lblMonth->adjustSize();
    m_lblMonth->setAccessibleName(QStringLiteral("%1月，选择月份").arg(m_model.monthText()));
    // Moving left by the label's new width keeps the right edge fixed: a two-digit month starts
    // further left than a one-digit one.
    m_lblMonth->move(m_monthRight - m_lblMonth->width(), 3);
    // The line is for reading only; where the control is too narrow it ends in an ellipsis
    // rather than in half a glyph.
    const QFontMetrics fm(m_lblSelected->font());
    // Room runs from the label's left edge to 2 px short of the control's right edge, and is never
    // negative.
    const int room = std::max(0, width() - m_lblSelected->x() - 2);
    QString line = m_model.selectedLine();
    // The owner's text only where the line has the room to itself: a note keeps its place.
    if (selectedLineExtra && m_note.isEmpty()) {
        const QString extra = selectedLineExtra(m_model.dateTime().date());
        const QString longer = line + QStringLiteral("  ") + extra;
        // The owner's text is added only if the whole longer line fits without an ellipsis;
        // otherwise the line is shown without it.
        if (!extra.isEmpty() && fm.horizontalAdvance(longer) <= room)
            line = longer;
    }
    m_lblSelected->setText(fm.elidedText(line, Qt::ElideRight, room));
    // A screen reader gets the whole line, even where the screen shows it cut.
    m_lblSelected->setAccessibleName(line);
    m_lblSelected->adjustSize();
    // Below the grid: at 236 up to the main window's height of 255, lower in a taller
    // control, whose grid would otherwise cover the line.
    m_lblSelected->move(kSelectedLineLeft, std::max(kSelectedLineTop, height() - 19));

    // The note begins 8 px after the date text as it is drawn, ellipsis included, and may run to 4
    // px short of the right edge.
    const int noteLeft = m_lblSelected->x() + fm.horizontalAdvance(m_lblSelected->text()) + 8;
    const int noteRoom = width() - 4 - noteLeft;
    // No room, or no note, leaves the text empty; the tooltip always carries the full note.
    const QString note =
        m_note.isEmpty() || noteRoom <= 0
            ? QString()
            : QFontMetrics(m_lblNote->font()).elidedText(m_note, Qt::ElideRight, noteRoom);
    m_lblNote->setText(note);
    m_lblNote->setToolTip(m_note);
    m_lblNote->adjustSize();
    // Right-aligned at the right edge, on the same line as the date.
    m_lblNote->move(width() - 4 - m_lblNote->width(), m_lblSelected->y());
    m_lblNote->setVisible(!note.isEmpty());
}

void TChnCalendar::monthStepClicked()
{
    // An arrow pressed by the keyboard keeps the focus, for the next step.
    if (!m_udMonth->arrowHasFocus())
        m_grid->setFocus(Qt::OtherFocusReason);
    runMonthStep();
}

void TChnCalendar::yearStepClicked()
{
    // As for the month: a click moves the focus to the grid, a keyboard step leaves it on the
    // arrow.
    if (!m_udYear->arrowHasFocus())
        m_grid->setFocus(Qt::OtherFocusReason);
    runYearStep();
}

void TChnCalendar::runMonthStep()
{
    // s is not const because monthStep may change it; the steppers take its values before the date
    // is set.
    Steppers s{m_udYear->value(), m_udMonth->value()};
    const std::optional<QDateTime> target = monthStep(m_model.dateTime(), s);
    m_udYear->setValue(s.year);
    m_udMonth->setValue(s.month);
    if (target)
        setDateTime(*target);
    // After a refused step the steppers show the date that stays.
    restoreSteppers();
}

void TChnCalendar::runYearStep()
{
    const Steppers s{m_udYear->value(), m_udMonth->value()};
    if (const std::optional<QDateTime> target = yearStep(m_model.dateTime(), s))
        setDateTime(*target);
    restoreSteppers();
}

bool TChnCalendar::eventFilter(QObject *watched, QEvent *event)
{
    // Any watched widget the pointer leaves clears m_mousePressed.
    if (event->type() == QEvent::Leave)
        m_mousePressed = false;
    QMenu *menu = nullptr;
    // The 月 and 年 signs open the same menu as the numbers beside them.
    if (watched == m_lblMonth || watched == m_lblMonthSign)
        menu = m_menuMonth;
    else if (watched == m_lblYear || watched == m_lblYearSign)
        menu = m_menuYear;
    if (menu) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::ContextMenu)
            buildMenus();
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                // A left press opens the menu at the pointer and is consumed; other buttons fall
                // through to the default handling.
                menu->popup(e->globalPosition().toPoint());
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu) {
            menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    }
    if (watched == m_lblToday && event->type() == QEvent::MouseButtonRelease) {
        const auto *e = static_cast<QMouseEvent *>(event);
        // Today fires on release, and only when the release is inside the label, so dragging off
        // the label cancels it.
        if (e->button() == Qt::LeftButton && m_lblToday->rect().contains(e->position().toPoint())) {
            m_grid->setFocus(Qt::OtherFocusReason);
            goToday();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TChnCalendar::gridContextMenu(QPoint globalPos, QPoint cell)
{
    // The title bar offers the year menu while it shows; without it, the grid does.
    if (!m_showTitle) {
        // When the menus have not yet been created, a right click on the grid does nothing.
        if (m_menuYear) {
            buildMenus();
            m_menuYear->popup(globalPos);
        }
        return;
    }
    // Only cells the model allows to be chosen report a menu; the header, the week numbers and the
    // filler do not.
    if (!m_model.selectable(cell.x(), cell.y()))
        return;
    emit dayContextMenu(m_model.cell(ChnCalendarPickerModel::cellIndex(cell.x(), cell.y())).Date,
                        globalPos);
}

// ---------------------------------------------------------------------------------------------
// The labels' colours

QColor TChnCalendar::ColorTitleToday() const
{
    // The title colour getters and setters all read and write the label's palette.
    return labelColor(m_lblToday);
}

void TChnCalendar::setColorTitleToday(const QColor &value)
{
    setLabelColor(m_lblToday, value);
}

QColor TChnCalendar::ColorTitleMonth() const
{
    return labelColor(m_lblMonth);
}

void TChnCalendar::setColorTitleMonth(const QColor &value)
{
    setLabelColor(m_lblMonth, value);
}

QColor TChnCalendar::ColorTitleYear() const
{
    return labelColor(m_lblYear);
}

void TChnCalendar::setColorTitleYear(const QColor &value)
{
    setLabelColor(m_lblYear, value);
}

QColor TChnCalendar::ColorTitleSelected() const
{
    return labelColor(m_lblSelected);
}

void TChnCalendar::setColorTitleSelected(const QColor &value)
{
    setLabelColor(m_lblSelected, value);
}

} // namespace tevuna
