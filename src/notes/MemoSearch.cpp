#include "notes/MemoSearch.h"

#include "notes/MemoDocument.h"
#include "notes/uDM.h"

#include <QHash>
#include <QObject>
#include <QStringMatcher>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

namespace tevuna {

namespace {

// Case folding keeps one character for one in Qt's tables; a string it did lengthen would
// only shift a context, never read outside the text. Full-width forms, which Chinese input
// methods type, become their ASCII letters and digits, also one for one.
QString fold(const QString &text)
{
    // Shares the text's characters when none folds.
    QString folded = text.toCaseFolded();
    const auto wide = [](QChar c) {
        return (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) || c.unicode() == 0x3000;
    };
    // Written to only when it must be: a write would copy the characters.
    if (std::none_of(folded.cbegin(), folded.cend(), wide))
        return folded;
    for (QChar &c : folded) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFF01 + 0x21)).toCaseFolded();
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return folded;
}

MemoSearch::Hit contextOf(const QString &text, qsizetype at, qsizetype length)
{
    qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), at) + 1;
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at + length);
    if (lineEnd < 0)
        lineEnd = text.size();
    QString prefix, suffix;
    const qsizetype room = MemoSearch::kContextLength;
    if (lineEnd - lineStart > room) {
        // The match stays in view with a little of what precedes it.
        const qsizetype before =
            std::min<qsizetype>(at - lineStart, std::max<qsizetype>(8, (room - length) / 3));
        if (at - before > lineStart) {
            lineStart = at - before;
            prefix = QStringLiteral("…");
        }
        if (lineEnd - lineStart > room) {
            lineEnd = std::max(lineStart + room, at + length);
            suffix = QStringLiteral("…");
        }
    }
    MemoSearch::Hit hit;
    QString line = text.mid(lineStart, lineEnd - lineStart);
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    hit.context = prefix + line + suffix;
    hit.matchStart = int(prefix.size() + (at - lineStart));
    hit.matchLength = int(length);
    return hit;
}

// A search after the memo box saved a few memos reads those at once; more are read as
// everything is, off the caller's thread.
constexpr qsizetype kSavesReadAtOnce = 64;

} // namespace

struct MemoSearch::Reading {
    quint64 number = 0;
    // Where the notes stood before it began: what changed after is read by a later update.
    TDM::ChangeMark mark;
    std::atomic<bool> stop{false};
    std::atomic<qint64> rows{0};
    std::atomic<qint64> done{0};
    // The memos known before, then those read: the thread's alone from its start to its join.
    std::vector<Memo> memos;
    bool ok = false;
    QString error;
    std::thread thread;
};

MemoSearch::MemoSearch(TDM &dm) : m_dm(dm), m_inbox(std::make_unique<QObject>()) {}

MemoSearch::~MemoSearch()
{
    if (m_reading) {
        m_reading->stop = true;
        m_reading->thread.join();
    }
}

int MemoSearch::readingPercent() const
{
    if (!m_reading)
        return 100;
    const qint64 rows = m_reading->rows.load(std::memory_order_relaxed);
    const qint64 done = m_reading->done.load(std::memory_order_relaxed);
    return rows > 0 ? int(std::min<qint64>(100, done * 100 / rows)) : 0;
}

MemoSearch::State MemoSearch::update(std::function<void(const QString &)> whenRead, QString *error)
{
    if (m_reading) {
        m_whenRead = std::move(whenRead);
        return State::Reading;
    }
    if (!m_dm.isOpen()) {
        if (error)
            *error = QStringLiteral("database not open");
        return State::Failed;
    }
    const TDM::ChangeMark mark = m_dm.changeMark();
    if (m_read && mark == m_mark)
        return State::Ready;
    bool ok = true;
    if (readSaved(mark, kSavesReadAtOnce, &ok, error))
        return ok ? State::Ready : State::Failed;
    m_whenRead = std::move(whenRead);
    startReading(mark);
    return State::Reading;
}

void MemoSearch::startReading(const TDM::ChangeMark &mark)
{
    auto reading = std::make_unique<Reading>();
    reading->number = ++m_readings;
    reading->mark = mark;
    reading->memos = std::exchange(m_memos, {});
    m_read = false;
    Reading *r = reading.get();
    reading->thread = std::thread([this, r, inbox = m_inbox.get(), path = m_dm.path()] {
        {
            TDM dm(path);
            std::vector<Memo> memos;
            r->ok = dm.OpenForReading(&r->stop, &r->error) &&
                    readAll(dm, std::move(r->memos), r, &memos, &r->error);
            r->memos = std::move(memos);
        }
        // The last the thread does: the inbox and this search live until it is joined.
        QMetaObject::invokeMethod(
            inbox,
            [this, number = r->number] {
                QString error;
                if (m_reading && m_reading->number == number)
                    error = finishReading();
                else if (m_reading)
                    return; // a later reading has its own word to come
                if (auto whenRead = std::exchange(m_whenRead, nullptr))
                    whenRead(error);
            },
            Qt::QueuedConnection);
    });
    m_reading = std::move(reading);
}

