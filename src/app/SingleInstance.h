#pragma once

#include "app/LocalChannel.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>

namespace tevuna {

// One editor per application folder: the first start holds a lock file in the data folder
// and listens on a local socket; a later start on the same folder asks that one to come to
// the front instead of opening the notes a second time. A lock left by a crashed process is
// taken over. A later start may also hand the first a request (one line) and wait for its
// answer: a command-line task runs in the editor that already holds the notes.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the folder's one editor.
    bool acquire();
    // Asks the running editor to show its window; false when it did not answer in time.
    bool activateRunning();
    // Sends one request line (no line break) to the running editor and waits for its one-line
    // answer; false when nobody answered in time.
    bool askRunning(const QString &request, QString *answer, int answerTimeoutMs);
    // Answers the requests of later starts (set by the editor; without it none is answered).
    void setRequestHandler(std::function<QString(const QString &)> handler);

signals:
    // Another start on the same folder wants the window in front.
    void activationRequested();

private:
    QByteArray answer(const QByteArray &line);

    QString m_folder;
    QString m_serverName;
    QLockFile m_lock;
    LocalChannelServer m_channel{[this](const QByteArray &line) { return answer(line); }};
    std::function<QString(const QString &)> m_handler;
};

} // namespace tevuna
