#pragma once

// The calendar control's drawing, apart from the widget: the background layer with its picture
// placement and blend, the cells of the day grid, the selection gradient, and single-line text
// in a cell. All of it is drawn from a CalendarLook and the month model.
#include "calendarview/ChnCalendarPickerModel.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace tevuna {

// The faces the control draws in. "Arial Black" is a face of black weight, not a style; the
// face we fall back on needs the weight asked for to look the same.
QFont simSun(int pointSize);
QFont arialBlack(const QFont &base, int pointSize);

// What the control's drawing properties set. The weekday header and the large year and month
// are drawn in the control's own font, which is passed beside the look. Every text colour
// reads at 4.5:1 or better on what it is drawn on: the weekend red and the week numbers'
// grey are darkened that far; on the selection's bright green no coloured text reads, so the
// chosen day's texts are drawn in colorSelectedText.
struct CalendarLook {
    QFont fontDate;
    QFont fontCnDate = simSun(9);
    QFont fontSmall = simSun(9); // week numbers and information cells
    QColor colorTitleWeekLine = QColor(fromTColor(0xC5C5C5));
    QColor colorTitleWeekEnd = QColor(fromTColor(0x0000D5));
    QColor colorTitleWeek = QColor(fromTColor(0x4F4F4F));
    QColor colorSelectedStart = QColor(fromTColor(0x53AE00));
    QColor colorSelectedEnd = QColor(fromTColor(0x65D500));
    QColor colorSelectedText = QColor(Qt::black);
    QColor colorSelectedFrame = QColor(fromTColor(0x469300));
    QColor colorWeekNum = QColor(fromTColor(0x696969));
    QColor colorShowFrame = QColor(fromTColor(0x808080));
    QColor colorBackYear = QColor(fromTColor(0xDDE8FF));
    QColor colorBackMonth = QColor(fromTColor(0xEBEBEB));
    QColor colorTitleConstellation = QColor(fromTColor(0x000000));
    QColor colorTitleAnimalsYear = QColor(fromTColor(0x000000));
    QImage backGround;
    bool showWeekNum = false;
    bool showWeekNumLine = true;
    bool hideSelection = false;
    bool showFrame = true;
    bool showBackYearMonth = true;
    bool center = false;
    bool stretch = false;
    bool transparent = false; // stored for the owner; nothing is drawn differently
    int alphaBlend = 50;      // a byte: 0..255
    // Beyond the day texts: the 休 and 班 badges, the corner mark of a day with a memo, the
    // heart of a yearly day, the leaf of a day with another calendar's events, and today's
    // cell while another day is chosen. The badges' white glyphs read at 4.5:1 on their fill.
    QColor colorRestBadge = QColor(0xDE, 0x30, 0x25);
    QColor colorWorkBadge = QColor(0x5B, 0x6B, 0x86);
    QColor colorMemoMark = QColor(0xF2, 0x9B, 0x00);
    QColor colorYearlyMark = QColor(0xD0, 0x2E, 0x8A);
    QColor colorOtherEventMark = QColor(0x1E, 0x6F, 0xD9);
    QColor colorToday = QColor(0xFF, 0x6A, 0x00);
    QColor colorTodayFill = QColor(0xFF, 0xF1, 0xE0);
};

// Where the badge of a day cell of this size sits: its top-right corner, clear of the
// centred day number.
QRect restBadgeRect(QSize cell);

// Where the heart of a day with a yearly day sits in a cell of this size: just before the
// lunar text (as wide as it is drawn in the look's lunar font), in the lower half, inside
// today's frame. Empty where the cell has no room for it.
QRectF yearlyMarkRect(const CalendarLook &look, const QString &cnText, QSize cell,
                      QPaintDevice *device);

// Where the leaf of a day with another calendar's events sits: the heart's counterpart just
// after the lunar text, inside today's frame. Empty where the cell has no room for it.
QRectF otherEventMarkRect(const CalendarLook &look, const QString &cnText, QSize cell,
                          QPaintDevice *device);

// The background layer of a control of this size: white, the frame, the large year and month
// over the grid's place, and the BackGround picture blended in. Null for an empty size.
QImage renderBackgroundLayer(const CalendarLook &look, const ChnCalendarPickerModel &model,
                             const QFont &controlFont, QSize size, const QRect &gridGeometry);

// What a drawing hook receives before the control draws the day number or the lunar text of
// a day cell. The painter is set up on the cell, whose top-left corner is (0, 0). A hook may
// replace Text, and clear defaultDraw to draw the cell's text itself.
struct TDrawDateCellArgs {
    int Day = 0;
    QPainter *aCanvas = nullptr;
    QRect R;
    bool Selected = false;
    QString Text;
    bool defaultDraw = true;
};

// Called before the day number, and before the lunar text, of every day cell; either may be
// left empty.
struct DateCellHooks {
    std::function<void(TDrawDateCellArgs &)> beforeDate;
    std::function<void(TDrawDateCellArgs &)> beforeCnDate;
};

// One cell of the 9 x 7 day grid: row 0 is the weekday header, column 0 the week numbers,
// column 8 the filler.
struct CellToDraw {
    int column = 0;
    int row = 0;
    QSize size;
    bool selected = false; // the grid's current cell
    bool focused = false;  // the current cell of a grid that has the focus
};

// Draws a cell with the painter's origin at its top-left corner; the filler column and what a
// cell leaves undrawn keep what is under them. The header is drawn in controlFont.
void drawGridCell(QPainter &p, const CalendarLook &look, const ChnCalendarPickerModel &model,
                  const QFont &controlFont, const CellToDraw &cell,
                  const DateCellHooks &hooks = {});

// The largest rectangle of the picture's proportions that fits W x H, at the top-left
// corner or centred. Empty for a picture without area.
QRect proportionalFit(int pw, int ph, int W, int H, bool centred);
// Where a BackGround picture of this size lands in the control's W x H rectangle.
QRect picturePlacement(QSize picture, QSize control, bool center, bool stretch);

// Mixes src into dst at pos: percentage % 100 of the source, the rest of the destination,
// per channel. Source pixels of the key colour are skipped; without a key, the colour of
// the source's top-left pixel is the key. Both images are 32-bit RGB.
void layerBlend(QImage &dst, const QImage &src, QPoint pos, int percentage,
                std::optional<QRgb> key = std::nullopt);

// The selection gradient: 256 bands from start at the top to end at the bottom of a
// rectangle of this height; bands of no height are left out.
struct GradientBand {
    int top = 0;    // from the rectangle's top
    int bottom = 0; // exclusive
    QColor color;
};
std::vector<GradientBand> gradientBands(const QColor &start, const QColor &end, int height);
void gradientFill(QPainter &p, const QRect &r, const QColor &start, const QColor &end);

// What text is placed by vertically: the ink of the digits or of a full Han glyph. The CJK
// faces carry line boxes much taller than their glyphs, so placing by the line box would
// push text in a half cell past its edge and cut the glyphs.
enum class Ink { Digits, Han };
// Draws one line of text in r with the painter's font and pen, cut with an ellipsis where it
// is too wide. Alignment: left, right or horizontal centre; top, bottom or vertical centre.
void drawCellText(QPainter &p, const QRect &r, Qt::Alignment alignment, const QString &text,
                  Ink ink);

} // namespace tevuna
