#include "notes/MemoDocument.h"

#include "base/Gbk.h"
#include "notes/RtfCodec.h"

#include <QTextDocument>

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

} // namespace tevuna::memodoc
