// Turns the <text> elements of one of our SVG pictures into <path> outlines of their glyphs.
// The program's pictures carry no text of their own: drawing text would load a font face
// before the first frame, and the picture would depend on the fonts of the user's machine.
//
//   tevuna-outline-text SOURCE.svg OUTPUT.svg
//
// Only the attributes our pictures use are understood: x, y, text-anchor (start, middle,
// end), font-family (a comma list), font-size (pixels), font-weight (bold) and fill.
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

QString attribute(const QString &attributes, const QString &name, const QString &fallback = {})
{
    const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(name));
    const QRegularExpressionMatch m = re.match(attributes);
    return m.hasMatch() ? m.captured(1) : fallback;
}

QString number(qreal value)
{
    QString text = QString::number(value, 'f', 2);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0'))))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// The path data of a painter path: absolute moves, lines and cubic curves.
QString pathData(const QPainterPath &path)
{
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString point = number(e.x) + QLatin1Char(' ') + number(e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            parts << QLatin1Char('M') + point;
            break;
        case QPainterPath::LineToElement:
            parts << QLatin1Char('L') + point;
            break;
        case QPainterPath::CurveToElement:
            parts << QLatin1Char('C') + point;
            break;
        case QPainterPath::CurveToDataElement:
            parts << point;
            break;
        }
    }
    return parts.join(QLatin1Char(' ')) + QLatin1Char('Z');
}

QString outline(const QString &attributes, const QString &text)
{
    QFont font;
    QStringList families;
    for (const QString &family :
         attribute(attributes, QStringLiteral("font-family")).split(QLatin1Char(',')))
        families << family.trimmed();
    font.setFamilies(families);
    font.setPixelSize(qRound(attribute(attributes, QStringLiteral("font-size"), "16").toDouble()));
    font.setBold(attribute(attributes, QStringLiteral("font-weight")) == QLatin1String("bold"));
    // Outlines as the glyphs are designed, not bent to a pixel grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);

    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    const QString anchor = attribute(attributes, QStringLiteral("text-anchor"), "start");
    qreal x = attribute(attributes, QStringLiteral("x"), "0").toDouble();
    if (anchor == QLatin1String("middle"))
        x -= advance / 2;
    else if (anchor == QLatin1String("end"))
        x -= advance;
    const qreal y = attribute(attributes, QStringLiteral("y"), "0").toDouble();
    QPainterPath path;
    path.addText(QPointF(x, y), font, text);
    return QStringLiteral("<!-- %1 -->\n  <path fill=\"%2\" d=\"%3\"/>")
        .arg(text, attribute(attributes, QStringLiteral("fill"), "#000000"), pathData(path));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: tevuna-outline-text SOURCE.svg OUTPUT.svg\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QString svg = QString::fromUtf8(in.readAll());
    const QRegularExpression textElement(QStringLiteral("<text\\b([^>]*)>([^<]*)</text>"));
    QString result;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : textElement.globalMatch(svg)) {
        result += svg.mid(from, m.capturedStart() - from);
        result += outline(m.captured(1), m.captured(2));
        from = m.capturedEnd();
    }
    result += svg.mid(from);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(result.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
