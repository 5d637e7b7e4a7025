#include "notes/MemoDocument.h"

#include "base/Gbk.h"
#include "notes/RtfCodec.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace tevuna::memodoc {

QByteArray encode(const QTextDocument &document)
{
    return rtf::write(document);
}

bool decode(const QByteArray &bytes, QTextDocument *document)
{
    if (bytes.isEmpty()) {
        document->clear();
        return true;
    }
    // Stored documents are RTF; anything else is plain text in code page 936.
    if (rtf::looksLikeRtf(bytes) && rtf::read(bytes, document))
        return true;
    document->setPlainText(gbk::decode(bytes));
    return true;
}

bool holdsContent(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    if (rtf::looksLikeRtf(bytes))
        return rtf::holdsContent(bytes);
    return !gbk::decode(bytes).trimmed().isEmpty();
}

QString plainText(const QByteArray &bytes)
{
    if (rtf::looksLikeRtf(bytes))
        return rtf::plainText(bytes);
    // A plain text document is shown as text, so its line breaks become paragraphs.
    QTextDocument document;
    decode(bytes, &document);
    return plainText(document);
}

QString plainText(const QTextDocument &document)
{
    // A memo is loaded as it was stored, and an old one may hold what is no character (a plain
    // text memo's four-byte GB18030 sequences can name any): what is read from it is text.
    return rtf::memoCharacters(document.toPlainText());
}

std::unique_ptr<QTextDocument> decoded(const QByteArray &bytes)
{
    auto document = std::make_unique<QTextDocument>();
    // Reading is not an edit: nothing of it may be undone into another memo.
    document->setUndoRedoEnabled(false);
    const bool ok = decode(bytes, document.get());
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    return ok ? std::move(document) : nullptr;
}

const QString kKeptHere =
    QStringLiteral("—— 以下是本窗口中的记事（同一天的记事已在别处修改，两份都已保留）——");
QString keptLocalLine(const QString &computerName)
{
    const QString name = computerName.trimmed();
    return QStringLiteral("—— 以上是另一台设备 / 手机上的记事，以下是%1上的记事"
                          "（同一天在两处都有修改，两份都已保留）——")
        .arg(name.isEmpty() ? QStringLiteral("一台电脑") : QStringLiteral("电脑“%1”").arg(name));
}

std::unique_ptr<QTextDocument> keptBoth(const QByteArray &theirs, const QByteArray &ours,
                                        const QString &line)
{
    std::unique_ptr<QTextDocument> stored = decoded(theirs);
    std::unique_ptr<QTextDocument> mine = decoded(ours);
    if (!mine)
        return stored;
    if (!stored || stored->toPlainText().trimmed().isEmpty())
        return mine;
    QTextCursor cursor(stored.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(line, QTextCharFormat());
    cursor.insertBlock();
    cursor.insertFragment(QTextDocumentFragment(mine.get()));
    stored->setModified(false);
    return stored;
}

int followedPosition(const QString &before, const QString &after, int position)
{
    const qsizetype place = std::clamp<qsizetype>(position, 0, before.size());
    if (after == before)
        return int(place);
    if (!before.isEmpty() && after.endsWith(before))
        return int(place + after.size() - before.size());
    const QChar newline = QLatin1Char('\n');
    const qsizetype start = place == 0 ? 0 : before.lastIndexOf(newline, place - 1) + 1;
    qsizetype end = before.indexOf(newline, place);
    if (end < 0)
        end = before.size();
    const QString paragraph = before.mid(start, end - start);
    // An empty paragraph is everywhere: no sign of where the user was.
    if (!paragraph.isEmpty()) {
        for (qsizetype found = after.lastIndexOf(paragraph); found >= 0;
             found = found == 0 ? -1 : after.lastIndexOf(paragraph, found - 1)) {
            const qsizetype past = found + paragraph.size();
            if ((found == 0 || after.at(found - 1) == newline) &&
                (past == after.size() || after.at(past) == newline))
                return int(found + place - start);
        }
    }
    return int(std::min(place, after.size()));
}

} // namespace tevuna::memodoc
