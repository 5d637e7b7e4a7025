/*
 * Paints the calendar control from a ChnCalendarPickerModel in two separate parts: a background
 * layer image and the grid cells drawn over it. renderBackgroundLayer fills white, draws the frame
 * and the large year and month texts, then blends a placed picture over them through
 * picturePlacement and layerBlend. drawGridCell sends each cell by its row and column to the
 * header, week-number or day painter. A day cell gets the selection gradient, today's fill, the
 * day number and lunar text (each open to a hook), then its marks and the focus frame. All text
 * goes through drawCellText, which places glyphs by a cached ink box of reference glyphs, so
 * digits and Han texts line up the same way in every cell.
 */
#include "calendarview/ChnCalendarPickerPaint.h"

#include "base/Accessible.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tevuna {

namespace {

// Information cells draw their text this far below the cell's top.
constexpr int kInfoTextTop = 8;

} // namespace

QFont simSun(int pointSize)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(pointSize);
    return f;
}

// Starts from the given font, so its other settings carry over, and replaces only family, size and
// weight; the background uses it at 48 points for the year and 90 for the month.
QFont arialBlack(const QFont &base, int pointSize)
{
    QFont f = base;
    f.setFamily(QStringLiteral("Arial Black"));
    f.setPointSize(pointSize);
    f.setWeight(QFont::Black);
    return f;
}

// The largest rectangle with the picture's aspect ratio that fits in W x H, truncated to whole
// pixels. For example, a 200 x 100 picture in 150 x 60 gives x = 2, width 150 and height 75; that
// is too tall, so height becomes 60 and width 120; centred, it moves by (15, 0). Any size that is
// zero or negative gives an empty rectangle.
QRect proportionalFit(int pw, int ph, int W, int H, bool centred)
{
    if (pw <= 0 || ph <= 0 || W <= 0 || H <= 0)
        return {};
    const double x = static_cast<double>(pw) / ph;
    int width = 0, height = 0;
    // A wide picture is fitted to the width first; a tall or square one is fitted to the height
    // first; either falls back to the other side when the first choice overflows.
    if (ph < pw) {
        width = W;
        height = static_cast<int>(W / x);
        if (height > H) {
            height = H;
            width = static_cast<int>(H * x);
        }
    } else {
        height = H;
        width = static_cast<int>(H * x);
        if (width > W) {
            width = W;
            height = static_cast<int>(W / x);
        }
    }
    QRect r(0, 0, width, height);
    if (centred)
        r.translate((W - width) / 2, (H - height) / 2);
    return r;
}

// Without stretch the picture keeps its own size. When centred, a picture larger than the control
// gets a negative origin, so it is cut evenly on both sides.
QRect picturePlacement(QSize picture, QSize control, bool center, bool stretch)
{
    const int W = control.width(), H = control.height();
    const int pw = picture.width(), ph = picture.height();
    if (stretch)
        return proportionalFit(pw, ph, W, H, center);
    if (center)
        return QRect((W - pw) / 2, (H - ph) / 2, pw, ph);
    return QRect(0, 0, pw, ph);
}

