#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace tevuna {

// The channel between starts of the program on one folder, found by name: a server that
// answers each line it is sent, and a call that sends it lines. On Unix it is a socket that
// only the user may open, in a folder that is the user's alone (its own few system calls: Qt's
// local sockets would load the network library and its Kerberos and proxy libraries before
// the first frame); elsewhere Qt's local sockets.
//
// ownFolder is a folder of the user's own that both ends know (the data folder): on Unix the
// channel goes there when no runtime folder of the user's own can hold it.
class LocalChannelServer
{
public:
    // The answer to one line (given without its line end); an empty answer sends nothing back.
    // It may run an event loop: that connection is not read again until it returns.
    using LineHandler = std::function<QByteArray(const QByteArray &line)>;

    explicit LocalChannelServer(LineHandler handler);
    ~LocalChannelServer();
    LocalChannelServer(const LocalChannelServer &) = delete;
    LocalChannelServer &operator=(const LocalChannelServer &) = delete;

    // Listens under the name, in place of whatever a server that ended without closing left
    // there (the caller holds the folder's lock); false when it cannot.
    bool listen(const QString &name, const QString &ownFolder);
    // Stops listening, drops the open connections and removes the name.
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// What became of bytes sent to the server of a name.
enum class Delivery {
    NoServer, // no server took them: none listens, or not yet
    Done,     // taken, and answered when an answer was asked for
    NoAnswer  // taken, but no answer came in time, or the server went away first
};

// Sends bytes to the server of the name, trying again until connectTimeoutMs has passed (0:
// once). With answer set, then waits up to answerTimeoutMs for one line back and gives it
// without its line end.
Delivery sendToLocalChannel(const QString &name, const QString &ownFolder, const QByteArray &bytes,
                            int connectTimeoutMs, QByteArray *answer = nullptr,
                            int answerTimeoutMs = 0);

} // namespace tevuna
