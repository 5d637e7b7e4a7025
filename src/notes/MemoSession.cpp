/*
 * Loads and saves the dated memo shown in the box through TDM. Each save is checked against the
 * bytes stored when the memo was loaded (the baseline), so a memo changed elsewhere is merged
 * instead of replaced. load sets the key and baseline; save encodes the shown document and hands
 * it to store, which tries once and, on a conflict, merges both texts and tries again. Memos that
 * fail wait in m_pending with their baseline until save or retryPending stores them. Notices go
 * out through notify: each conflict, and any other trouble once while it lasts.
 */
#include "notes/MemoSession.h"

#include "base/DateText.h"
#include "notes/MemoDocument.h"

#include <QDate>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace tevuna {

MemoSession::MemoSession(TDM &dm) : m_dm(dm) {}

MemoSession::Loaded MemoSession::load(const QString &dateKey)
{
    // Stays false when both reads fail, so the auto-save waiting on contentLoaded never saves the
    // empty box.
    m_contentLoaded = false;
    m_key = dateKey;
    Loaded out;
    // A memo that could not be saved yet is newer than the stored one.
    if (const auto it = m_pending.constFind(dateKey); it != m_pending.cend()) {
        out.document = memodoc::decoded(it->document);
        if (out.document) {
            // Marked modified so the next save stores it even if the user types nothing.
            out.document->setModified(true);
            // The pending memo's own baseline, not today's stored bytes, so a change made
            // elsewhere meanwhile still shows up as a conflict.
            m_baseline = it->baseline;
            m_failed = false;
            m_contentLoaded = true;
            out.ok = true;
            return out;
        }
    }
    // Reached also when a pending memo cannot be decoded; the stored one is then shown.
    QByteArray bytes;
    if (m_dm.loadMemoData(dateKey, &bytes))
        out.document = memodoc::decoded(bytes);
    if (out.document) {
        m_baseline = bytes;
        m_failed = false;
        m_contentLoaded = true;
        out.ok = true;
        return out;
    }
    // The box must not show another day's memo under this date: it starts empty, and what
    // is stored stays unknown, so a later save keeps whatever is there beside the new text.
    out.document = std::make_unique<QTextDocument>();
    m_baseline.reset();
    m_failed = true;
    return out;
}

bool MemoSession::storedUnchanged()
{
    // Without a key, after a failed load or with no baseline, there is nothing to compare with.
    if (m_key.isEmpty() || m_failed || !m_baseline)
        return false;
    QByteArray stored;
    return m_dm.loadMemoData(m_key, &stored) && stored == *m_baseline;
}

TDM::SaveResult MemoSession::store(const QString &key, Pending &memo,
                                   std::unique_ptr<QTextDocument> *merged)
{
    TDM::SaveOutcome outcome = m_dm.saveMemoDataIf(key, memo.document, memo.baseline);
    // Only a Conflict gets a merge and a second attempt; every other result is returned as it is.
    if (outcome.result != TDM::SaveResult::Conflict)
        return outcome.result;
    std::unique_ptr<QTextDocument> both =
        memodoc::keptBoth(outcome.stored, memo.document, memodoc::kKeptHere);
    // When no merge is made, our own bytes are tried again, now against what is stored.
    memo.document = both ? memodoc::encode(*both) : memo.document;
    // The second attempt is checked against the stored memo just seen.
    memo.baseline = outcome.stored;
    tell(Trouble::Conflict, key);
    if (merged)
        *merged = std::move(both);
    outcome = m_dm.saveMemoDataIf(key, memo.document, memo.baseline);
    // Another change in between the two attempts is left for the next save to merge.
    return outcome.result;
}