// Mixes src into dst at pos, with the percentage as the source's share, and skips source pixels
// whose colour equals the key. With no key given, the key is the source's top-left pixel.
void layerBlend(QImage &dst, const QImage &src, QPoint pos, int percentage, std::optional<QRgb> key)
{
    if (src.isNull() || dst.isNull())
        return;
    // The percentage is taken modulo 100, and a result of 0 leaves dst as it is. Worked example
    // with p = 30, d = 200 and s = 100: (70 * 200 + 30 * 100) / 100 = 170.
    const int p = percentage % 100;
    if (p == 0)
        return;
    // Both images are brought to RGB32 so that their scanlines can be read as QRgb arrays; dst is
    // replaced by its converted copy when needed.
    const QImage source =
        src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
    if (dst.format() != QImage::Format_RGB32)
        dst = dst.convertToFormat(QImage::Format_RGB32);
    // The alpha byte is masked off, so only the colour is compared with the key.
    const QRgb keyColor = (key ? *key : source.pixel(0, 0)) & RGB_MASK;
    const auto mix = [p](int d, int s) {
        return std::clamp(((100 - p) * d + p * s) / 100, 0, 255);
    };

    // Clips to the part of the source that lands inside dst, in source coordinates. For example,
    // pos.x = -5 gives x0 = 5, because source columns 0..4 fall left of dst.
    const int x0 = std::max(0, -pos.x());
    const int x1 = std::min(source.width(), dst.width() - pos.x());
    const int y0 = std::max(0, -pos.y());
    const int y1 = std::min(source.height(), dst.height() - pos.y());
    for (int y = y0; y < y1; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        // d is offset by pos.x, so d[x] is the dst pixel under s[x].
        auto *d = reinterpret_cast<QRgb *>(dst.scanLine(y + pos.y())) + pos.x();
        for (int x = x0; x < x1; ++x) {
            const QRgb sp = s[x] & RGB_MASK;
            if (sp == keyColor)
                continue;
            const QRgb dp = d[x];
            d[x] = qRgb(mix(qRed(dp), qRed(sp)), mix(qGreen(dp), qGreen(sp)),
                        mix(qBlue(dp), qBlue(sp)));
        }
    }
}

// Cuts the height into 256 bands and gives band k the start colour plus k steps of (end - start) /
// 256, so the last band is exactly the end colour. Band edges are rounded to rows, and bands with
// no height are dropped. With height 100, band 1 spans rint(0) to rint(0.39) = 0 and is dropped,
// while band 2 covers row 0 in step-2 colour. A height of zero or less gives no bands.
std::vector<GradientBand> gradientBands(const QColor &start, const QColor &end, int height)
{
    constexpr int kBands = 256;
    std::vector<GradientBand> bands;
    if (height <= 0)
        return bands;
    const QColor a = start.toRgb(), b = end.toRgb();
    const double dr = (b.red() - a.red()) / double(kBands);
    const double dg = (b.green() - a.green()) / double(kBands);
    const double db = (b.blue() - a.blue()) / double(kBands);
    // std::rint rounds a tie to the even integer.
    const auto step = [](int base, double delta, int k) {
        return std::clamp(base + static_cast<int>(std::rint(k * delta)), 0, 255);
    };
    for (int k = 1; k <= kBands; ++k) {
        const int top = static_cast<int>(std::rint((k - 1) * double(height) / kBands));
        const int bottom = static_cast<int>(std::rint(k * double(height) / kBands));
        if (bottom <= top)
            continue;
        bands.push_back(
            {top, bottom,
             QColor(step(a.red(), dr, k), step(a.green(), dg, k), step(a.blue(), db, k))});
    }
    return bands;
}

// Band tops are relative to the band list's origin, so each band is shifted to r.top().
void gradientFill(QPainter &p, const QRect &r, const QColor &start, const QColor &end)
{
    for (const GradientBand &band : gradientBands(start, end, r.height()))
        p.fillRect(QRect(r.left(), r.top() + band.top, r.width(), band.bottom - band.top),
                   band.color);
}

namespace {

// The ink box of the reference glyphs relative to the baseline, per font; measuring it on
// every cell would cost more than drawing the cell. Keyed by the font itself: its text key
// is written out anew on each call, for every cell of every paint.
struct InkBoxKey {
    QFont font;
    int dpi;
    Ink ink;
    bool operator==(const InkBoxKey &other) const
    {
        return dpi == other.dpi && ink == other.ink && font == other.font;
    }
};

// Hashes the same three fields that operator== compares, as QHash needs for its lookups.
size_t qHash(const InkBoxKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.dpi, int(key.ink));
}

