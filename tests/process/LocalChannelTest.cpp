// The channel between starts of the program: the server answers in this thread's event loop
// while a client, as a later start does, sends from another thread and blocks.
#include "process/LocalChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <cctype>
#include <future>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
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
    Delivery delivery = Delivery::NoServer;
    QByteArray answer;
};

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

// Every test has folders of its own: a runtime folder ($XDG_RUNTIME_DIR), a temporary folder
// as open as /tmp ($TMPDIR) and the user's own folder the channel is given; the environment
// is put back after.
class LocalChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        runtime = m_root.filePath(QStringLiteral("run"));
        temp = m_root.filePath(QStringLiteral("tmp"));
        own = m_root.filePath(QStringLiteral("own"));
        ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
        ASSERT_EQ(::mkdir(QFile::encodeName(temp).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 01777), 0);
        ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0755), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    void TearDown() override
    {
        restore("XDG_RUNTIME_DIR", m_runtimeBefore);
        restore("TMPDIR", m_tempBefore);
    }

    std::future<Reply> ask(const QString &name, const QByteArray &bytes, int answerTimeoutMs = 5000)
    {
        return std::async(std::launch::async, [=, folder = own] {
            Reply r;
            r.delivery = sendToLocalChannel(name, folder, bytes, 3000, &r.answer, answerTimeoutMs);
            return r;
        });
    }
    std::future<Delivery> tell(const QString &name, const QByteArray &bytes,
                               int connectTimeoutMs = 3000)
    {
        return std::async(std::launch::async, [=, folder = own] {
            return sendToLocalChannel(name, folder, bytes, connectTimeoutMs);
        });
    }

    QString runtime, temp, own;

private:
    static void restore(const char *variable, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(variable, *value);
        else
            qunsetenv(variable);
    }
    static std::optional<QByteArray> current(const char *variable)
    {
        return qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable))
                                                   : std::nullopt;
    }

    std::optional<QByteArray> m_runtimeBefore = current("XDG_RUNTIME_DIR");
    std::optional<QByteArray> m_tempBefore = current("TMPDIR");
    QTemporaryDir m_root;
};

