/*
 * Shows a day's almanac as a white panel: a title, a link that asks the owner to switch modes, and
 * up to six text lines, the first two behind coloured 宜 and 忌 badges. The constructor builds the
 * widgets and gives each line its most lines for the mode. setDay fills in each line's whole text,
 * and fitTexts then lays everything out from the top, wrapping and cutting each text with
 * fitToLines to the width left. Every resize or font change calls fitTexts again, and texts()
 * gives the panel's content as plain strings.
 */
#include "window/AlmanacPanel.h"

#include "base/Accessible.h"
#include "base/AlmanacText.h"

#include <QEvent>
#include <QLabel>
#include <QTextLayout>

namespace tevuna {

namespace {

// All layout is in these pixels: a line of 12-pixel text gets 17 pixels of height, and each badge
// takes an 18-pixel column left of its text.
constexpr int kTextPixels = 12;
constexpr int kLineHeight = 17;
constexpr int kBadgeWidth = 18;
constexpr int kMargin = 8;
const QColor kTextColor(0x33, 0x44, 0x5C); // the welcome text's
const QColor kTitleColor(0x2F, 0x5A, 0x92);
const QColor kYiColor(0x2E, 0x8B, 0x57);
const QColor kJiColor(0xC0, 0x39, 0x2B);

// Keeps the base font's family and other settings but fixes the pixel size, so the layout
// constants hold whatever size the widget's font has.
QFont textFont(const QFont &base, bool bold = false)
{
    QFont font = base;
    font.setPixelSize(kTextPixels);
    font.setBold(bold);
    return font;
}

void colour(QLabel *label, const QColor &fore)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, fore);
    label->setPalette(palette);
}

} // namespace