// Returns the tight ink rectangle of the reference glyphs, relative to the baseline, so its top is
// negative. The cache is keyed on font, vertical DPI and glyph set, and a null device is stored
// under DPI 0.
QRectF inkBox(const QFont &font, QPaintDevice *device, Ink ink)
{
    static QHash<InkBoxKey, QRectF> cache;
    const InkBoxKey key{font, device ? device->logicalDpiY() : 0, ink};
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QFontMetricsF fm(font, device);
    // Han glyphs with strokes that reach far up and down, beside the full box of 国.
    QRectF box = fm.tightBoundingRect(ink == Ink::Digits ? QStringLiteral("0123456789")
                                                         : QStringLiteral("国十廿节"));
    if (box.isEmpty()) // no glyphs at all: fall back on the line box
        box = QRectF(0, -fm.ascent(), 1, fm.height());
    cache.insert(key, box);
    return box;
}

} // namespace

// Elides the text to the rectangle's width and aligns it horizontally by its advance. Vertically
// it aligns by the ink box instead of the font's ascent and descent, so a text's visible strokes,
// not its line box, touch the aligned edge.
void drawCellText(QPainter &p, const QRect &r, Qt::Alignment alignment, const QString &text,
                  Ink ink)
{
    if (text.isEmpty() || r.width() <= 0 || r.height() <= 0)
        return;
    const QFontMetricsF fm(p.font(), p.device());
    const QString shown = fm.elidedText(text, Qt::ElideRight, r.width());
    // Nothing is drawn when eliding leaves no characters at all.
    if (shown.isEmpty())
        return;
    const double advance = fm.horizontalAdvance(shown);
    double x = r.left();
    if (alignment & Qt::AlignRight)
        x = r.left() + r.width() - advance;
    else if (alignment & Qt::AlignHCenter)
        x = r.left() + (r.width() - advance) / 2;

    const QRectF box = inkBox(p.font(), p.device(), ink);
    // One pixel off the edge the text is aligned to, where the rectangle leaves room for that
    // and for a pixel at the other edge.
    const double pad = r.height() >= box.height() + 3 ? 1 : 0;
    double baseline = 0;
    if (alignment & Qt::AlignTop)
        baseline = r.top() + pad - box.top();
    else if (alignment & Qt::AlignBottom)
        baseline = r.top() + r.height() - pad - box.bottom();
    else
        baseline = r.top() + (r.height() - box.height()) / 2 - box.top();
    // Rounding puts the baseline and the left edge on whole pixels, so the same text renders alike
    // in every cell.
    p.drawText(QPointF(std::round(x), std::round(baseline)), shown);
}

// Returns a null image for an empty size. The big year and month texts are only drawn once the
// model has a date, because before that their texts are not set.
QImage renderBackgroundLayer(const CalendarLook &look, const ChnCalendarPickerModel &model,
                             const QFont &controlFont, QSize size, const QRect &gridGeometry)
{
    if (size.isEmpty())
        return {};
    QImage layer(size, QImage::Format_RGB32);
    layer.fill(Qt::white);
    {
        QPainter p(&layer);
        p.setFont(controlFont);
        if (look.showFrame) {
            p.setPen(look.colorShowFrame);
            p.setBrush(Qt::white);
            p.drawRect(0, 0, size.width() - 1, size.height() - 1);
        }
        if (look.showBackYearMonth && model.dateTime().isValid()) {
            const QRect &grid = gridGeometry;
            const int bottom = grid.top() + grid.height(); // exclusive
            // The year takes the grid's top part, down to just above bottom / 2, moved 6 pixels
            // down; the month takes the rest of the grid.
            const QRect yearRect =
                QRect(QPoint(grid.left(), grid.top()), QPoint(grid.right(), bottom / 2 - 1))
                    .translated(0, 6);
            const QRect monthRect(QPoint(grid.left(), bottom / 2), grid.bottomRight());
            p.setFont(arialBlack(controlFont, 48));
            p.setPen(look.colorBackYear);
            drawCellText(p, yearRect, Qt::AlignCenter, model.yearText(), Ink::Digits);
            p.setFont(arialBlack(controlFont, 90));
            p.setPen(look.colorBackMonth);
            drawCellText(p, monthRect, Qt::AlignCenter, model.monthText(), Ink::Digits);
        }
    }
    // A picture without area can be neither fitted nor blended.
    const QImage &picture = look.backGround;
    if (!picture.isNull() && picture.width() > 0 && picture.height() > 0) {
        // The picture is first placed on a white canvas the size of the layer. Where it leaves the
        // top-left pixel white, layerBlend takes white as the key, and the uncovered margins leave
        // the layer unchanged.
        QImage placed(size, QImage::Format_RGB32);
        placed.fill(Qt::white);
        QPainter p(&placed);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect place = picturePlacement(picture.size(), size, look.center, look.stretch);
        if (!place.isEmpty())
            p.drawImage(place, picture);
        // The painter must finish before placed is read by layerBlend.
        p.end();
        layerBlend(layer, placed, QPoint(0, 0), look.alphaBlend);
    }
    return layer;
}

