#include "base/ICalendar.h"

#include <QStringDecoder>
#include <QStringList>

namespace tevuna::ical {

namespace {

// The file with the folding undone: a line break followed by a blank or a tab continues the
// line before it. Done on the bytes, since a fold may split a UTF-8 sequence.
QByteArray unfolded(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            qsizetype next = i + 1;
            if (c == '\r' && next < n && bytes[next] == '\n')
                ++next;
            if (next < n && (bytes[next] == ' ' || bytes[next] == '\t')) {
                i = next; // the break and the one blank after it vanish
                continue;
            }
            out += '\n';
            i = next - 1;
            continue;
        }
        out += c;
    }
    return out;
}

struct ContentLine {
    QString name; // upper case
    QString value;
};

// NAME;PARAM=...;PARAM="a:b":VALUE. The value starts at the first colon outside quotes.
bool splitContentLine(const QString &line, ContentLine &out)
{
    bool quoted = false;
    qsizetype nameEnd = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char(';') || c == QLatin1Char(':'))) {
            if (nameEnd < 0)
                nameEnd = i;
            if (c == QLatin1Char(':')) {
                out.name = line.left(nameEnd).trimmed().toUpper();
                out.value = line.mid(i + 1);
                return true;
            }
        }
    }
    return false;
}

// "20260101", "20260101T090000", "20260101T090000Z": the date part.
QDate dateValue(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() < 8)
        return {};
    for (int i = 0; i < 8; ++i) {
        if (!v[i].isDigit())
            return {};
    }
    return QDate(v.left(4).toInt(), v.mid(4, 2).toInt(), v.mid(6, 2).toInt());
}

// Whole days of a DURATION such as "P1D", "P2W", "PT24H", "P1DT12H"; -1 when unreadable.
int durationDays(const QString &value)
{
    QString v = value.trimmed().toUpper();
    if (v.startsWith(QLatin1Char('+')))
        v.remove(0, 1);
    if (!v.startsWith(QLatin1Char('P')))
        return -1;
    long long days = 0;
    long long hours = 0;
    long long number = 0;
    bool inTime = false;
    bool digits = false;
    for (qsizetype i = 1; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c.isDigit()) {
            number = std::min<long long>(number * 10 + c.digitValue(), 1000000);
            digits = true;
            continue;
        }
        if (c == QLatin1Char('T')) {
            inTime = true;
            continue;
        }
        if (!digits)
            return -1;
        if (c == QLatin1Char('W'))
            days += number * 7;
        else if (c == QLatin1Char('D'))
            days += number;
        else if (c == QLatin1Char('H') && inTime)
            hours += number;
        else if (!(inTime && (c == QLatin1Char('M') || c == QLatin1Char('S'))))
            return -1;
        number = 0;
        digits = false;
    }
    return static_cast<int>(std::min<long long>(days + hours / 24, 1000000));
}

} // namespace

QString unescapeText(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == QLatin1Char('n') || next == QLatin1Char('N'))
            out += QLatin1Char('\n');
        else
            out += next; // \, \; \\ and anything else stand for themselves
    }
    return out;
}

QString escapeText(QStringView value)
{
    QString out;
    out.reserve(value.size() + value.size() / 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(',')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\r')) {
            // CR LF is one line break.
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\n') || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator) {
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray contentLine(const QByteArray &name, const QString &value)
{
    constexpr qsizetype kMaxOctets = 75;
    const QByteArray line = name + ':' + value.toUtf8();
    QByteArray out;
    out.reserve(line.size() + line.size() / 24 + 2);
    qsizetype start = 0;
    qsizetype room = kMaxOctets;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        // Back up to the first byte of a UTF-8 sequence: continuation bytes are 10xxxxxx.
        while (end > start && (uchar(line[end]) & 0xC0) == 0x80)
            --end;
        out += line.mid(start, end - start);
        out += "\r\n ";
        start = end;
        room = kMaxOctets - 1; // the blank that marks the fold counts
    }
    out += line.mid(start);
    out += "\r\n";
    return out;
}

Calendar parse(const QByteArray &bytes)
{
    Calendar calendar;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(unfolded(bytes));
    const QStringList lines = text.split(QLatin1Char('\n'));

    // Components nest (VALARM inside VEVENT); only an event's own properties count.
    QStringList open;
    Event event;
    QString durationText;
    bool hasEnd = false;
    bool sawCalendar = false;
    for (const QString &line : lines) {
        ContentLine cl;
        if (!splitContentLine(line, cl))
            continue;
        if (cl.name == QLatin1String("BEGIN")) {
            const QString component = cl.value.trimmed().toUpper();
            if (component == QLatin1String("VCALENDAR"))
                sawCalendar = true;
            if (component == QLatin1String("VEVENT") && !open.contains(component)) {
                event = Event{};
                durationText.clear();
                hasEnd = false;
            }
            // Nothing real nests deeper than a few levels; a hostile file must not grow this.
            if (open.size() < 64)
                open.append(component);
            continue;
        }
        if (cl.name == QLatin1String("END")) {
            const QString component = cl.value.trimmed().toUpper();
            const qsizetype at = open.lastIndexOf(component);
            if (at < 0)
                continue;
            open.erase(open.begin() + at, open.end());
            if (component != QLatin1String("VEVENT"))
                continue;
            if (!event.start.isValid()) {
                ++calendar.skipped;
                continue;
            }
            if (!hasEnd || !event.end.isValid() || event.end <= event.start) {
                const int days = durationText.isEmpty() ? 1 : durationDays(durationText);
                event.end = event.start.addDays(std::max(1, days));
            }
            if (static_cast<int>(calendar.events.size()) < kMaxEvents)
                calendar.events.push_back(event);
            continue;
        }
        if (open.isEmpty() || open.last() != QLatin1String("VEVENT"))
            continue;
        if (cl.name == QLatin1String("DTSTART")) {
            event.start = dateValue(cl.value);
        } else if (cl.name == QLatin1String("DTEND")) {
            event.end = dateValue(cl.value);
            hasEnd = true;
        } else if (cl.name == QLatin1String("DURATION")) {
            durationText = cl.value;
        } else if (cl.name == QLatin1String("SUMMARY")) {
            event.summary = unescapeText(cl.value);
        } else if (cl.name == QLatin1String("DESCRIPTION")) {
            event.description = unescapeText(cl.value);
        } else if (cl.name == QLatin1String("UID")) {
            event.uid = unescapeText(cl.value);
        } else if (cl.name == QLatin1String("X-APPLE-SPECIAL-DAY")) {
            event.specialDay = cl.value.trimmed().toUpper();
        }
    }
    calendar.ok = sawCalendar;
    return calendar;
}

} // namespace tevuna::ical
