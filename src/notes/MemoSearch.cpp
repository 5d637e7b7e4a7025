#include "notes/MemoSearch.h"

#include "notes/MemoDocument.h"
#include "notes/uDM.h"

#include <QHash>
#include <QMap>
#include <QStringMatcher>

#include <algorithm>

namespace tevuna {

namespace {

// Case folding keeps one character for one in Qt's tables; a string it did lengthen would
// only shift a context, never read outside the text. Full-width forms, which Chinese input
// methods type, become their ASCII letters and digits, also one for one.
QString fold(const QString &text)
{
    QString folded = text.toCaseFolded();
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

} // namespace

MemoSearch::MemoSearch(TDM &dm) : m_dm(dm) {}

bool MemoSearch::refresh(QString *error)
{
    const TDM::ChangeMark mark = m_dm.changeMark();
    if (m_read && mark == m_mark)
        return true;
    // Only this program's own saves since the last search: those memos are read again.
    QStringList saved;
    if (m_read && m_dm.keysSavedSince(m_mark, &saved)) {
        saved.removeDuplicates();
        for (const QString &key : saved) {
            QByteArray document;
            if (!m_dm.loadMemoData(key, &document, error))
                return false;
            update(key, document);
        }
        m_mark = mark;
        return true;
    }
    QMap<QString, QByteArray> documents;
    if (!m_dm.loadAllMemoData(&documents, error))
        return false;
    // What was read before stays when its document did not change.
    QHash<QString, Memo> known;
    for (Memo &memo : m_memos)
        known.insert(memo.key, std::move(memo));
    m_memos.clear();
    m_memos.reserve(size_t(documents.size()));
    for (auto it = documents.constEnd(); it != documents.constBegin();) {
        --it;
        const QDate date = QDate::fromString(it.key(), QStringLiteral("yyyyMMdd"));
        if (!date.isValid() || it.value().isEmpty())
            continue;
        const size_t hash = qHash(it.value());
        auto old = known.find(it.key());
        if (old != known.end() && old->size == it.value().size() && old->hash == hash) {
            m_memos.push_back(std::move(*old));
            continue;
        }
        m_memos.push_back(memoOf(it.key(), date, it.value()));
    }
    m_mark = mark;
    m_read = true;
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
    memo.folded = fold(memo.text);
    return memo;
}

void MemoSearch::update(const QString &key, const QByteArray &document)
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
