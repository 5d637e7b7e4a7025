#include "notes/MemoExchange.h"

#include "base/DateText.h"
#include "base/FileAccess.h"
#include "base/Gbk.h"
#include "base/ICalendar.h"
#include "notes/MemoDocument.h"
#include "notes/OtherEvents.h"
#include "notes/YearlyCalendar.h"
#include "notes/uDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>

#include <QHash>

#include <map>

namespace tevuna::exchange {

namespace {

// A hundred years of daily memos are about 100 MB as a calendar file. An export never writes
// a larger one, so every calendar file the program wrote reads back.
constexpr qint64 kMaxCalendarBytes = 256 * 1024 * 1024;
// A memo's text at its longest (kMaxMemoChars) in four-byte characters, and room to spare.
constexpr qint64 kMaxMarkdownBytes = 4 * 1024 * 1024;
// The calendar shows the years 1 to 2500: a memo elsewhere could never be opened.
const QDate kFirstDate(1, 1, 1);
const QDate kLastDate(2500, 12, 31);

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString normalized(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString summaryOf(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // Through a temporary file: an export never leaves half a file over a good one.
    return fileio::writeWhole(path, bytes, error);
}

// A text file written by an editor: UTF-8 (with or without a BOM), or GBK where it is not.
QString decodeTextFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = gbk::decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return normalized(text);
}

// What the events of a calendar say per date, in file order; several events of one date
// become one text, a line each.
struct Incoming {
    std::map<QDate, QStringList> texts;
    std::vector<yearly::YearlyDay> yearly;
    int recurring = 0; // repeating otherwise than every year
    int bounded = 0;   // every year, but only so many times or until a date
    int everyFewYears = 0;
    int otherScale = 0;    // a calendar scale other than the Gregorian and the Chinese
    int cancelled = 0;     // cancelled events
    int yearlyChanged = 0; // changed instances of an event that became a yearly day
    int outOfRange = 0;    // events before year 1 or after 2500
    int dropped = 0;       // events past ical::kMaxEvents
    bool gb18030 = false;  // the file was not UTF-8 and was read as GB18030
    int skipped = 0;
    int notRegular = 0; // in a folder: links, pipes, devices
    int unreadable = 0; // in a folder: files that could not be read
};

// Why nothing was imported from the file.
QString readFailure(const QString &path, const fileio::ReadResult &file)
{
    if (file.status == fileio::ReadStatus::Failed)
        return QStringLiteral("无法打开“%1”：%2。").arg(shown(path), file.error);
    if (file.status == fileio::ReadStatus::TooLarge)
        return QStringLiteral("“%1”太大，").arg(QFileInfo(path).fileName());
    if (file.status == fileio::ReadStatus::Missing)
        return QStringLiteral("找不到“%1”，").arg(shown(path));
    return QStringLiteral("“%1”%2，").arg(shown(path), fileio::reason(file));
}

void add(Incoming &in, const QDate &date, const QString &text)
{
    if (!date.isValid() || date < kFirstDate || date > kLastDate || text.trimmed().isEmpty()) {
        ++in.skipped;
        return;
    }
    in.texts[date].append(text);
}

QString eventText(const ical::Event &event)
{
    const QString summary = normalized(event.summary);
    const QString description = normalized(event.description);
    // Our own events repeat the first line as the summary; other programs' may not.
    if (description.isEmpty())
        return summary;
    if (summary.trimmed().isEmpty() || summaryOf(description) == summary.trimmed())
        return description;
    return summary + QLatin1Char('\n') + description;
}

// Why a repeating event that is no yearly day was left out.
void countRepeating(Incoming &in, const ical::Recurrence &rule)
{
    const bool ourScale = rule.scale.isEmpty() || rule.scale == QLatin1String("GREGORIAN") ||
                          rule.scale == QLatin1String("CHINESE");
    if (!ourScale)
        ++in.otherScale;
    else if (!rule.yearly || rule.otherParts)
        ++in.recurring;
    else if (rule.bounded)
        ++in.bounded;
    else
        ++in.everyFewYears;
}

// The dates an event (with its changed instances) covers on the user's own calendar: times
// through their zones into the machine's, every day of a long event, its RDATEs, less what is
// cancelled. Each date gets the text of the event or instance that lies there.
void addDated(Incoming &in, const ical::Calendar &calendar, const std::vector<int> &parts)
{
    QByteArray object = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + calendar.timezones;
    for (int i : parts)
        object += calendar.events[size_t(i)].text;
    object += "END:VCALENDAR\r\n";
    const ical::Event &first = calendar.events[size_t(parts.front())];
    const std::vector<otherevents::Occurrence> occurrences =
        otherevents::EventObject(object).occurrencesBetween(kFirstDate, kLastDate);
    if (occurrences.empty()) {
        if (first.start < kFirstDate.addDays(1) || first.start > kLastDate.addDays(-1))
            ++in.outOfRange;
        else
            ++in.skipped;
        return;
    }
    std::vector<QString> texts;
    for (int i : parts)
        texts.push_back(eventText(calendar.events[size_t(i)]));
    std::vector<bool> counted(parts.size());
    for (const otherevents::Occurrence &o : occurrences) {
        const size_t source = size_t(o.source);
        if (source >= parts.size())
            continue;
        if (texts[source].trimmed().isEmpty()) {
            if (!counted[source])
                ++in.skipped;
            counted[source] = true;
            continue;
        }
        add(in, o.date, texts[source]);
    }
}

bool readCalendar(const QString &path, Incoming &in, QString *message)
{
    const fileio::ReadResult file = fileio::readRegular(path, kMaxCalendarBytes);
    if (!file.ok()) {
        *message = readFailure(path, file) + QStringLiteral("没有导入任何记事。");
        return false;
    }
    QByteArray bytes = file.bytes;
    // Windows programs in China write GB18030 (GBK); iCalendar itself is UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString asText = utf8.decode(bytes); // decoded to see errors
    if (utf8.hasError()) {
        bytes = gbk::decode(bytes).toUtf8();
        in.gb18030 = true;
    }
    const ical::Calendar calendar = ical::parse(bytes);
    if (!calendar.ok) {
        *message = QStringLiteral("“%1”不是 iCalendar 日历文件（.ics），没有导入任何记事。")
                       .arg(QFileInfo(path).fileName());
        return false;
    }
    in.skipped += calendar.skipped;
    in.dropped = calendar.dropped;
    in.outOfRange += calendar.beforeYearOne;

    // An event and its changed instances, by UID; the first event without RECURRENCE-ID is
    // the series.
    QHash<QString, int> series;
    QHash<QString, std::vector<int>> changed;
    for (int i = 0; i < int(calendar.events.size()); ++i) {
        const ical::Event &event = calendar.events[size_t(i)];
        if (event.changedInstance)
            changed[event.uid].push_back(i);
        else if (!series.contains(event.uid))
            series.insert(event.uid, i);
    }
    for (int i = 0; i < int(calendar.events.size()); ++i) {
        const ical::Event &event = calendar.events[size_t(i)];
        const int master = series.value(event.uid, -1);
        if (event.changedInstance) {
            // With its series, or on its own when the file has no series of that UID.
            if (master >= 0) {
                const ical::Event &m = calendar.events[size_t(master)];
                if (m.rule && !m.cancelled && yearly::dayOf(m))
                    ++in.yearlyChanged;
                continue;
            }
            if (event.cancelled)
                ++in.cancelled;
            else
                addDated(in, calendar, {i});
            continue;
        }
        if (event.cancelled) {
            ++in.cancelled;
            continue;
        }
        // A repeating event belongs to no one date: as a memo it would say it happens once.
        if (event.rule) {
            if (const auto day = yearly::dayOf(event))
                in.yearly.push_back(*day);
            else
                countRepeating(in, *event.rule);
            continue;
        }
        std::vector<int> parts{i};
        if (master == i)
            for (int c : changed.value(event.uid))
                parts.push_back(c);
        addDated(in, calendar, parts);
    }
    return true;
}

const QRegularExpression &markdownPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})\\.md$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// One file the user chose (links followed: the user pointed at it), or one of a folder's
// (only the folder's own regular files: a link could bring in any file the user may read, and
// one bad entry does not stop the others).
enum class Source { Chosen, InFolder };