TEST_F(LocalChannel, LinesReachTheServerInOrderAndRequestsGetTheirOneLineAnswer)
{
    const QString name = freshName();
    Recorder recorder;
    LocalChannelServer server([&recorder](const QByteArray &line) { return recorder(line); });
    ASSERT_TRUE(server.listen(name, own));

    auto activation = tell(name, "activate\n");
    EXPECT_EQ(serveUntil(activation), Delivery::Done);
    auto request = ask(name, "request\texport\t/tmp/a b.ics\n");
    const Reply reply = serveUntil(request);
    EXPECT_EQ(reply.delivery, Delivery::Done);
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

// A later start tells "nobody is there yet" (it may wait and try again) from "it took the
// request and gave no answer" (it must not send it again: it may have been done).
TEST_F(LocalChannel, WithoutAServerOrAnAnswerTheCallerIsToldWhich)
{
    const QString name = freshName();
    auto nobody = tell(name, "activate\n", 300);
    EXPECT_EQ(serveUntil(nobody), Delivery::NoServer);
    auto once = tell(name, "activate\n", 0);
    EXPECT_EQ(serveUntil(once), Delivery::NoServer);

    // A server that takes the line but never answers: the caller gives up at its deadline.
    LocalChannelServer silent([](const QByteArray &) { return QByteArray(); });
    ASSERT_TRUE(silent.listen(name, own));
    auto unanswered = ask(name, "request\tapply\n", 400);
    EXPECT_EQ(serveUntil(unanswered).delivery, Delivery::NoAnswer);
}

TEST_F(LocalChannel, ANameLeftByAStartThatDiedIsTakenOverAndOnlyTheUserMayOpenIt)
{
    const QString name = freshName();
#ifdef TEVUNA_LOCAL_CHANNEL_UNIX
    const QByteArray path = QFile::encodeName(QDir(runtime).filePath(name));
#else
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(name));
#endif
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
    ASSERT_TRUE(server.listen(name, own));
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

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Where the channel goes as the folders around it stand: the runtime folder when it is the
// user's alone, else the user's own folder in the temporary folder, else the folder given.
struct Place {
    const char *story;
    bool needsRoot; // giving a folder to another account
    // Arranges the runtime, temporary and own folders (the channel's name is given).
    void (*arrange)(const QString &runtime, const QString &temp, const QString &own,
                    const QString &name);
    enum Where { Runtime, Temp, Own } where;
};

void PrintTo(const Place &place, std::ostream *out)
{
    *out << place.story;
}

QString userFolderIn(const QString &temp)
{
    return QDir(temp).filePath(QStringLiteral("tevuna-%1").arg(::geteuid()));
}

const Place kPlaces[] = {
    {"a private runtime folder", false, [](auto &, auto &, auto &, auto &) {}, Place::Runtime},
    {"no runtime folder", false,
     [](auto &, auto &, auto &, auto &) { qunsetenv("XDG_RUNTIME_DIR"); }, Place::Temp},
    {"a runtime folder others may enter", false,
     [](auto &runtime, auto &, auto &, auto &) { ::chmod(encoded(runtime).constData(), 0711); },
     Place::Temp},
    {"a runtime folder that is a link", false,
     [](auto &runtime, auto &, auto &, auto &) {
         ::rename(encoded(runtime).constData(), encoded(runtime + "-real").constData());
         ::symlink(encoded(runtime + "-real").constData(), encoded(runtime).constData());
     },
     Place::Temp},
    {"a file of the user under the name in the runtime folder, left alone", false,
     [](auto &runtime, auto &, auto &, auto &name) {
         QFile file(QDir(runtime).filePath(name));
         file.open(QIODevice::WriteOnly);
     },
     Place::Temp},
    {"the name in the temporary folder taken by another account", true,
     [](auto &, auto &temp, auto &, auto &) {
         qunsetenv("XDG_RUNTIME_DIR");
         ::mkdir(encoded(userFolderIn(temp)).constData(), 0700);
         ::chown(encoded(userFolderIn(temp)).constData(), 65534, 65534);
     },
     Place::Own},
    {"the name in the temporary folder is a link", false,
     [](auto &runtime, auto &temp, auto &, auto &) {
         qunsetenv("XDG_RUNTIME_DIR");
         ::symlink(encoded(runtime).constData(), encoded(userFolderIn(temp)).constData());
     },
     Place::Own},
    {"the folder in the temporary folder open to others", false,
     [](auto &, auto &temp, auto &, auto &) {
         qunsetenv("XDG_RUNTIME_DIR");
         ::mkdir(encoded(userFolderIn(temp)).constData(), 0700);
         ::chmod(encoded(userFolderIn(temp)).constData(), 0777);
     },
     Place::Own},
};

class ChannelPlace : public LocalChannel, public ::testing::WithParamInterface<Place>
{};

TEST_P(ChannelPlace, TheChannelIsInTheUsersOwnFolderAndGoesWhenClosed)
{
    const Place &place = GetParam();
    if (place.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another account needs root";
    const QString name = freshName();
    place.arrange(runtime, temp, own, name);
    const QString userFile = QDir(runtime).filePath(name);
    const bool hasUserFile = QFileInfo(userFile).isFile();
    const QString folder = place.where == Place::Runtime ? runtime
                           : place.where == Place::Temp  ? userFolderIn(temp)
                                                         : own;
    Recorder recorder;
    LocalChannelServer server([&recorder](const QByteArray &line) { return recorder(line); });
    ASSERT_TRUE(server.listen(name, own));

    const QByteArray path = encoded(QDir(folder).filePath(name));
    struct stat found {};
    ASSERT_EQ(::lstat(path.constData(), &found), 0) << "not in " << folder.toStdString();
    EXPECT_TRUE(S_ISSOCK(found.st_mode));
    EXPECT_EQ(found.st_uid, ::geteuid());
    EXPECT_EQ(found.st_mode & 0777, 0600u);
    struct stat around {};
    ASSERT_EQ(::lstat(encoded(folder).constData(), &around), 0);
    EXPECT_TRUE(S_ISDIR(around.st_mode));
    EXPECT_EQ(around.st_uid, ::geteuid());
    if (place.where != Place::Own) {
        EXPECT_EQ(around.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(temp).filePath(name)))
        << "straight in the temporary folder";
    auto request = ask(name, "request\tx\n");
    EXPECT_EQ(serveUntil(request).answer, "ok request\tx");

    server.close();
    EXPECT_NE(::lstat(path.constData(), &found), 0) << "the name is removed";
    if (hasUserFile) {
        EXPECT_TRUE(QFileInfo(userFile).isFile()) << "the user's file is left alone";
    }
}

// The story as the case's name: "no runtime folder" reads NoRuntimeFolder.
std::string caseName(const ::testing::TestParamInfo<Place> &info)
{
    std::string name;
    bool upper = true;
    for (const char *c = info.param.story; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = !std::isalnum(static_cast<unsigned char>(*c));
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Folders, ChannelPlace, ::testing::ValuesIn(kPlaces), caseName);

// A caller started without the runtime folder's variable, or a server that could not listen
// in the best place: the caller looks in every place, past what a killed server left.
TEST_F(LocalChannel, TheCallerFindsTheServerInAnyPlacePastAStaleName)
{
    const QString name = freshName();
    const QByteArray stale = encoded(QDir(runtime).filePath(name));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, stale.constData(), size_t(stale.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);

    const QByteArray runtimeVariable = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    Recorder recorder;
    LocalChannelServer server([&recorder](const QByteArray &line) { return recorder(line); });
    ASSERT_TRUE(server.listen(name, own));
    qputenv("XDG_RUNTIME_DIR", runtimeVariable);
    auto request = ask(name, "request\ty\n");
    EXPECT_EQ(serveUntil(request).answer, "ok request\ty");
}

// Requests carry the paths of files: they never go to a name that another account holds.
TEST_F(LocalChannel, ANameHeldByAnotherUserIsNotAsked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a socket to another user needs root";
    const QString name = freshName();
    Recorder recorder;
    LocalChannelServer server([&recorder](const QByteArray &line) { return recorder(line); });
    ASSERT_TRUE(server.listen(name, own));
    const QByteArray path = encoded(QDir(runtime).filePath(name));
    ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    auto request = ask(name, "request\texport\t/home/me/notes.ics\n");
    EXPECT_EQ(serveUntil(request).delivery, Delivery::NoServer);
    EXPECT_TRUE(recorder.lines.isEmpty());
}

#endif

} // namespace
