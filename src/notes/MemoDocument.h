#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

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

// The memo as a document to show: reading it is no edit, so nothing of it can be undone.
std::unique_ptr<QTextDocument> decoded(const QByteArray &bytes);

// A memo changed in two places at once: the one stored elsewhere (theirs) first, then ours
// under a line that says where it came from, so that neither text is lost.
extern const QString kKeptHere; // ours is the text of this window
// Ours is this computer's (named, since the merged memo goes to every other place too), theirs
// came from the server.
QString keptLocalLine(const QString &computerName);
std::unique_ptr<QTextDocument> keptBoth(const QByteArray &theirs, const QByteArray &ours,
                                        const QString &line);

// Where a place in a memo's text (`before`, as the box showed it) is in the text it was
// replaced by (`after`): the same memo read again, or merged with another one. A merge puts
// ours last, so when `after` ends with the whole of `before` the place moves with it;
// otherwise it keeps its offset within the same paragraph, found whole (the last one alike),
// and failing that stays where it was, within the new text.
int followedPosition(const QString &before, const QString &after, int position);

} // namespace tevuna::memodoc
