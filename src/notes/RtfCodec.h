#pragma once

#include <QByteArray>

class QTextDocument;

// Memo documents as ANSI RTF in code page 936, as rich-text editors write and read them.
namespace tevuna::rtf {

// True when the bytes start as an RTF document does.
bool looksLikeRtf(const QByteArray &bytes);

// Text, line breaks, tabs, fonts, sizes, bold, italic, underline, strike-out, text and
// highlight colours, pictures as PNG; characters of code page 936 as \'hh bytes, all others
// as \uN?.
QByteArray write(const QTextDocument &document);

// Reads what editors write: text in the code page of its font's charset, formats, table
// cells (a tab between cells, a paragraph per row), PNG and JPEG pictures; skips hidden text,
// binary data and what a memo cannot show (metafiles, objects, unknown \* destinations).
// Bounded in nesting and picture size and linear in time for any input; false when the
// bytes are not RTF at all.
bool read(const QByteArray &bytes, QTextDocument *document);

// Whether read() would give a document with anything in it besides blanks: a visible
// character or a picture. Stops at the first; builds no document.
bool holdsContent(const QByteArray &bytes);

// The text read() would give, as QTextDocument::toPlainText() gives it (paragraphs ended by
// "\n"), without pictures and without building a document. Empty when the bytes are not RTF.
QString plainText(const QByteArray &bytes);

// The text as a memo may hold it: a lone surrogate half becomes U+FFFD; Unicode
// non-characters and U+FFFC, which a document keeps for its pictures, are left out.
QString memoCharacters(QString text);

} // namespace tevuna::rtf
