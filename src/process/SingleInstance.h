#pragma once

#include "process/LocalChannel.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>

namespace tevuna {

// One editor per application folder: the first start holds a lock file in the data folder
// and, once its window can answer, listens on a local channel; a later start on the same
// folder asks that one to come to the front instead of opening the notes a second time. A
// lock left by a crashed process is taken over. A later start may also hand the first a
// request (one line) and wait for its answer: a command-line task runs in the editor that
// already holds the notes.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // What a start on the folder came to.
    enum class Start {
        Editor,     // this process is now the folder's one editor
        HandedOver, // the running editor took the request (and gave its answer)
        NoAnswer,   // the folder stayed held, and nobody took the request or answered in time
        Unwritable  // the lock file cannot be made there: failure() says so, for the user
    };
    // Becomes the folder's one editor, or hands the running one a request (no line break; an
    // empty one asks it to show its window) and waits up to answerTimeoutMs for its one-line
    // answer. A task without a window holds the folder without a channel: a later start waits
    // for it to end, up to waitMs in all, and then takes the folder itself.
    Start begin(const QString &request, QString *answer, int waitMs, int answerTimeoutMs);
    QString failure() const { return m_failure; }
    // Answers later starts from now on (the editor with a window, once it can).
    void listen();
    // Answers the requests of later starts (set by the editor; without it none is answered).
    void setRequestHandler(std::function<QString(const QString &)> handler);

signals:
    // Another start on the same folder wants the window in front.
    void activationRequested();

private:
    QByteArray answer(const QByteArray &line);

    QString m_folder;
    QString m_serverName;
    QString m_failure;
    QLockFile m_lock;
    LocalChannelServer m_channel{[this](const QByteArray &line) { return answer(line); }};
    std::function<QString(const QString &)> m_handler;
};

} // namespace tevuna