bool readMarkdownFile(const QString &path, Incoming &in, QString *problem, Source source)
{
    const QRegularExpressionMatch m = markdownPattern().match(QFileInfo(path).fileName());
    if (!m.hasMatch()) {
        ++in.skipped;
        return true;
    }
    const fileio::ReadResult file = fileio::readRegular(
        path, kMaxMarkdownBytes,
        source == Source::InFolder ? fileio::Links::Refuse : fileio::Links::Follow);
    if (file.status == fileio::ReadStatus::TooLarge) {
        ++in.skipped;
        return true;
    }
    if (!file.ok()) {
        if (source == Source::Chosen) {
            *problem = readFailure(path, file);
            return false;
        }
        ++(file.status == fileio::ReadStatus::NotRegular ? in.notRegular : in.unreadable);
        return true;
    }
    QString text = decodeTextFile(file.bytes);
    // The export ends the text with one line break, as editors do; it is not the memo's.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    add(in, QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()), text);
    return true;
}

// Whether the memo's text already holds the incoming text as whole lines: importing the same
// file twice adds nothing the second time.
bool holdsLines(const QString &memo, const QString &text)
{
    const QString wrapped = QLatin1Char('\n') + memo + QLatin1Char('\n');
    return wrapped.contains(QLatin1Char('\n') + text + QLatin1Char('\n'));
}