std::unique_ptr<QTextDocument> MemoSession::save(QTextDocument &shown)
{
    // Cleared for the length of the save and set again at its end, so the auto-save does not start
    // a save inside this one.
    m_contentLoaded = false;
    std::unique_ptr<QTextDocument> merged;
    bool busy = false;
    if (!m_key.isEmpty() && shown.isModified()) {
        Pending memo{memodoc::encode(shown), m_baseline};
        const TDM::SaveResult result = store(m_key, memo, &merged);
        if (result == TDM::SaveResult::Saved) {
            m_pending.remove(m_key);
            // What was just written, merged or not, is the base of the next save.
            m_baseline = memo.document;
            m_failed = false;
            shown.setModified(false);
        } else {
            // Kept, with what it was based on, and tried again at the next save.
            m_pending.insert(m_key, memo);
            // After a conflict this is the stored memo the merge was made against.
            m_baseline = memo.baseline;
            busy = result == TDM::SaveResult::Busy;
            tell(result == TDM::SaveResult::Busy       ? Trouble::Busy
                 : result == TDM::SaveResult::ReadOnly ? Trouble::ReadOnly
                                                       : Trouble::Failed,
                 m_key);
        }
        // The merged document stays modified when it was not stored, so the box's next save tries
        // it again.
        if (merged)
            merged->setModified(result != TDM::SaveResult::Saved);
    }
    // A busy database already cost this action its one attempt, so the retries wait.
    if (!busy)
        retry(&busy);
    // With nothing waiting, the next trouble is told again.
    if (m_pending.isEmpty())
        m_told = Trouble::None;
    m_contentLoaded = true;
    return merged;
}

void MemoSession::retryPending()
{
    bool busy = false;
    retry(&busy);
    if (m_pending.isEmpty())
        m_told = Trouble::None;
}

void MemoSession::retry(bool *busy)
{
    for (auto it = m_pending.begin(); it != m_pending.end() && !*busy;) {
        // The shown memo is saved from the box itself, which may hold newer text.
        if (it.key() == m_key) {
            ++it;
            continue;
        }
        const TDM::SaveResult result = store(it.key(), it.value(), nullptr);
        if (result == TDM::SaveResult::Saved) {
            it = m_pending.erase(it);
            continue;
        }
        *busy = result == TDM::SaveResult::Busy;
        ++it;
    }
}

QSet<QString> MemoSession::keysWithMemo(const QString &firstKey, const QString &lastKey)
{
    QMap<QString, QByteArray> stored;
    QSet<QString> keys;
    if (!m_dm.loadMemoDataBetween(firstKey, lastKey, &stored))
        return keys;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        // A memo waiting to be saved replaces the stored bytes of its key.
        if (it.key() >= firstKey && it.key() <= lastKey)
            stored.insert(it.key(), it->document);
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (holdsMemo(it.key(), it.value()))
            keys.insert(it.key());
    }
    return keys;
}

bool MemoSession::holdsMemo(const QString &key, const QByteArray &document)
{
    // An empty document holds nothing and is not remembered.
    if (document.isEmpty())
        return false;
    const size_t hash = qHash(document);
    Looked &looked = m_looked[key];
    // A new entry starts at size -1, which no non-empty document has, so it is always looked into
    // once.
    if (looked.size == document.size() && looked.hash == hash)
        return looked.holdsMemo;
    looked = {document.size(), hash, memodoc::holdsContent(document)};
    return looked.holdsMemo;
}

void MemoSession::tell(Trouble trouble, const QString &key)
{
    const auto notice = [this](const QString &text) {
        if (notify)
            notify(text);
    };
    if (trouble == Trouble::Conflict) {
        // Every one: the user has a memo to look at.
        notice(QStringLiteral("%1的记事已在别处被修改，两份内容都已保留在这一天的记事中，"
                              "请查看并整理。")
                   .arg(shownDateOfKey(key)));
        return;
    }
    // Once for as long as the trouble lasts.
    if (trouble == m_told)
        return;
    m_told = trouble;
    switch (trouble) {
    case Trouble::Busy:
        notice(QStringLiteral("记事数据库正被其他程序占用，记事暂未保存。"
                              "内容仍保留在本窗口中，稍后会自动重试。"));
        break;
    case Trouble::ReadOnly:
        notice(QStringLiteral("记事数据库文件不可写入（只读），记事无法保存。"
                              "内容仍保留在本窗口中，请检查文件的权限，程序会继续重试。"));
        break;
    default:
        notice(QStringLiteral("记事暂时无法保存到数据库，内容仍保留在记事框中，稍后会自动重试。"));
        break;
    }
}

} // namespace tevuna
