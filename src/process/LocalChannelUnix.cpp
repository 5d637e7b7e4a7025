#include "process/LocalChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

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

// The user's own places for the channel, best first; each counts only while it is a real folder
// (lstat: never a link someone else planted), the user's, that nobody else may write into, so
// nobody else can put a name in it or swap one, and the socket in it (0600) is the user's alone:
// - the runtime folder ($XDG_RUNTIME_DIR): nobody else may even enter it, it is on a local file
//   system and is emptied at logout, so a window killed there leaves nothing for long;
// - without one (cron, su, containers), tevuna-<uid> in the temporary folder, made 0700;
// - when another account took that name first, the folder the caller gives (the data folder):
//   both ends know it anyway, but it may sit on a file system without sockets or be too deep
//   for a socket's address, so it comes last.
// The channel no longer sits straight in the temporary folder, where any account could take
// its name first; an earlier version's window is not reached from here, nor the other way.
constexpr mode_t kOthersAny = S_IRWXG | S_IRWXO;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

bool isOwnFolder(const QByteArray &path, mode_t forbidden)
{
    struct stat found {};
    return ::lstat(path.constData(), &found) == 0 && S_ISDIR(found.st_mode) &&
           found.st_uid == ::geteuid() && (found.st_mode & forbidden) == 0;
}

// Calls use with each place, best first, until it returns true; make: the server makes the
// folder in the temporary folder when it is missing.
template <typename Use> bool forEachPlace(const QString &ownFolder, bool make, Use use)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isOwnFolder(runtime, kOthersAny) && use(runtime))
        return true;
    const QByteArray temp = QFile::encodeName(QDir::tempPath()) + "/tevuna-" +
                            QByteArray::number(qulonglong(::geteuid()));
    // Whatever the umask, the folder is the user's to enter and write in.
    if (make && ::mkdir(temp.constData(), S_IRWXU) == 0)
        ::chmod(temp.constData(), S_IRWXU);
    if (isOwnFolder(temp, kOthersAny) && use(temp))
        return true;
    const QByteArray own = QFile::encodeName(ownFolder);
    return own.startsWith('/') && isOwnFolder(own, kOthersWrite) && use(own);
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

// A socket file as bound: it is removed only while it is still that one.
struct BoundName {
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;

    void remove() const
    {
        struct stat now {};
        if (::stat(path.constData(), &now) == 0 && now.st_dev == device && now.st_ino == inode)
            ::unlink(path.constData());
    }
};

// The names still bound when the process ends by exit() without returning from main (Qt ends
// so when the display goes away at a logout) go too; a normal end has removed them already.
std::vector<const BoundName *> &boundAtExit()
{
    static std::vector<const BoundName *> names;
    // Registered after the list is made, so it runs before the list is destroyed.
    [[maybe_unused]] static const bool registered = std::atexit([] {
                                                        for (const BoundName *name : boundAtExit())
                                                            name->remove();
                                                    }) == 0;
    return names;
}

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
    BoundName bound;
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
            std::erase(boundAtExit(), &bound);
            bound.remove();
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

bool LocalChannelServer::listen(const QString &name, const QString &ownFolder)
{
    d->close();
    const QByteArray file = QFile::encodeName(name);
    return forEachPlace(ownFolder, true, [this, &file](const QByteArray &folder) {
        const QByteArray path = folder + '/' + file;
        sockaddr_un address{};
        struct stat found {};
        // A socket a server that ended without closing left goes; anything else stays.
        if (!makeAddress(path, address) ||
            (::lstat(path.constData(), &found) == 0 && !S_ISSOCK(found.st_mode)))
            return false;
        ::unlink(path.constData());
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.get() < 0 ||
            ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return false;
        // The user's alone before anyone may connect: connecting needs the listen below.
        struct stat made {};
        if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 ||
            ::listen(fd.get(), SOMAXCONN) != 0 || ::stat(path.constData(), &made) != 0) {
            ::unlink(path.constData());
            return false;
        }
        d->bound = {path, made.st_dev, made.st_ino};
        boundAtExit().push_back(&d->bound);
        d->listener = fd.release();
        d->accepting = new QSocketNotifier(d->listener, QSocketNotifier::Read);
        Private *p = d.get();
        QObject::connect(d->accepting, &QSocketNotifier::activated, d->accepting,
                         [p] { p->acceptAll(); });
        return true;
    });
}

void LocalChannelServer::close()
{
    d->close();
}

Delivery sendToLocalChannel(const QString &name, const QString &ownFolder, const QByteArray &bytes,
                            int connectTimeoutMs, QByteArray *answer, int answerTimeoutMs)
{
    const QByteArray file = QFile::encodeName(name);
    const QDeadlineTimer connectDeadline(connectTimeoutMs);
    for (;;) {
        // Every place is tried: a server that could not listen in a better one is in the next,
        // beside what a killed one may have left in the better one.
        Delivery delivery = Delivery::NoServer;
        forEachPlace(ownFolder, false, [&](const QByteArray &folder) {
            const QByteArray path = folder + '/' + file;
            sockaddr_un address{};
            struct stat found {};
            if (!makeAddress(path, address) || ::lstat(path.constData(), &found) != 0 ||
                !S_ISSOCK(found.st_mode) || found.st_uid != ::geteuid())
                return false;
            Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (fd.get() < 0)
                return false;
            int r;
            do
                r = ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address),
                              sizeof address);
            while (r < 0 && errno == EINTR);
            // Refused: nobody listens there any more; EAGAIN: the server's queue is full.
            if (r != 0 || !writeAll(fd.get(), bytes, connectDeadline))
                return false;
            delivery = !answer || readLine(fd.get(), answer, QDeadlineTimer(answerTimeoutMs))
                           ? Delivery::Done
                           : Delivery::NoAnswer;
            return true;
        });
        if (delivery != Delivery::NoServer || connectDeadline.hasExpired())
            return delivery;
        QThread::msleep(kRetryPauseMs);
    }
}

} // namespace tevuna
