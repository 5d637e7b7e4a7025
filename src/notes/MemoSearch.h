#pragma once

#include "notes/uDM.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

namespace tevuna {

// Finds memos by their text. The memos' plain text is kept in memory and read again only for
// the memos that changed since the last search (only those saved, when the program's own
// saves are all that changed), so each search is one pass over the text.
class MemoSearch
{
public:
    explicit MemoSearch(TDM &dm);

    struct Hit {
        QDate date;
        // The line of the memo that holds the first match, shortened around it.
        QString context;
        // Where the match stands in the context.
        int matchStart = 0;
        int matchLength = 0;
    };
    // The dates whose memo holds the text, newest first. Latin letters match either case and
    // full-width letters and digits match their ASCII ones; blanks at the ends of the text are
    // ignored; an empty text finds nothing. At most `limit` dates. Empty, with the reason, on a
    // database error.
    QList<Hit> find(const QString &text, int limit, QString *error = nullptr);

    // Reads the memos' text ahead of the first search, so that one is as quick as the rest.
    bool prepare(QString *error = nullptr) { return refresh(error); }

    // How many characters of the line a context shows at most.
    static constexpr int kContextLength = 48;

private:
    struct Memo {
        QString key;
        QDate date;
        qsizetype size = 0;
        size_t hash = 0;
        QString text;
        QString folded;
    };
    bool refresh(QString *error);
    static Memo memoOf(const QString &key, const QDate &date, const QByteArray &document);
    // Reads one memo again after a save.
    void update(const QString &key, const QByteArray &document);

    TDM &m_dm;
    std::vector<Memo> m_memos; // newest first
    TDM::ChangeMark m_mark;
    bool m_read = false;
};

} // namespace tevuna