namespace {

// Column 0 is the header over the week numbers. Weekend colouring goes by the weekday a column
// shows, so it moves with mondayFirst.
void drawHeaderCell(QPainter &p, const CalendarLook &look, const QFont &controlFont, int column,
                    QSize size, bool mondayFirst)
{
    const int w = size.width(), h = size.height();
    const QString text = weekdayHeaderText(column, w, look.showWeekNum, mondayFirst);
    QColor color = look.colorTitleWeek;
    if (column == 0)
        color = look.colorWeekNum;
    else if (column <= 7 &&
             ChnCalendarPickerModel::weekdayOfColumn(column, mondayFirst) >= Qt::Saturday)
        color = look.colorTitleWeekEnd;
    p.setFont(controlFont);
    p.setPen(color);
    drawCellText(p, QRect(0, 0, w - 2, h), Qt::AlignHCenter | Qt::AlignTop, text, Ink::Han);
    p.setPen(look.colorTitleWeekLine);
    // The rule runs 4 pixels above the cell's bottom, under the header text.
    p.drawLine(0, h - 4, w, h - 4);
    if (column == 0 && look.showWeekNum && look.showWeekNumLine)
        p.drawLine(w - 1, 0, w - 1, h);
}

// Draws nothing when week numbers are hidden or the row has no number. The right-edge line
// separates the numbers from the first day column.
void drawWeekNumCell(QPainter &p, const CalendarLook &look, const ChnCalendarPickerModel &model,
                     int row, QSize size)
{
    const QString &text = model.weekNum(row);
    if (!look.showWeekNum || text.isEmpty())
        return;
    const int w = size.width(), h = size.height();
    p.setFont(look.fontSmall);
    p.setPen(look.colorWeekNum);
    drawCellText(p, QRect(0, 0, w, h), Qt::AlignCenter, text, Ink::Digits);
    if (look.showWeekNumLine) {
        p.setPen(look.colorTitleWeekLine);
        p.drawLine(w - 1, 0, w - 1, h);
    }
}

// The badges' face, made once for each size: a badge is drawn on many cells of a month.
const QFont &badgeFont(int pixelSize)
{
    // Fonts are cached by pixel size and kept for the rest of the run.
    static QHash<int, QFont> fonts;
    auto it = fonts.find(pixelSize);
    if (it == fonts.end()) {
        QFont font(QStringLiteral("微软雅黑"));
        font.setPixelSize(pixelSize);
        font.setBold(true);
        it = fonts.insert(pixelSize, font);
    }
    return *it;
}

// The marks over a day cell's texts: today's frame, the memo's corner, the 休/班 badge.
void drawDayMarks(QPainter &p, const CalendarLook &look, const TDayCell &cell, QSize size,
                  bool today)
{
    // Marks are drawn in order (today's frame, memo dot, heart, calendar leaf, rest badge), so a
    // later mark covers an earlier one where they overlap.
    const int w = size.width(), h = size.height();
    if (today) {
        p.setPen(QPen(look.colorToday, 1));
        p.setBrush(Qt::NoBrush);
        // Two nested one-pixel frames, which take the cell's two outer pixels.
        p.drawRect(0, 0, w - 1, h - 1);
        p.drawRect(1, 1, w - 3, h - 3);
    }
    if (cell.HasMemo) {
        // A dot just before the day number, where no other cell's mark can be mistaken for it.
        const QFontMetricsF fm(look.fontDate, p.device());
        const QRectF digits = inkBox(look.fontDate, p.device(), Ink::Digits);
        // The same centring that drawDayCell uses for the day number in its rectangle from x = 2
        // to w - 2, so the dot sits 2 pixels plus its radius left of the digits.
        const double textLeft = 2 + (w - 4 - fm.horizontalAdvance(cell.DayText)) / 2;
        const double radius = std::max(2.0, h / 12.0);
        const double pad = h / 2 >= digits.height() + 3 ? 1 : 0;
        // The dot sits at the middle height of the digits' ink, which is bottom-aligned in the top
        // half. With h = 27 and ink 9 high: pad is 1 and y = 13 - 1 - 4.5 = 7.5, with radius 27 /
        // 12 = 2.25. The x is kept at least one radius from the left edge.
        const QPointF centre(std::max(radius, textLeft - 2 - radius),
                             h / 2 - pad - digits.height() / 2);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(look.colorMemoMark);
        p.drawEllipse(centre, radius, radius);
        p.restore();
    }
    if (!cell.YearlyDays.isEmpty()) {
        // A heart before the lunar text, the memo dot's counterpart in the lower half.
        const QRectF r = yearlyMarkRect(look, cell.CnText, size, p.device());
        if (!r.isEmpty()) {
            QPainterPath heart;
            const double x = r.left(), y = r.top(), s = r.width(), t = r.height();
            heart.moveTo(x + s / 2, y + t);
            heart.cubicTo(x - s * 0.1, y + t * 0.55, x, y - t * 0.05, x + s / 2, y + t * 0.3);
            heart.cubicTo(x + s, y - t * 0.05, x + s * 1.1, y + t * 0.55, x + s / 2, y + t);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(look.colorYearlyMark);
            p.drawPath(heart);
            p.restore();
        }
    }
    if (!cell.OtherEvents.isEmpty()) {
        // A calendar leaf after the lunar text: a white page under a coloured heading, so it
        // reads apart from the memo's dot and the heart.
        const QRectF at = otherEventMarkRect(look, cell.CnText, size, p.device());
        if (!at.isEmpty()) {
            // On whole pixels, so its thin lines stay sharp.
            const QRectF r(std::round(at.left()), std::round(at.top()), std::round(at.width()),
                           std::round(at.height()));
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            const double line = std::max(1.0, r.width() / 8);
            const QRectF page = r.adjusted(line / 2, line / 2, -line / 2, -line / 2);
            const double radius = r.width() / 6;
            p.setPen(QPen(look.colorOtherEventMark, line));
            p.setBrush(Qt::white);
            p.drawRoundedRect(page, radius, radius);
            p.setPen(Qt::NoPen);
            p.setBrush(look.colorOtherEventMark);
            p.drawRect(QRectF(page.left(), page.top(), page.width(), page.height() * 0.4));
            p.restore();
        }
    }
    // The badge is the last mark, so returning when the cell is too small for it skips nothing
    // else.
    if (cell.Rest != calendar::RestKind::None) {
        const QRect badge = restBadgeRect(size);
        if (badge.isEmpty())
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(cell.Rest == calendar::RestKind::Rest ? look.colorRestBadge
                                                         : look.colorWorkBadge);
        p.drawRect(badge);
        // The text is 2 pixels smaller than the badge, with 6 pixels as the floor.
        p.setFont(badgeFont(std::max(6, badge.height() - 2)));
        p.setPen(Qt::white);
        const QString text = QString::fromUtf8(calendar::RestKindText(cell.Rest).data());
        drawCellText(p, badge, Qt::AlignCenter, text, Ink::Han);
    }
}

// The selection gradient is painted before the check for a date, so a selected cell without a day
// still shows it. With hideSelection set, the selection only shows while the grid has focus.
void drawDayCell(QPainter &p, const CalendarLook &look, const ChnCalendarPickerModel &model, int i,
                 const CellToDraw &at, const DateCellHooks &hooks)
{
    const int w = at.size.width(), h = at.size.height();
    const QRect whole(0, 0, w, h);
    const bool showSelection = at.selected && (!look.hideSelection || at.focused);
    if (showSelection)
        gradientFill(p, whole, look.colorSelectedStart, look.colorSelectedEnd);
    const TDayCell &cell = model.cell(i);
    if (!cell.HasDate)
        return;

    // Today keeps a look of its own while another day shows the selection.
    const bool today = i == model.todayCell() && !showSelection;
    if (today)
        p.fillRect(whole, look.colorTodayFill);

    // Cells below kConstellation are day cells. A hook may change Text or clear defaultDraw to
    // draw the part itself; the day passed is DayText.toInt(), which is 0 for a text that is not a
    // number.
    if (i < ChnCalendarPickerModel::kConstellation) {
        TDrawDateCellArgs number{cell.DayText.toInt(), &p, whole, at.selected, cell.DayText, true};
        p.setFont(look.fontDate);
        p.setPen(showSelection ? look.colorSelectedText : cell.DateColor);
        if (hooks.beforeDate)
            hooks.beforeDate(number);
        if (number.defaultDraw)
            drawCellText(p, QRect(2, 0, w - 4, h / 2), Qt::AlignHCenter | Qt::AlignBottom,
                         number.Text, Ink::Digits);

        TDrawDateCellArgs lunar{cell.DayText.toInt(), &p, whole, at.selected, cell.CnText, true};
        p.setFont(look.fontCnDate);
        p.setPen(showSelection ? look.colorSelectedText : cell.CnColor);
        if (hooks.beforeCnDate)
            hooks.beforeCnDate(lunar);
        if (lunar.defaultDraw) {
            drawCellText(p, QRect(2, h / 2, w - 4, h - h / 2), Qt::AlignHCenter | Qt::AlignTop,
                         lunar.Text, Ink::Han);
            // The selection frame is drawn only with the default lunar text, so a hook that takes
            // over that text also leaves out the frame.
            if (showSelection) {
                p.setPen(look.colorSelectedFrame);
                p.setBrush(Qt::NoBrush);
                p.drawRect(0, 0, w - 1, h - 1);
            }
        }
        drawDayMarks(p, look, cell, at.size, today);
        if (at.focused) {
            // The keyboard's place: a dotted frame inside the selection, seen at every scale.
            QPen pen(QColor(QRgb(kFocusFrameRgb)), 1, Qt::DotLine);
            pen.setCosmetic(false);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The half-pixel offsets centre the one-pixel pen on pixel rows and columns. A
            // non-cosmetic pen scales with the painter's transform.
            p.drawRect(QRectF(2.5, 2.5, w - 5, h - 5));
        }
        return;
    }

    // Information cells 40..42 draw their single text; 38 and 39 have none.
    if (cell.DayText.isEmpty())
        return;
    // The year's stem-branch name and its animal read as one phrase across their border.
    Qt::Alignment align = Qt::AlignHCenter;
    QColor color = look.colorTitleAnimalsYear;
    if (i == ChnCalendarPickerModel::kConstellation)
        color = look.colorTitleConstellation;
    else if (i == ChnCalendarPickerModel::kYearGanZhi)
        align = Qt::AlignRight;
    else
        align = Qt::AlignLeft;
    p.setFont(look.fontSmall);
    p.setPen(color);
    // Cell 40 is centred in its own colour, and 41 and 42 are pushed against their shared border.
    drawCellText(p, QRect(0, kInfoTextTop, w, h - kInfoTextTop), align | Qt::AlignTop, cell.DayText,
                 Ink::Han);
}

} // namespace

