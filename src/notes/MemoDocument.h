#pragma once

#include <QByteArray>

class QTextDocument;

// The bytes a memo is stored as, and back.
namespace tevuna::memodoc {

QByteArray encode(const QTextDocument &document);
// Empty bytes give an empty document; RTF is read as far as it is readable; any other bytes
// are plain text in code page 936. Never fails: true for every input, kept for the callers
// that check it.
bool decode(const QByteArray &bytes, QTextDocument *document);
// Whether the memo the bytes decode to holds anything besides blanks.
bool holdsContent(const QByteArray &bytes);
// The memo's text as the memo box's plain text gives it, pictures left out, and what is no
// character (a lone surrogate half is U+FFFD).
QString plainText(const QByteArray &bytes);
// The same for a memo being shown.
QString plainText(const QTextDocument &document);

} // namespace tevuna::memodoc
