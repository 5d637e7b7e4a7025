#include "wallpaper/uDeskBGSet.h"

#include "base/WeekLayout.h"
#include "wallpaper/Picture.h"
#include "wallpaper/uGlobal.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tevuna {

namespace {

constexpr QSize kCardSize(230, 420);
const QColor kCardBorder(255, 255, 218);
constexpr int kHeaderX[7] = {10, 40, 70, 100, 130, 160, 190};
constexpr int kDayX[7] = {13, 43, 73, 103, 133, 163, 193};
// The memo's rectangle: left 10, top 180, right 220, bottom 410.
constexpr QRect kMemoRect(10, 180, 210, 230);
constexpr int kMemoFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// The yearly days above the memo: their text right of a heart, a little apart from the memo.
constexpr int kYearlyIndent = 13;
constexpr int kYearlyGap = 3;
const QColor kYearlyColor(0xB0, 0x1E, 0x6E);
// Another calendar's events, each behind a small calendar leaf, in the month grid's blue.
const QColor kEventColor(0x1E, 0x6F, 0xD9);
// The almanac's 宜 and 忌, in the window panel's colours; each line wraps to two at most.
const QColor kYiColor(0x2E, 0x8B, 0x57);
const QColor kJiColor(0xC0, 0x39, 0x2B);
constexpr qsizetype kAlmanacLines = 2;

const char *const kMonthNames[12] = {"January  ",   "February  ", "March  ",    "April  ",
                                     "May  ",       "June  ",     "July  ",     "August  ",
                                     "September  ", "October  ",  "November  ", "December  "};

QFont cardFont()
{
    // 10 points at 96 dpi; Chinese comes from a Simplified Chinese face, not a Japanese one.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Text whose top-left corner is at (x, y).
void drawAt(QPainter &p, int x, int y, const QString &text)
{
    p.drawText(QRect(x, y, kCardSize.width(), 20), Qt::AlignLeft | Qt::AlignTop, text);
}

// The memo's lines as they wrap in the rectangle's width (Chinese between any two characters,
// Latin at spaces), a paragraph per line break, each with the number of its paragraph; line
// breaks at the end add no line (Enter after the last line is how people finish a memo, and a
// note counting them would promise lines that are not there).
struct WrappedLine {
    QString text;
    qsizetype paragraph;
};
std::vector<WrappedLine> wrappedLines(const QString &text, const QFont &font, int width,
                                      qsizetype *paragraphCount)
{
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    while (!paragraphs.isEmpty() && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    *paragraphCount = paragraphs.size();
    std::vector<WrappedLine> lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const QString &paragraph = paragraphs[i];
        if (paragraph.isEmpty()) {
            lines.push_back({QString(), i});
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back({paragraph.mid(line.textStart(), line.textLength()), i});
        }
        layout.endLayout();
    }
    return lines;
}

// Words separated by spaces, as many to a line as fit in the width: an activity of the
// almanac ("嫁娶") is never cut in two, as Chinese text wrapped anywhere would be.
QStringList linesBetweenWords(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// The memo's lines in a rectangle of that width and of room for that many lines.
QStringList memoLinesIn(const QString &text, const QFont &font, int width, int room)
{
    qsizetype paragraphs = 0;
    const std::vector<WrappedLine> wrapped = wrappedLines(text, font, width, &paragraphs);
    const auto fits = static_cast<std::size_t>(std::max(0, room));
    QStringList lines;
    if (wrapped.size() <= fits) {
        for (const WrappedLine &line : wrapped)
            lines << line.text;
        return lines;
    }
    if (fits == 0)
        return lines;
    // The last line tells how many of the lines the user typed are not shown; one cut by the
    // card's bottom counts among them, as its end is not to be seen.
    const std::size_t shown = fits - 1;
    for (std::size_t i = 0; i < shown; ++i)
        lines << wrapped[i].text;
    lines << QStringLiteral("……（还有 %1 行）").arg(paragraphs - wrapped[shown].paragraph);
    return lines;
}

// The memo in its rectangle; a memo that runs past the bottom gives its last line to a note
// of how many lines are not shown, so the card never stops without a sign.
void drawMemoText(QPainter &p, const QRect &rect, const QString &text)
{
    const QFontMetrics metrics = p.fontMetrics();
    const int lineHeight = metrics.height();
    const QStringList lines =
        memoLinesIn(text, p.font(), rect.width(), (rect.height() + 1) / lineHeight);
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QPoint(rect.left(), rect.top() + int(i) * lineHeight + metrics.ascent()),
                   lines[i]);
}

} // namespace

QStringList cardMemoLines(const QString &memo, int height)
{
    // Measured as on the card, whose picture is drawn in logical pixels.
    const QImage card(1, 1, QImage::Format_RGB888);
    const QFontMetrics metrics(cardFont(), &card);
    return memoLinesIn(memo, cardFont(), kMemoRect.width(), (height + 1) / metrics.height());
}

QImage drawContentImage(const QStringList &memoLines, const QDate &date,
                        const QStringList &yearlyDays, qreal dpr, const QStringList &otherEvents,
                        bool mondayFirst, const QStringList &almanacLines)
{
    // Drawn in logical pixels on a card of the monitor's real pixels: the same card, as sharp
    // as the screen allows.
    dpr = std::clamp(dpr, 0.5, 8.0);
    QImage card(QSize(int(std::lround(kCardSize.width() * dpr)),
                      int(std::lround(kCardSize.height() * dpr))),
                QImage::Format_RGB888);
    card.setDevicePixelRatio(dpr);
    card.fill(Qt::white);
    QPainter p(&card);
    p.setPen(kCardBorder);
    p.drawRect(0, 0, kCardSize.width() - 1, kCardSize.height() - 1);
    p.setFont(cardFont());
    p.setPen(Qt::black);

    drawAt(p, 10, 10,
           QString::fromLatin1(kMonthNames[date.month() - 1]) +
               QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')));
    static const char16_t sundayFirst[] = u"日一二三四五六";
    static const char16_t mondayFirstHeader[] = u"一二三四五六日";
    const char16_t *header = mondayFirst ? mondayFirstHeader : sundayFirst;
    for (int c = 0; c < 7; ++c)
        drawAt(p, kHeaderX[c], 30, QString(QChar(header[c])));

    // The column of the 1st, 0 being the week's first day.
    const int weekday = date.addDays(1 - date.day()).dayOfWeek(); // 1 = Monday .. 7 = Sunday
    int column = mondayFirst ? weekday - 1 : weekday % 7;
    int row = 0;
    for (int d = 1; d <= date.daysInMonth(); ++d) {
        drawAt(p, kDayX[column], 50 + 20 * row, QString::number(d));
        if (column == 6) {
            column = 0;
            ++row;
        } else {
            ++column;
        }
    }

    QString text;
    for (const QString &line : memoLines)
        text += line + QLatin1Char('\n');
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    p.setClipRect(kMemoRect);
    QRect memo = kMemoRect;
    if (!almanacLines.isEmpty()) {
        p.save();
        const int lineHeight = p.fontMetrics().height();
        for (const QString &line : almanacLines) {
            const QStringList wrapped = linesBetweenWords(line, p.fontMetrics(), memo.width());
            p.setPen(line.startsWith(QStringLiteral("忌")) ? kJiColor : kYiColor);
            for (qsizetype i = 0; i < wrapped.size() && i < kAlmanacLines; ++i) {
                QString shown = wrapped[i];
                if (i + 1 == kAlmanacLines && wrapped.size() > kAlmanacLines) {
                    // Whole activities, then the sign that more follow.
                    const QString more = QStringLiteral("……");
                    while (shown.contains(QLatin1Char(' ')) &&
                           p.fontMetrics().horizontalAdvance(shown + more) > memo.width())
                        shown.truncate(shown.lastIndexOf(QLatin1Char(' ')));
                    shown += more;
                }
                p.drawText(QPoint(memo.left(), memo.top() + p.fontMetrics().ascent()), shown);
                memo.setTop(memo.top() + lineHeight);
            }
        }
        memo.setTop(memo.top() + kYearlyGap);
        p.restore();
    }
    if (!yearlyDays.isEmpty()) {
        // Each yearly day behind a heart, in a colour of its own, then the memo below them.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const int lineHeight = p.fontMetrics().height();
        for (const QString &day : yearlyDays) {
            if (memo.top() >= kMemoRect.bottom())
                break;
            const QRect textRect = memo.adjusted(kYearlyIndent, 0, 0, 0);
            const QRect used = p.boundingRect(textRect, kMemoFlags, day);
            const double s = 8, x = memo.left() + 1, y = memo.top() + (lineHeight - s) / 2;
            QPainterPath heart;
            heart.moveTo(x + s / 2, y + s);
            heart.cubicTo(x - s * 0.1, y + s * 0.55, x, y - s * 0.05, x + s / 2, y + s * 0.3);
            heart.cubicTo(x + s, y - s * 0.05, x + s * 1.1, y + s * 0.55, x + s / 2, y + s);
            p.setPen(Qt::NoPen);
            p.setBrush(kYearlyColor);
            p.drawPath(heart);
            p.setPen(kYearlyColor);
            p.drawText(textRect, kMemoFlags, day);
            memo.setTop(memo.top() + used.height() + kYearlyGap);
        }
        p.restore();
    }
    if (!otherEvents.isEmpty()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const int lineHeight = p.fontMetrics().height();
        for (const QString &event : otherEvents) {
            if (memo.top() >= kMemoRect.bottom())
                break;
            const QRect textRect = memo.adjusted(kYearlyIndent, 0, 0, 0);
            const QRect used = p.boundingRect(textRect, kMemoFlags, event);
            const QRectF leaf(memo.left() + 1.5, memo.top() + (lineHeight - 8) / 2.0 + 0.5, 8, 8);
            p.setPen(QPen(kEventColor, 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(leaf, 1.5, 1.5);
            p.setPen(Qt::NoPen);
            p.setBrush(kEventColor);
            p.drawRect(QRectF(leaf.left(), leaf.top(), leaf.width(), 3));
            p.setPen(kEventColor);
            p.drawText(textRect, kMemoFlags, event);
            memo.setTop(memo.top() + used.height() + kYearlyGap);
        }
        p.restore();
    }
    drawMemoText(p, memo, text);
    p.end();
    // Whoever blends it works in real pixels.
    card.setDevicePixelRatio(1);
    return card;
}

TDeskBGSetFrm::TDeskBGSetFrm() : contentPath(picturePath(QStringLiteral("Content.bmp"))) {}

void TDeskBGSetFrm::RenderContentImage()
{
    writeBmp(drawContentImage(memoLines, contentDate.date(), yearlyDays, contentRatio, otherEvents,
                              readWeekLayout().mondayFirst, almanacLines),
             contentPath);
}

bool TDeskBGSetFrm::LoadBackground(const QString &path, QString *message,
                                   const PictureSizeFor &sizeFor)
{
    const QImage image = readPicture(path, sizeFor);
    if (image.isNull()) {
        *message = QStringLiteral("加载失败！壁纸图片“%1”无法读取，下次换用列表中的下一张。")
                       .arg(QFileInfo(path).fileName());
        return false;
    }
    imgPicBG = image;
    return true;
}

bool TDeskBGSetFrm::LoadContent(const QString &path, QString *message)
{
    const QImage image = readPicture(path);
    if (image.isNull()) {
        *message = QStringLiteral("加载失败！");
        return false;
    }
    imgPicMix = image;
    return true;
}

} // namespace tevuna