// Example for a cell 27 pixels high: 27 * 9 / 20 = 12, within 11..16 and under 13, so the badge is
// 12 pixels square at (w - 13, 1) and the cell must be at least 36 wide. At a height of 11, 11 / 2
// = 5 is under 6, so there is no badge.
QRect restBadgeRect(QSize cell)
{
    // Legible where the cell allows: 12 pixels in the main window's 27-pixel rows, up to 16 in
    // a larger control, never over half the cell's height.
    const int side = std::min(std::clamp(cell.height() * 9 / 20, 11, 16), cell.height() / 2);
    if (side < 6 || cell.width() < 3 * side)
        return {};
    return QRect(cell.width() - side - 1, 1, side, side);
}

// Repeats drawDayCell's lunar text placement: elided to w - 4, centred from x = 2, top-aligned in
// the lower half with the same pad. The heart goes just left of the text.
QRectF yearlyMarkRect(const CalendarLook &look, const QString &cnText, QSize cell,
                      QPaintDevice *device)
{
    const int w = cell.width(), h = cell.height();
    // Today's frame takes the two outer pixels; one more keeps the heart apart from it.
    constexpr double kInset = 3;
    const QFontMetricsF fm(look.fontCnDate, device);
    const double shown = fm.horizontalAdvance(fm.elidedText(cnText, Qt::ElideRight, w - 4));
    const double textLeft = 2 + (w - 4 - shown) / 2;
    const QRectF ink = inkBox(look.fontCnDate, device, Ink::Han);
    const double pad = h - h / 2 >= ink.height() + 3 ? 1 : 0;
    // Seven tenths of the text's ink (8 pixels in the main window's rows), narrowed where
    // the text leaves less room before it.
    const double room = textLeft - 1 - kInset;
    // Example: with w = 40 and the text 24 wide, textLeft = 2 + 6 = 8 and room = 8 - 1 - 3 = 4, so
    // the side is 4. A text 26 wide gives room 3, and the rectangle is empty.
    const double side = std::min(std::clamp(ink.height() * 0.7, 5.0, 10.0), room);
    if (side < 4)
        return {};
    // The centre follows the ink's middle but is held high enough that the heart ends kInset above
    // the cell's bottom.
    const double centreY = std::min(h / 2 + pad + ink.height() / 2, h - kInset - side / 2);
    return QRectF(textLeft - 1 - side, centreY - side / 2, side, side);
}