QByteArray appended(const QByteArray &stored, const QString &text)
{
    QTextDocument document;
    memodoc::decode(stored, &document);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // The added lines start a paragraph of their own, in the memo box's plain look.
    if (!document.toPlainText().isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText(text, QTextCharFormat());
    return memodoc::encode(document);
}

QByteArray fresh(const QString &text)
{
    QTextDocument document;
    document.setPlainText(text);
    return memodoc::encode(document);
}

enum class Stored { Created, Appended, Present, TooLong, Failed };

// Writes the text into the date's memo; the check and the write are one transaction, so a
// memo saved meanwhile is never replaced: the text is then added to it instead.
Stored store(TDM &dm, const QDate &date, const QString &text, QString *error)
{
    const QString key = dateKey(date);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QByteArray stored;
        if (!dm.loadMemoData(key, &stored, error))
            return Stored::Failed;
        const bool empty = !memodoc::holdsContent(stored);
        const QString storedText = empty ? QString() : memodoc::plainText(stored);
        if (!empty && holdsLines(storedText, text))
            return Stored::Present;
        // A memo that long would take seconds and much memory each time the day is shown.
        // (An added text starts a line of its own: one character more.)
        if (storedText.size() + (empty ? 0 : 1) + text.size() > kMaxMemoChars)
            return Stored::TooLong;
        const QByteArray document = empty ? fresh(text) : appended(stored, text);
        const TDM::SaveOutcome outcome = dm.saveMemoDataIf(key, document, stored);
        if (outcome.result == TDM::SaveResult::Saved)
            return empty ? Stored::Created : Stored::Appended;
        if (outcome.result != TDM::SaveResult::Conflict) {
            *error = outcome.error;
            return Stored::Failed;
        }
    }
    *error = QStringLiteral("记事在导入时不断被改动");
    return Stored::Failed;
}

} // namespace

QByteArray memoOfText(const QString &text)
{
    return fresh(text);
}

bool addToMemo(TDM &dm, const QDate &date, const QString &text, QString *error)
{
    const Stored stored = store(dm, date, text, error);
    if (stored == Stored::TooLong && error)
        *error = QStringLiteral("记事太长");
    return stored != Stored::Failed && stored != Stored::TooLong;
}

bool readMemos(TDM &dm, std::vector<DatedText> *memos, QString *error)
{
    memos->clear();
    QMap<QString, QByteArray> documents;
    if (!dm.loadAllMemoData(&documents, error))
        return false;
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        const QDate date = QDate::fromString(it.key(), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            continue;
        const QString text = memodoc::plainText(it.value());
        if (!text.trimmed().isEmpty())
            memos->push_back({date, text});
    }
    return true;
}

QString memoUid(const QDate &date)
{
    // One UID per date: a calendar that imports the file again updates the event.
    return QStringLiteral("memo-%1@tevuna").arg(dateKey(date));
}

ical::Event memoEvent(const DatedText &memo)
{
    ical::Event event;
    event.uid = memoUid(memo.date);
    event.start = memo.date;
    event.end = memo.date.addDays(1);
    event.summary = summaryOf(memo.text);
    event.description = memo.text;
    // A memo is a note on the day, not time taken.
    event.transparent = true;
    return event;
}

QString textOfEvent(const ical::Event &event)
{
    return eventText(event);
}

QString markdownName(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".md");
}

QByteArray calendarFile(const std::vector<DatedText> &memos, const QDateTime &stamp,
                        const std::vector<yearly::YearlyDay> &days)
{
    ical::Writer writer(QStringLiteral("Tevuna桌面日历记事"));
    for (const DatedText &memo : memos)
        writer.add(memoEvent(memo), stamp);
    const int thisYear = stamp.toLocalTime().date().year();
    for (const yearly::YearlyDay &day : days) {
        if (yearly::isValid(day))
            writer.add(yearly::eventOf(day, thisYear), stamp);
    }
    return writer.finish();
}