// Greedy wrap on spaces: each word joins the current line while the line still fits, otherwise it
// starts the next line. It returns an empty string for a non-positive width or line count, or for
// empty text.
QString fitToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || maxLines <= 0 || text.isEmpty())
        return {};
    const QFontMetrics metrics(font);
    // Starting with one empty line means lines.last() always exists; an empty line takes its first
    // word whatever that word's width.
    QStringList lines{QString()};
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString longer = lines.last().isEmpty() ? words[i] : lines.last() + ' ' + words[i];
        if (lines.last().isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            lines.last() = longer;
            continue;
        }
        // Example: maxLines 1, the words "a b c", and only "a b" fits. At "c" the single line is
        // full, so "a b c" is elided to the width and returned.
        if (lines.size() == maxLines) {
            // More is left: the last line takes what it can of the rest and ends in "…".
            lines.last() = metrics.elidedText(longer + ' ' + words.mid(i + 1).join(' '),
                                              Qt::ElideRight, width);
            return lines.join(QLatin1Char('\n'));
        }
        lines << words[i];
    }
    // Only a single word wider than the line is cut.
    if (metrics.horizontalAdvance(lines.last()) > width)
        lines.last() = metrics.elidedText(lines.last(), Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

AlmanacPanel::AlmanacPanel(Mode mode, QWidget *parent) : QWidget(parent), m_mode(mode)
{
    const bool full = mode == Mode::Full;
    setObjectName(full ? QStringLiteral("almanacFull") : QStringLiteral("almanacBrief"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("almanacTitle"));
    colour(m_title, kTitleColor);
    m_title->setVisible(full);
    m_toggle = new QLabel(this);
    m_toggle->setObjectName(QStringLiteral("almanacToggle"));
    // The toggle is a link, not a button: activating it by mouse or as an accessible button only
    // emits toggled, and the owner acts on that.
    m_toggle->setText(QStringLiteral("<a href=\"toggle\" style=\"color:#2F5A92\">%1</a>")
                          .arg(full ? QStringLiteral("收起") : QStringLiteral("详细")));
    actAsButton(m_toggle, full ? QStringLiteral("收起黄历") : QStringLiteral("详细黄历"),
                [this] { emit toggled(); });
    m_toggle->setCursor(Qt::PointingHandCursor);
    connect(m_toggle, &QLabel::linkActivated, this, &AlmanacPanel::toggled);
    // Full mode gives 宜 and 忌 three lines each and shows m_pengzu and m_gods. A count of 0 keeps a
    // line hidden and out of texts().
    const int listLines = full ? 3 : 1;
    m_yi = addLine("almanacYi", QStringLiteral("宜"), kYiColor, listLines);
    m_ji = addLine("almanacJi", QStringLiteral("忌"), kJiColor, listLines);
    m_chongSha = addLine("almanacChongSha", {}, {}, 1);
    m_zhiShen = addLine("almanacZhiShen", {}, {}, 1);
    m_pengzu = addLine("almanacPengzu", {}, {}, full ? 2 : 0);
    m_gods = addLine("almanacGods", {}, {}, full ? 1 : 0);
    fitTexts();
}

AlmanacPanel::Line AlmanacPanel::addLine(const char *name, const QString &badge,
                                         const QColor &badgeColor, int maxLines)
{
    Line line;
    line.maxLines = maxLines;
    if (!badge.isEmpty()) {
        line.badge = new QLabel(badge, this);
        line.badge->setObjectName(QString::fromLatin1(name) + QStringLiteral("Badge"));
        line.badge->setAlignment(Qt::AlignCenter);
        line.badge->setAutoFillBackground(true);
        QPalette palette = line.badge->palette();
        palette.setColor(QPalette::Window, badgeColor);
        palette.setColor(QPalette::WindowText, Qt::white);
        line.badge->setPalette(palette);
    }
    line.label = new QLabel(this);
    line.label->setObjectName(QString::fromLatin1(name));
    line.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line.label->setTextFormat(Qt::PlainText);
    colour(line.label, kTextColor);
    return line;
}

void AlmanacPanel::setDay(const QDate &day)
{
    m_day = day;
    const almanac::Texts t = almanac::textsOf(day);
    const QString gz = almanac::ganZhiLine(day);
    m_title->setText(t.valid() ? QStringLiteral("黄历  %1").arg(gz)
                               : QStringLiteral("黄历  这一天没有黄历"));
    // The 宜 and 忌 lines carry their badges instead of their words.
    m_yi.full = t.valid() ? t.yi.mid(2) : QString();
    m_ji.full = t.valid() ? t.ji.mid(2) : QString();
    m_chongSha.full = t.chongSha;
    m_zhiShen.full = t.zhiShen;
    // Brief mode has no 值神 line, so the first part of that text joins the clash line. The emptied
    // m_zhiShen then takes no room in fitTexts.
    if (m_mode == Mode::Brief && t.valid())
        // One line: the clash, then the 值神 and whether the day is 黄道.
        m_chongSha.full =
            t.chongSha + QStringLiteral("  ") + t.zhiShen.section(QStringLiteral("  "), 0, 0);
    if (m_mode == Mode::Brief)
        m_zhiShen.full.clear();
    m_pengzu.full = t.pengzu;
    m_gods.full = t.gods;
    // Both of these lines have badges, made from non-empty captions in the constructor. On a day
    // without texts, the badges hide along with their empty lines.
    for (Line *line : {&m_yi, &m_ji})
        line->badge->setVisible(t.valid());
    fitTexts();
}

QList<QWidget *> AlmanacPanel::tabStops() const
{
    return {m_toggle};
}

QStringList AlmanacPanel::texts() const
{
    QStringList texts{m_title->text()};
    // The 宜 and 忌 pair goes in or stays out together, judged by 宜 alone.
    if (!m_yi.full.isEmpty())
        texts << QStringLiteral("宜：") + m_yi.full << QStringLiteral("忌：") + m_ji.full;
    for (const Line *line : {&m_chongSha, &m_zhiShen, &m_pengzu, &m_gods})
        if (!line->full.isEmpty() && line->maxLines > 0)
            texts << line->full;
    return texts;
}

void AlmanacPanel::fitTexts()
{
    const QFont plain = textFont(font());
    m_title->setFont(textFont(font(), true));
    const bool full = m_mode == Mode::Full;
    m_title->setGeometry(kMargin, 2, width() - 2 * kMargin, kLineHeight + 2);
    m_toggle->setFont(plain);
    m_toggle->adjustSize();
    // 收起 at the title's end; 详细 at the end of the brief panel's last line.
    const int toggleTop = full ? 3 : 2 * kLineHeight + 4;
    m_toggle->move(width() - kMargin - m_toggle->width(), toggleTop);
    // Full mode starts the lines below the title, at 4 + 17 + 2 = 23. Brief mode has no title and
    // starts at 2.
    int y = full ? 4 + kLineHeight + 2 : 2;
    for (Line *line : {&m_yi, &m_ji, &m_chongSha, &m_zhiShen, &m_pengzu, &m_gods}) {
        if (line->maxLines == 0) {
            line->label->hide();
            continue;
        }
        int left = kMargin;
        if (line->badge) {
            line->badge->setFont(plain);
            line->badge->setGeometry(kMargin, y + 1, kBadgeWidth - 2, kLineHeight - 2);
            left += kBadgeWidth + 2;
        }
        int width = this->width() - left - kMargin;
        // In brief mode, 宜 at 2 and 忌 at 20 put the clash line at 38, the toggle's top, so this
        // line leaves room for the toggle plus a 6-pixel gap.
        if (!full && line == &m_chongSha)
            width -= m_toggle->width() + 6;
        line->label->setFont(plain);
        const QString shown = fitToLines(line->full, plain, width, line->maxLines);
        line->label->setText(shown);
        // The tooltip gives the whole text where the panel had to cut it.
        const QString whole = (line == &m_yi   ? QStringLiteral("宜：")
                               : line == &m_ji ? QStringLiteral("忌：")
                                               : QString()) +
                              line->full;
        line->label->setToolTip(shown.contains(QStringLiteral("…")) ? whole : QString());
        line->label->setAccessibleName(whole);
        // The label is as tall as the lines fitToLines kept, counting an empty text as one line.
        const int lines = std::max<int>(1, int(shown.count(QLatin1Char('\n'))) + 1);
        line->label->setGeometry(left, y, width, lines * kLineHeight);
        line->label->setVisible(!line->full.isEmpty());
        // An empty line takes no height, so the lines below it close up.
        y += line->full.isEmpty() ? 0 : lines * kLineHeight + 1;
    }
    m_title->setAccessibleName(m_title->text());
    // Reports the height the shown lines need as the widget's minimum.
    setMinimumHeight(y + 2);
}

void AlmanacPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTexts();
}

void AlmanacPanel::changeEvent(QEvent *event)
{
    // Every font here is derived from font(), so a new font must redo the layout.
    if (event->type() == QEvent::FontChange)
        fitTexts();
    QWidget::changeEvent(event);
}

} // namespace tevuna