QRectF otherEventMarkRect(const CalendarLook &look, const QString &cnText, QSize cell,
                          QPaintDevice *device)
{
    // The heart's place mirrored across the cell's middle: the lunar text is centred.
    const QRectF heart = yearlyMarkRect(look, cnText, cell, device);
    if (heart.isEmpty())
        return {};
    // Example: a heart spanning x = 3..7 in a cell 40 wide gives a leaf from 33 to 37.
    const double mirroredLeft = cell.width() - heart.right();
    return QRectF(mirroredLeft, heart.top(), heart.width(), heart.height());
}

// Draws in the cell's own coordinates, from (0, 0) to the cell's size, so the caller places the
// painter at the cell. Row 0 is the header and column 0 the week numbers; columns 1..7 of rows
// 1..6 map to model cells 1..42 through cellIndex.
void drawGridCell(QPainter &p, const CalendarLook &look, const ChnCalendarPickerModel &model,
                  const QFont &controlFont, const CellToDraw &cell, const DateCellHooks &hooks)
{
    if (cell.row == 0)
        drawHeaderCell(p, look, controlFont, cell.column, cell.size, model.mondayFirst());
    else if (cell.column == 0)
        drawWeekNumCell(p, look, model, cell.row, cell.size);
    else if (cell.column <= 7)
        drawDayCell(p, look, model, ChnCalendarPickerModel::cellIndex(cell.column, cell.row), cell,
                    hooks);
    // Column 8 only fills the width: the background shows.
}

} // namespace tevuna