Outcome exportMemos(TDM &dm, const QString &path, const QDateTime &stamp)
{
    Outcome outcome;
    std::vector<DatedText> memos;
    QString error;
    if (!readMemos(dm, &memos, &error)) {
        outcome.message = QStringLiteral("读取记事失败：%1。没有导出任何内容。").arg(error);
        return outcome;
    }
    std::vector<yearly::YearlyDay> days;
    if (!dm.loadYearlyDays(&days, &error)) {
        outcome.message = QStringLiteral("读取每年的日子失败：%1。没有导出任何内容。").arg(error);
        return outcome;
    }
    if (path.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive)) {
        const QByteArray bytes = calendarFile(memos, stamp, days);
        if (bytes.size() > kMaxCalendarBytes) {
            outcome.message = QStringLiteral("记事太多，日历文件会超过 %1 MB，没有导出。"
                                             "请导出到一个文件夹（每天一个 .md 文件）。")
                                  .arg(kMaxCalendarBytes >> 20);
            return outcome;
        }
        if (!writeFile(path, bytes, &error)) {
            outcome.message = QStringLiteral("无法写入“%1”：%2。").arg(shown(path), error);
            return outcome;
        }
        outcome.written = int(memos.size());
        outcome.yearlyWritten = int(days.size());
        if (days.empty())
            outcome.message = QStringLiteral("已把 %1 天的记事导出到日历文件“%2”。")
                                  .arg(outcome.written)
                                  .arg(shown(path));
        else
            outcome.message =
                QStringLiteral("已把 %1 天的记事和 %2 个每年的日子导出到日历文件“%3”。")
                    .arg(outcome.written)
                    .arg(outcome.yearlyWritten)
                    .arg(shown(path));
        outcome.ok = true;
        return outcome;
    }
    if (QFileInfo(path).exists() && !QFileInfo(path).isDir()) {
        outcome.message =
            QStringLiteral("“%1”是一个文件。请导出到 .ics 文件或一个文件夹。").arg(shown(path));
        return outcome;
    }
    if (!QDir().mkpath(path)) {
        outcome.message = QStringLiteral("无法创建文件夹“%1”。").arg(shown(path));
        return outcome;
    }
    const QDir folder(path);
    for (const DatedText &memo : memos) {
        const QString file = folder.filePath(markdownName(memo.date));
        if (!writeFile(file, memo.text.toUtf8() + '\n', &error)) {
            outcome.message = QStringLiteral("无法写入“%1”：%2。已导出 %3 天的记事。")
                                  .arg(shown(file), error)
                                  .arg(outcome.written);
            return outcome;
        }
        ++outcome.written;
    }
    outcome.message = QStringLiteral("已把 %1 天的记事导出到文件夹“%2”，每天一个 .md 文件。")
                          .arg(outcome.written)
                          .arg(shown(path));
    if (!days.empty())
        outcome.message +=
            QStringLiteral("%1 个每年的日子只能导出到日历文件（.ics）。").arg(days.size());
    outcome.ok = true;
    return outcome;
}

