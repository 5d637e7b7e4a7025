#pragma once

#include "notes/uDM.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace tevuna {

// Finds memos by their text. The memos' plain text is kept in memory and read again only for
// the memos that changed since the last search (only those saved, when the program's own
// saves are all that changed), so each search is one pass over the text.
//
// Reading every memo takes seconds with years of notes: update() does it on a thread of its
// own, through a read-only connection of its own, while the caller's thread goes on. A
// MemoSearch is used from one thread, the one that made it.
class MemoSearch
{
public:
    explicit MemoSearch(TDM &dm);
    // Stops a reading under way and waits for its thread, which ends within one memo.
    ~MemoSearch();
    MemoSearch(const MemoSearch &) = delete;
    MemoSearch &operator=(const MemoSearch &) = delete;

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
    // database error. What is not read yet is read first, on this thread (after a reading
    // under way has ended): call update() first where the thread must not wait.
    QList<Hit> find(const QString &text, int limit, QString *error = nullptr);

    enum class State {
        Ready,   // find() answers at once
        Reading, // on the reading thread; `whenRead` follows
        Failed,
    };
    // Brings the memos' text up to date without keeping this thread: the few memos this
    // program saved since the last search are read here and now; anything more (the first
    // search, a restore, another program's write, many saves) starts a reading on its own
    // thread, and `whenRead` is called on this thread through its event loop once it has
    // ended, with the reason when it failed. While a reading is under way, the latest
    // `whenRead` given is the one called. Failed, with the reason, when a saved memo could not
    // be read.
    State update(std::function<void(const QString &error)> whenRead, QString *error = nullptr);
    bool isReading() const { return m_reading != nullptr; }
    // How much of the memos a reading under way has read, in per cent.
    int readingPercent() const;

    // How many characters of the line a context shows at most.
    static constexpr int kContextLength = 48;

private:
    struct Memo {
        QString key;
        QDate date;
        qsizetype size = 0;
        size_t hash = 0;
        QString text;
        // The text folded for matching; shares the text's characters when folding changes
        // none, as for most Chinese.
        QString folded;
    };
    struct Reading;

    // Every memo's text, newest first, from one state of the notes; a memo of `known` whose
    // document did not change is taken over rather than decoded again.
    static bool readAll(TDM &dm, std::vector<Memo> known, Reading *progress,
                        std::vector<Memo> *memos, QString *error);
    static Memo memoOf(const QString &key, const QDate &date, const QByteArray &document);
    // Up to date on this thread.
    bool refresh(QString *error);
    // Reads the memos saved since the last search when they are all that changed and no more
    // than `most`: whether it did, and false in *ok on a database error.
    bool readSaved(const TDM::ChangeMark &mark, qsizetype most, bool *ok, QString *error);
    // Reads one memo again after a save.
    void reread(const QString &key, const QByteArray &document);
    void startReading(const TDM::ChangeMark &mark);
    // Waits for the reading thread and takes what it read; the reason when it failed.
    QString finishReading();

    TDM &m_dm;
    std::vector<Memo> m_memos; // newest first
    TDM::ChangeMark m_mark;
    bool m_read = false;
    std::unique_ptr<Reading> m_reading;
    quint64 m_readings = 0;
    std::function<void(const QString &)> m_whenRead;
    // Takes the reading thread's word to this thread's event loop; the thread is joined before
    // it goes, and its word unread goes with it.
    std::unique_ptr<QObject> m_inbox;
};

} // namespace tevuna
