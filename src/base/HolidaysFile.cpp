/*
 * Reads, parses and extends the user's holiday file, whose lines hold a date, 休 or 班, and a name;
 * it also turns iCalendar events into the same rest or work days. read goes through readRegular,
 * decodeLines and parse in that order. append first reads the whole file, then writes it back with
 * the new lines, keeping its encoding and byte-order mark. Bad lines become numbered problems
 * rather than failures, and problemsMessage words them for the user. Watch reads the file again
 * only when its existence, modification time or size changes.
 */
#include "base/HolidaysFile.h"

#include "base/AppError.h"
#include "base/AppFolder.h"
#include "base/FileAccess.h"
#include "base/Gbk.h"
#include "base/LineFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace tevuna::holidays {

namespace {

// problemsMessage quotes at most this many problem lines and only counts the rest.
constexpr int kNamedProblems = 5;
// Names longer than this are surely not a holiday's: the rest of the line is cut.
constexpr int kMaxNameLength = 40;

const QString kRest = QStringLiteral("休");
const QString kWork = QStringLiteral("班");

QStringList header()
{
    return {
        QStringLiteral("# 节假日安排：每行一天，写作 日期,休,名称 或 日期,班,名称"),
        QStringLiteral("# 休 是法定节假日（放假）的每一天，班 是调休上班的日子。"),
        QStringLiteral("# 例如：20270101,休,元旦    20270207,班,春节"),
        QStringLiteral("# 这里写的日子优先于程序自带的安排；同一天写了多行时，以后面的一行为准。"),
        QStringLiteral("# 以 # 开头的行是说明，不起作用。"),
    };
}

// "20270101" or "2027-01-01"; an invalid date otherwise.
QDate parseDate(const QString &text)
{
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression dashed(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    // The compact form needs exactly eight digits, while the dashed one allows a one- or two-digit
    // month and day; a date that matches but cannot exist, such as 20270230, gives an invalid
    // QDate.
    QRegularExpressionMatch m = compact.match(text);
    if (!m.hasMatch())
        m = dashed.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

qsizetype separatorAt(const QString &line, qsizetype from)
{
    for (qsizetype i = from; i < line.size(); ++i) {
        // U+FF0C is the full-width comma that Chinese input methods type.
        if (line[i] == QLatin1Char(',') || line[i] == QChar(0xFF0C))
            return i;
    }
    return -1;
}

QString problem(int lineNumber, const QString &line, const QString &reason)
{
    QString shown = line;
    // Lines over 60 characters are cut and given an ellipsis, so one long line cannot flood the
    // message.
    if (shown.size() > 60)
        shown = shown.left(60) + QStringLiteral("…");
    return QStringLiteral("第 %1 行“%2”：%3").arg(lineNumber).arg(shown, reason);
}

// A holiday period lasts days, not months: a longer event is surely something else.
constexpr int kMaxPeriodDays = 31;

calendar::RestKind kindOfText(const QString &text)
{
    // Work is tested first, so a text with both marks, such as "调休上班", counts as a work day; the
    // English words are matched in lower case.
    if (text.contains(QStringLiteral("班")))
        return calendar::RestKind::Work;
    if (text.contains(QStringLiteral("休")) || text.contains(QStringLiteral("假")))
        return calendar::RestKind::Rest;
    const QString lower = text.toLower();
    if (lower.contains(QStringLiteral("workday")) || lower.contains(QStringLiteral("(work)")))
        return calendar::RestKind::Work;
    if (lower.contains(QStringLiteral("(holiday)")) || lower.contains(QStringLiteral("day off")))
        return calendar::RestKind::Rest;
    return calendar::RestKind::None;
}

} // namespace

calendar::RestKind kindOf(const ical::Event &event)
{
    // The event's special-day property decides before any wording; failing that the summary does,
    // and the description only when the summary names no kind.
    if (event.specialDay == QLatin1String("WORK-HOLIDAY"))
        return calendar::RestKind::Rest;
    if (event.specialDay == QLatin1String("ALTERNATE-WORKDAY"))
        return calendar::RestKind::Work;
    const calendar::RestKind bySummary = kindOfText(event.summary);
    return bySummary != calendar::RestKind::None ? bySummary : kindOfText(event.description);
}

namespace {

// A name cut to the length the file keeps: never inside a character, and without a blank
// at the cut, which the file's reader would trim away.
QString boundedName(const QString &name)
{
    QString cut = name.left(kMaxNameLength);
    // left() may cut between the two halves of a surrogate pair; the lone high half is then
    // dropped.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut.trimmed();
}

} // namespace

QString holidayName(const QString &summary)
{
    static const QRegularExpression marks(
        QStringLiteral(
            "[(（\\[【]\\s*(休|班|休息|上班|假期|放假|Holiday|Work|Workday)\\s*[)）\\]】]"
            "|第\\s*\\d+\\s*天\\s*/\\s*共\\s*\\d+\\s*天"
            "|调休上班|调休|补班|上班|放假|假期|休息|休|班"),
        QRegularExpression::CaseInsensitiveOption);
    QString name = summary;
    // Every mark is removed wherever it stands, a lone 休 or 班 inside the name included: "春节 -
    // 调休上班" loses "调休上班", simplified() gives "春节 -", and the edge pattern strips " -", leaving
    // "春节".
    name.remove(marks);
    name = name.simplified();
    // What the removed words leave at the ends: "春节 -", "·国庆".
    static const QRegularExpression edges(
        QStringLiteral("^[\\s\\-–—·:：,，]+|[\\s\\-–—·:：,，]+$"));
    name.remove(edges);
    return boundedName(name);
}

Imported fromCalendar(const ical::Calendar &calendar)
{
    Imported out;
    for (const ical::Event &event : calendar.events) {
        const calendar::RestKind kind = kindOf(event);
        if (kind == calendar::RestKind::None) {
            ++out.unmarked;
            continue;
        }
        // The end date is exclusive: a start of 2027-02-06 and an end of 2027-02-13 give 7 days,
        // each stored with the same name. A span of zero, below zero or over 31 days counts in
        // tooLong.
        const qint64 length = event.start.daysTo(event.end);
        if (length < 1 || length > kMaxPeriodDays) {
            ++out.tooLong;
            continue;
        }
        // These counters count events, not days.
        ++(kind == calendar::RestKind::Rest ? out.restEvents : out.workEvents);
        const std::string name = holidayName(event.summary).toStdString();
        for (QDate d = event.start; d < event.end; d = d.addDays(1))
            out.days.push_back({calendar::RestDayKey(d.year(), d.month(), d.day()), kind, name});
    }
    return out;
}

QString filePath()
{
    return appfolder::path(QStringLiteral("Data/Holidays.ini"));
}

Parsed parse(const QStringList &lines)
{
    Parsed out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        QString line = lines[i].trimmed();
        // A byte-order mark can only stand at the start of the first line.
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        // The first two commas separate the fields, full-width ones too (typed in Chinese); the
        // name is the rest of the line as it stands.
        const qsizetype first = separatorAt(line, 0);
        const qsizetype second = first < 0 ? -1 : separatorAt(line, first + 1);
        if (first < 0) {
            // Problems quote the line as it was read, with nothing removed but the blanks at its
            // ends.
            out.problems.append(problem(number, lines[i].trimmed(),
                                        QStringLiteral("应写作“日期,休,名称”或“日期,班,名称”")));
            continue;
        }
        // With one comma the name is empty ("20270101,休"); with more than two, the name keeps the
        // later commas.
        const QStringList fields{line.left(first),
                                 second < 0 ? line.mid(first + 1)
                                            : line.mid(first + 1, second - first - 1),
                                 second < 0 ? QString() : line.mid(second + 1)};
        const QDate date = parseDate(fields[0].trimmed());
        if (!date.isValid()) {
            out.problems.append(problem(number, lines[i].trimmed(),
                                        QStringLiteral("日期“%1”不对，应写作 8 位数字，如 20270101")
                                            .arg(fields[0].trimmed())));
            continue;
        }
        const QString kind = fields[1].trimmed();
        // The kind must be exactly 休 or 班 after trimming; 假 or an English word is refused here,
        // although the calendar import accepts them.
        if (kind != kRest && kind != kWork) {
            out.problems.append(
                problem(number, lines[i].trimmed(), QStringLiteral("第二项应为“休”或“班”")));
            continue;
        }
        const QString name = boundedName(fields[2].trimmed());
        // Every valid line is kept in file order, a repeated date included; nothing here chooses
        // between such lines.
        out.days.push_back({calendar::RestDayKey(date.year(), date.month(), date.day()),
                            kind == kRest ? calendar::RestKind::Rest : calendar::RestKind::Work,
                            name.toStdString()});
    }
    return out;
}

QStringList decodeLines(const QByteArray &bytes)
{
    // A text editor on Linux saves UTF-8, perhaps only the lines it added; GBK text with
    // Chinese in it is almost never valid UTF-8, so each line that is valid UTF-8 is read so.
    QByteArray body = bytes;
    // The UTF-8 byte-order mark is dropped once, before the bytes are split into lines.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringList lines;
    for (const QByteArray &raw : body.split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r'))
            line.chop(1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(line);
        // A line that is not valid UTF-8 goes to linefile::split with its newline put back, so it
        // is read as the other line files are.
        if (utf8.hasError()) {
            // A lone CR separates lines too, as in the other line files.
            lines += linefile::split(line + "\n");
            continue;
        }
        lines += text.split(QLatin1Char('\r'));
    }
    // Splitting "a\nb\n" leaves an empty last piece, which is dropped here; an empty file gives no
    // lines instead of one empty line.
    if (!lines.isEmpty() && lines.last().isEmpty() && (body.endsWith('\n') || body.isEmpty()))
        lines.removeLast();
    return lines;
}

FileRead read(const QString &path)
{
    FileRead out;
    const fileio::ReadResult file = fileio::readRegular(path, linefile::kMaxBytes);
    // A missing file is no error: exists stays false and there are no days.
    if (file.status == fileio::ReadStatus::Missing)
        return out;
    out.exists = true;
    if (!file.ok()) {
        out.readError = fileio::reason(file);
        return out;
    }
    // Only the Parsed part is assigned, so exists, set above, stays as it is.
    static_cast<Parsed &>(out) = parse(decodeLines(file.bytes));
    return out;
}

QString lineOf(const calendar::RestDay &day)
{
    // The key is padded with zeros to eight digits.
    return QStringLiteral("%1,%2,%3")
        .arg(day.key, 8, 10, QLatin1Char('0'))
        .arg(QString::fromUtf8(calendar::RestKindText(day.kind)), QString::fromStdString(day.name));
}

QString problemsMessage(const QStringList &problems)
{
    QString text = QStringLiteral("节假日文件 Data/Holidays.ini 中有 %1 行无法识别，已略过：\n")
                       .arg(problems.size());
    for (qsizetype i = 0; i < problems.size() && i < kNamedProblems; ++i)
        text += problems[i] + QLatin1Char('\n');
    // Seven problems give five quoted lines followed by "另有 2 行".
    if (problems.size() > kNamedProblems)
        text += QStringLiteral("……另有 %1 行\n").arg(problems.size() - kNamedProblems);
    text += QStringLiteral("每行应写作“20270101,休,元旦”或“20270207,班,春节”。");
    return text;
}

bool append(const QString &path, const std::vector<calendar::RestDay> &days, QString *error)
{
    QStringList lines;
    // A new file is made for a person to edit: UTF-8, as every editor on Linux expects. A file
    // that is there keeps its encoding.
    bool utf8 = true;
    QByteArray bom;
    const fileio::ReadResult file = fileio::readRegular(path, linefile::kMaxBytes);
    if (file.status != fileio::ReadStatus::Missing) {
        // A file that cannot be read whole is never written over: the user's own lines are in it.
        if (!file.ok()) {
            if (error)
                *error = fileio::reason(file);
            return false;
        }
        const QByteArray &bytes = file.bytes;
        QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = check.decode(bytes);
        // The whole file decides the encoding: one invalid UTF-8 sequence anywhere in it sends the
        // result through linefile::write instead.
        utf8 = !check.hasError();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bom = bytes.left(3);
        lines = decodeLines(bytes);
    } else {
        lines = header();
        // A new file starts with the explanatory header, and its folder is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    for (const calendar::RestDay &day : days)
        lines.append(lineOf(day));
    try {
        // UTF-8 output ends every line, the last one too, with CRLF, and puts back any byte-order
        // mark the file had.
        if (utf8)
            linefile::writeBytes(
                path, bom + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        else
            linefile::write(path, lines);
    } catch (const AppError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

bool createIfMissing(const QString &path, QString *error)
{
    // A path that exists, of any kind, returns true without being read; otherwise append with no
    // days writes only the header.
    if (QFileInfo::exists(path))
        return true;
    return append(path, {}, error);
}

Watch::Watch(QString path) : m_path(std::move(path)) {}

bool Watch::refresh()
{
    const QFileInfo info(m_path);
    const bool exists = info.exists();
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    const qint64 size = exists ? info.size() : -1;
    // The first call always reads the file; after that, a change in existence, time or size causes
    // a new read, and the return value tells whether m_read is new.
    if (m_known && exists == m_read.exists && modified == m_modified && size == m_size)
        return false;
    m_known = true;
    m_modified = modified;
    m_size = size;
    m_read = read(m_path);
    return true;
}

} // namespace tevuna::holidays
