#pragma once

#include <QByteArray>

class QTextDocument;

// The bytes a memo is stored as, and back.
namespace tevuna::memodoc {

QByteArray encode(const QTextDocument &document);
// Empty bytes give an empty document. False when the bytes cannot be read at all.
bool decode(const QByteArray &bytes, QTextDocument *document);
// Whether the memo the bytes decode to holds anything besides blanks.
bool holdsContent(const QByteArray &bytes);
// The memo's text as the memo box's plain text gives it, pictures left out.
QString plainText(const QByteArray &bytes);

} // namespace tevuna::memodoc
