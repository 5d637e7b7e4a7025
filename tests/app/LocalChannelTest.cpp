// The channel between starts of the program: the server answers in this thread's event loop
// while a client, as a later start does, sends from another thread and blocks.
#include "app/LocalChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <future>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tevuna;

namespace {

QString freshName()
{
    return QStringLiteral("tevuna-test-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// Runs the event loop until the client's call has returned, and gives its result.
template <typename T> T serveUntil(std::future<T> &client)
{
    while (client.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return client.get();
}

struct Reply {
    bool ok = false;
    QByteArray answer;
};

std::future<Reply> ask(const QString &name, const QByteArray &bytes, int answerTimeoutMs = 5000)
{
    return std::async(std::launch::async, [=] {
        Reply r;
        r.ok = sendToLocalChannel(name, bytes, 3000, &r.answer, answerTimeoutMs);
        return r;
    });
}

std::future<bool> tell(const QString &name, const QByteArray &bytes, int connectTimeoutMs = 3000)
{
    return std::async(std::launch::async,
                      [=] { return sendToLocalChannel(name, bytes, connectTimeoutMs); });
}

// Answers "request…" lines with "ok " and the line, after a pause spent in a nested event loop
// for "request slow"; records every line.
struct Recorder {
    QList<QByteArray> lines;
    QByteArray operator()(const QByteArray &line)
    {
        lines << line;
        if (line == "request slow") {
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return line.startsWith("request") ? "ok " + line : QByteArray();
    }
};

TEST(LocalChannel, LinesReachTheServerInOrderAndRequestsGetTheirOneLineAnswer)
{
    const QString name = freshName();
    Recorder recorder;
    LocalChannelServer server([&recorder](const QByteArray &line) { return recorder(line); });
    ASSERT_TRUE(server.listen(name));

    auto activation = tell(name, "activate\n");
    EXPECT_TRUE(serveUntil(activation));
    auto request = ask(name, "request\texport\t/tmp/a b.ics\n");
    const Reply reply = serveUntil(request);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.answer, "ok request\texport\t/tmp/a b.ics");
    // Two lines in one write, the request answered after a nested event loop.
    auto two = ask(name, "activate\nrequest slow\n");
    EXPECT_EQ(serveUntil(two).answer, "ok request slow");
    EXPECT_EQ(recorder.lines, (QList<QByteArray>{"activate", "request\texport\t/tmp/a b.ics",
                                                 "activate", "request slow"}));

    // A line that never ends is not kept growing; the channel goes on serving others.
    auto flood = tell(name, QByteArray(3 << 20, 'x'), 500);
    serveUntil(flood);
    auto after = ask(name, "request\tafter\n");
    EXPECT_EQ(serveUntil(after).answer, "ok request\tafter");
    EXPECT_EQ(recorder.lines.size(), 5);
}

TEST(LocalChannel, WithoutAServerOrAnAnswerTheCallerIsToldSo)
{
    const QString name = freshName();
    auto nobody = tell(name, "activate\n", 300);
    EXPECT_FALSE(serveUntil(nobody));

    // A server that takes the line but never answers: the caller gives up at its deadline.
    LocalChannelServer silent([](const QByteArray &) { return QByteArray(); });
    ASSERT_TRUE(silent.listen(name));
    auto unanswered = ask(name, "request\tapply\n", 400);
    EXPECT_FALSE(serveUntil(unanswered).ok);
}

TEST(LocalChannel, ANameLeftByAStartThatDiedIsTakenOverAndOnlyTheUserMayOpenIt)
{
    const QString name = freshName();
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(name));
    {
        // What a killed start leaves: a socket file nobody listens on.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    Recorder recorder;
    LocalChannelServer server([&recorder](const QByteArray &line) { return recorder(line); });
    ASSERT_TRUE(server.listen(name));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(path)).permissions() & others, 0);
    auto request = ask(name, "request\tx\n");
    EXPECT_EQ(serveUntil(request).answer, "ok request\tx");

    server.close();
    EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(path))) << "the name is removed";
}

#ifdef TEVUNA_LOCAL_CHANNEL_UNIX
// The temporary folder is shared: requests (with the paths of files) never go to a name that
// another user holds there.
TEST(LocalChannel, ANameHeldByAnotherUserIsNotAsked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a socket to another user needs root";
    const QString name = freshName();
    Recorder recorder;
    LocalChannelServer server([&recorder](const QByteArray &line) { return recorder(line); });
    ASSERT_TRUE(server.listen(name));
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(name));
    ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    auto request = ask(name, "request\texport\t/home/me/notes.ics\n");
    EXPECT_FALSE(serveUntil(request).ok);
    EXPECT_TRUE(recorder.lines.isEmpty());
    ::unlink(path.constData());
}
#endif

} // namespace