Outcome importMemos(TDM &dm, const QString &path)
{
    Outcome outcome;
    const QFileInfo info(path);
    Incoming in;
    QString problem;
    if (info.isDir()) {
        // Every entry, links and special files too, so that what is left out is counted.
        const QFileInfoList files = QDir(path).entryInfoList(
            {QStringLiteral("*.md")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name);
        for (const QFileInfo &file : files)
            readMarkdownFile(file.filePath(), in, &problem, Source::InFolder);
        if (in.texts.empty() && in.skipped == 0 && in.notRegular == 0 && in.unreadable == 0) {
            outcome.message =
                QStringLiteral("文件夹“%1”里没有“年-月-日.md”形式的记事文件，没有导入任何记事。")
                    .arg(shown(path));
            return outcome;
        }
    } else if (!info.exists()) {
        outcome.message = QStringLiteral("找不到“%1”，没有导入任何记事。").arg(shown(path));
        return outcome;
    } else if (info.suffix().compare(QStringLiteral("md"), Qt::CaseInsensitive) == 0) {
        if (!markdownPattern().match(info.fileName()).hasMatch()) {
            outcome.message =
                QStringLiteral("“%1”的文件名不是“年-月-日.md”，不知道它属于哪一天，没有导入。")
                    .arg(info.fileName());
            return outcome;
        }
        if (!readMarkdownFile(path, in, &problem, Source::Chosen)) {
            outcome.message = problem + QStringLiteral("没有导入任何记事。");
            return outcome;
        }
    } else if (!readCalendar(path, in, &outcome.message)) {
        return outcome;
    }

    outcome.skipped = in.skipped;
    QString error;
    for (const auto &[date, texts] : in.texts) {
        switch (store(dm, date, texts.join(QLatin1Char('\n')), &error)) {
        case Stored::Created:
            ++outcome.created;
            break;
        case Stored::Appended:
            ++outcome.appended;
            break;
        case Stored::Present:
            ++outcome.present;
            break;
        case Stored::TooLong:
            ++outcome.tooLong;
            break;
        case Stored::Failed:
            outcome.message = QStringLiteral("保存 %1 的记事失败：%2。之前的 %3 天已经导入。")
                                  .arg(date.toString(QStringLiteral("yyyy年M月d日")), error)
                                  .arg(outcome.created + outcome.appended);
            return outcome;
        }
    }
    if (!in.yearly.empty()) {
        yearly::Merged merged;
        if (!yearly::merge(dm, in.yearly, &merged, &error)) {
            outcome.message = QStringLiteral("保存每年的日子失败：%1。记事已经导入。").arg(error);
            return outcome;
        }
        outcome.yearlyAdded = merged.added;
        outcome.yearlyUpdated = merged.updated;
        outcome.yearlyPresent = merged.present;
    }
    outcome.recurring = in.recurring;

    QStringList parts;
    parts << QStringLiteral("导入了 %1 天的记事").arg(outcome.created + outcome.appended);
    if (outcome.appended > 0)
        parts << QStringLiteral("其中 %1 天原有记事，新内容加在了原记事后面").arg(outcome.appended);
    if (outcome.present > 0)
        parts << QStringLiteral("%1 天的内容已在记事里，没有重复导入").arg(outcome.present);
    if (outcome.tooLong > 0)
        parts << QStringLiteral("%1 天的记事加上导入的内容会超过 %2 万字，没有导入")
                     .arg(outcome.tooLong)
                     .arg(kMaxMemoChars / 10000);
    if (outcome.yearlyAdded > 0)
        parts << QStringLiteral("新增 %1 个每年的日子").arg(outcome.yearlyAdded);
    if (outcome.yearlyUpdated > 0)
        parts << QStringLiteral("更新了 %1 个每年的日子").arg(outcome.yearlyUpdated);
    if (outcome.yearlyPresent > 0)
        parts << QStringLiteral("%1 个每年的日子已经有了，没有重复导入").arg(outcome.yearlyPresent);
    if (in.dropped > 0)
        parts << QStringLiteral("文件里的日程超过 %1 万个，最后 %2 个没有导入")
                     .arg(ical::kMaxEvents / 10000)
                     .arg(in.dropped);
    if (outcome.recurring > 0)
        parts
            << QStringLiteral("%1 个按周、按月等重复的日程无法导入，已跳过").arg(outcome.recurring);
    if (in.bounded > 0)
        parts << QStringLiteral("%1 个只重复几次或到某天为止的每年日程无法导入，已跳过")
                     .arg(in.bounded);
    if (in.everyFewYears > 0)
        parts << QStringLiteral("%1 个每隔几年重复的日程无法导入，已跳过").arg(in.everyFewYears);
    if (in.otherScale > 0)
        parts << QStringLiteral("%1 个按其他历法重复的日程无法导入，已跳过").arg(in.otherScale);
    if (in.yearlyChanged > 0)
        parts << QStringLiteral("%1 个每年的日子里单独改动的某一次没有导入，仍按每年的日期")
                     .arg(in.yearlyChanged);
    if (in.cancelled > 0)
        parts << QStringLiteral("%1 个已取消的日程没有导入").arg(in.cancelled);
    if (in.outOfRange > 0)
        parts << QStringLiteral("%1 个日程在公元 1 年至 2500 年之外，超出日历的范围，已跳过")
                     .arg(in.outOfRange);
    if (outcome.skipped > 0)
        parts << QStringLiteral("%1 项没有日期或内容，已跳过").arg(outcome.skipped);
    if (in.notRegular > 0)
        parts << QStringLiteral("%1 个是链接或特殊文件，没有读取").arg(in.notRegular);
    if (in.unreadable > 0)
        parts << QStringLiteral("%1 个文件无法读取，已跳过").arg(in.unreadable);
    if (in.gb18030)
        parts << QStringLiteral("文件不是 UTF-8 编码，已按 GB18030（GBK）读取");
    outcome.message = parts.join(QStringLiteral("；")) + QStringLiteral("。");
    outcome.ok = true;
    return outcome;
}

} // namespace tevuna::exchange
