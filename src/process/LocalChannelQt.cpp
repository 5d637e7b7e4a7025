#include "process/LocalChannel.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace tevuna {

namespace {

constexpr int kRetryPauseMs = 100;
// Writing a short line to a peer that took the connection: not bounded by the connect timeout,
// which may be 0 ("one try"). A Windows pipe finishes a write asynchronously, so a zero wait
// found it unwritten now and then, and the line was sent again and again.
constexpr int kWriteTimeoutMs = 5000;
// A line is a short request: a peer that sends more without a line end is dropped.
constexpr qint64 kMaxLineBytes = 1 << 20;

} // namespace

struct LocalChannelServer::Private {
    LineHandler handler;
    QLocalServer server;

    void serve()
    {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                QPointer<QLocalSocket> alive(socket);
                while (alive && socket->canReadLine()) {
                    const QByteArray line = socket->readLine().chopped(1);
                    const QByteArray answer = handler(line);
                    if (alive && !answer.isEmpty()) {
                        socket->write(answer + '\n');
                        socket->flush();
                    }
                }
                if (alive && socket->bytesAvailable() > kMaxLineBytes)
                    socket->abort();
            });
        }
    }
};

LocalChannelServer::LocalChannelServer(LineHandler handler) : d(std::make_unique<Private>())
{
    d->handler = std::move(handler);
    Private *p = d.get();
    QObject::connect(&d->server, &QLocalServer::newConnection, &d->server, [p] { p->serve(); });
}

LocalChannelServer::~LocalChannelServer()
{
    d->server.close();
}

// A named pipe is no file in a shared folder: the name alone, open to this user only.
bool LocalChannelServer::listen(const QString &name, const QString &)
{
    d->server.close();
    QLocalServer::removeServer(name);
    d->server.setSocketOptions(QLocalServer::UserAccessOption);
    return d->server.listen(name);
}

void LocalChannelServer::close()
{
    d->server.close();
}

Delivery sendToLocalChannel(const QString &name, const QString &, const QByteArray &bytes,
                            int connectTimeoutMs, QByteArray *answer, int answerTimeoutMs)
{
    const QDeadlineTimer connectDeadline(connectTimeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(connectDeadline.remainingTime(), 0)))) {
            socket.write(bytes);
            const bool sent =
                socket.bytesToWrite() == 0 || socket.waitForBytesWritten(kWriteTimeoutMs);
            if (sent && !answer) {
                socket.disconnectFromServer();
                if (socket.state() != QLocalSocket::UnconnectedState)
                    socket.waitForDisconnected(1000);
                return Delivery::Done;
            }
            if (sent) {
                const QDeadlineTimer deadline(answerTimeoutMs);
                while (!socket.canReadLine() && !deadline.hasExpired() &&
                       socket.state() == QLocalSocket::ConnectedState)
                    socket.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
                if (!socket.canReadLine())
                    return Delivery::NoAnswer;
                *answer = socket.readLine().chopped(1);
                socket.disconnectFromServer();
                return Delivery::Done;
            }
        }
        if (connectDeadline.hasExpired())
            return Delivery::NoServer;
        QThread::msleep(kRetryPauseMs);
    }
}

} // namespace tevuna