QString MemoSearch::finishReading()
{
    const std::unique_ptr<Reading> reading = std::move(m_reading);
    reading->thread.join();
    if (!reading->ok)
        return reading->error.isEmpty() ? QStringLiteral("unknown error") : reading->error;
    m_memos = std::move(reading->memos);
    m_mark = reading->mark;
    m_read = true;
    return {};
}

bool MemoSearch::refresh(QString *error)
{
    if (m_reading) {
        const QString failure = finishReading();
        if (!failure.isEmpty()) {
            if (error)
                *error = failure;
            return false;
        }
    }
    const TDM::ChangeMark mark = m_dm.changeMark();
    if (m_read && mark == m_mark)
        return true;
    bool ok = true;
    if (readSaved(mark, std::numeric_limits<qsizetype>::max(), &ok, error))
        return ok;
    std::vector<Memo> memos;
    m_read = readAll(m_dm, std::exchange(m_memos, {}), nullptr, &memos, error);
    if (!m_read)
        return false;
    m_memos = std::move(memos);
    m_mark = mark;
    return true;
}

bool MemoSearch::readSaved(const TDM::ChangeMark &mark, qsizetype most, bool *ok, QString *error)
{
    QStringList saved;
    if (!m_read || !m_dm.keysSavedSince(m_mark, &saved))
        return false;
    saved.removeDuplicates();
    if (saved.size() > most)
        return false;
    for (const QString &key : saved) {
        QByteArray document;
        if (!m_dm.loadMemoData(key, &document, error)) {
            *ok = false;
            return true;
        }
        reread(key, document);
    }
    m_mark = mark;
    return true;
}

bool MemoSearch::readAll(TDM &dm, std::vector<Memo> known, Reading *progress,
                         std::vector<Memo> *memos, QString *error)
{
    // What was read before is taken over when its document did not change.
    QHash<QString, size_t> knownAt;
    knownAt.reserve(qsizetype(known.size()));
    for (size_t i = 0; i < known.size(); ++i)
        knownAt.insert(known[i].key, i);
    std::vector<Memo> read;
    const bool ok = dm.readEveryMemo(
        [&](qint64 rows) {
            read.reserve(size_t(rows));
            if (progress)
                progress->rows = rows;
        },
        [&](const QString &key, const QByteArray &document) {
            if (progress)
                progress->done.fetch_add(1, std::memory_order_relaxed);
            const QDate date = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
            if (!date.isValid() || document.isEmpty())
                return;
            const size_t hash = qHash(document);
            const auto old = knownAt.constFind(key);
            if (old != knownAt.cend()) {
                Memo &memo = known[*old];
                if (memo.size == document.size() && memo.hash == hash) {
                    read.push_back(std::move(memo));
                    return;
                }
            }
            read.push_back(memoOf(key, date, document));
        },
        error);
    if (!ok)
        return false;
    // The rows come oldest first.
    std::reverse(read.begin(), read.end());
    *memos = std::move(read);
    return true;
}

MemoSearch::Memo MemoSearch::memoOf(const QString &key, const QDate &date,
                                    const QByteArray &document)
{
    Memo memo;
    memo.key = key;
    memo.date = date;
    memo.size = document.size();
    memo.hash = qHash(document);
    memo.text = memodoc::plainText(document);
    // Every memo's text is kept: not the room its reading grew into.
    memo.text.squeeze();
    memo.folded = fold(memo.text);
    return memo;
}

void MemoSearch::reread(const QString &key, const QByteArray &document)
{
    // Newest first: the keys (YYYYMMDD) sort as their dates.
    const auto at =
        std::lower_bound(m_memos.begin(), m_memos.end(), key,
                         [](const Memo &memo, const QString &k) { return memo.key > k; });
    const bool present = at != m_memos.end() && at->key == key;
    const QDate date = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
    if (!date.isValid() || document.isEmpty()) {
        if (present)
            m_memos.erase(at);
        return;
    }
    if (present)
        *at = memoOf(key, date, document);
    else
        m_memos.insert(at, memoOf(key, date, document));
}

QList<MemoSearch::Hit> MemoSearch::find(const QString &text, int limit, QString *error)
{
    QList<Hit> hits;
    const QString needle = fold(text.trimmed());
    if (needle.isEmpty() || limit <= 0 || !refresh(error))
        return hits;
    const QStringMatcher matcher(needle, Qt::CaseSensitive);
    for (const Memo &memo : m_memos) {
        const qsizetype at = matcher.indexIn(memo.folded);
        if (at < 0)
            continue;
        const qsizetype start = std::min(at, memo.text.size());
        Hit hit = contextOf(memo.text, start, std::min(needle.size(), memo.text.size() - start));
        hit.date = memo.date;
        hits.append(std::move(hit));
        if (hits.size() >= limit)
            break;
    }
    return hits;
}

} // namespace tevuna
