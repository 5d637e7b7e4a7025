#include "app/LocalChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tevuna {

namespace {

constexpr int kRetryPauseMs = 100;
// How long an answer may wait for a reader that does not read.
constexpr int kAnswerWriteTimeoutMs = 5000;
// A line is a short request: a peer that sends more without a line end is dropped.
constexpr qsizetype kMaxLineBytes = 1 << 20;

// The same place Qt's local sockets use for a plain name, so a start of an earlier version
// still finds a running one and the other way round.
QByteArray socketPath(const QString &name)
{
    return QFile::encodeName(QDir(QDir::tempPath()).filePath(name));
}

bool makeAddress(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// > 0 when the descriptor is ready, 0 when the deadline passed first, < 0 on an error.
int waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        const int r = ::poll(&p, 1, left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX)));
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

bool writeAll(int fd, QByteArrayView bytes, const QDeadlineTimer &deadline)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // MSG_NOSIGNAL: a reader that went away must not end this process.
        const ssize_t n = ::send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                   waitFor(fd, POLLOUT, deadline) > 0) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool readLine(int fd, QByteArray *line, const QDeadlineTimer &deadline)
{
    QByteArray received;
    char buffer[4096];
    for (;;) {
        const qsizetype end = received.indexOf('\n');
        if (end >= 0) {
            *line = received.left(end);
            return true;
        }
        if (received.size() > kMaxLineBytes || waitFor(fd, POLLIN, deadline) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            received.append(buffer, n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return false; // closed, or broken, without an answer
    }
}

} // namespace

struct LocalChannelServer::Private {
    struct Connection {
        int fd = -1;
        QByteArray pending;
        QSocketNotifier *notifier = nullptr;
    };

    LineHandler handler;
    int listener = -1;
    QByteArray path;
    // The socket file as bound: the name is removed on closing only while it is still ours.
    dev_t device = 0;
    ino_t inode = 0;
    QSocketNotifier *accepting = nullptr;
    std::map<int, Connection> connections;

    // A notifier is never deleted inside its own signal: it is switched off and goes later.
    static void retire(QSocketNotifier *&notifier)
    {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }

    void acceptAll()
    {
        for (;;) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return; // none waiting any more
            }
            Connection &c = connections[fd];
            c.fd = fd;
            c.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            QObject::connect(c.notifier, &QSocketNotifier::activated, c.notifier,
                             [this, fd] { readFrom(fd); });
        }
    }

    void readFrom(int fd)
    {
        auto it = connections.find(fd);
        if (it == connections.end())
            return;
        Connection &c = it->second;
        bool ended = false;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.pending.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        c.notifier->setEnabled(false);
        for (qsizetype end = c.pending.indexOf('\n'); end >= 0; end = c.pending.indexOf('\n')) {
            const QByteArray line = c.pending.left(end);
            c.pending.remove(0, end + 1);
            const QByteArray answer = handler(line);
            // The handler may have run an event loop in which the server was closed.
            if (connections.find(fd) == connections.end())
                return;
            if (!answer.isEmpty())
                writeAll(fd, answer + '\n', QDeadlineTimer(kAnswerWriteTimeoutMs));
        }
        if (ended || c.pending.size() > kMaxLineBytes)
            drop(fd);
        else
            c.notifier->setEnabled(true);
    }

    void drop(int fd)
    {
        auto it = connections.find(fd);
        if (it == connections.end())
            return;
        retire(it->second.notifier);
        ::close(fd);
        connections.erase(it);
    }

    void close()
    {
        while (!connections.empty())
            drop(connections.begin()->first);
        retire(accepting);
        if (listener >= 0) {
            struct stat now {};
            if (::stat(path.constData(), &now) == 0 && now.st_dev == device && now.st_ino == inode)
                ::unlink(path.constData());
            ::close(listener);
            listener = -1;
        }
    }
};

LocalChannelServer::LocalChannelServer(LineHandler handler) : d(std::make_unique<Private>())
{
    d->handler = std::move(handler);
}

LocalChannelServer::~LocalChannelServer()
{
    d->close();
}

bool LocalChannelServer::listen(const QString &name)
{
    d->close();
    const QByteArray path = socketPath(name);
    sockaddr_un address{};
    if (!makeAddress(path, address))
        return false;
    // Bound in a folder only the user may enter, made readable and writable by the user alone,
    // and only then moved onto the name (replacing a socket left behind): nobody else can
    // connect in between.
    QByteArray folder = path + ".XXXXXX";
    if (!::mkdtemp(folder.data()))
        return false;
    const QByteArray privatePath = folder + "/s";
    sockaddr_un privateAddress{};
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const bool ok = makeAddress(privatePath, privateAddress) && fd.get() >= 0 &&
                    ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&privateAddress),
                           sizeof privateAddress) == 0 &&
                    ::chmod(privatePath.constData(), S_IRUSR | S_IWUSR) == 0 &&
                    ::listen(fd.get(), SOMAXCONN) == 0 &&
                    ::rename(privatePath.constData(), path.constData()) == 0;
    ::unlink(privatePath.constData());
    ::rmdir(folder.constData());
    struct stat bound {};
    if (!ok || ::stat(path.constData(), &bound) != 0)
        return false;
    d->device = bound.st_dev;
    d->inode = bound.st_ino;
    d->listener = fd.release();
    d->path = path;
    d->accepting = new QSocketNotifier(d->listener, QSocketNotifier::Read);
    Private *p = d.get();
    QObject::connect(d->accepting, &QSocketNotifier::activated, d->accepting,
                     [p] { p->acceptAll(); });
    return true;
}

void LocalChannelServer::close()
{
    d->close();
}

bool sendToLocalChannel(const QString &name, const QByteArray &bytes, int connectTimeoutMs,
                        QByteArray *answer, int answerTimeoutMs)
{
    const QByteArray path = socketPath(name);
    sockaddr_un address{};
    if (!makeAddress(path, address))
        return false;
    const QDeadlineTimer connectDeadline(connectTimeoutMs);
    for (;;) {
        // The temporary folder is shared: a name another user put there is not our program's,
        // and what a request says (the paths of files) is not for them.
        struct stat found {};
        if (::lstat(path.constData(), &found) == 0 &&
            (!S_ISSOCK(found.st_mode) || found.st_uid != ::geteuid()))
            return false;
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.get() < 0)
            return false;
        int r;
        do
            r = ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
        while (r < 0 && errno == EINTR);
        // Refused or absent: nobody listens yet; EAGAIN: the server's queue is full.
        if (r == 0 && writeAll(fd.get(), bytes, connectDeadline))
            return !answer || readLine(fd.get(), answer, QDeadlineTimer(answerTimeoutMs));
        if (connectDeadline.hasExpired())
            return false;
        QThread::msleep(kRetryPauseMs);
    }
}

} // namespace tevuna
