/*
 * Checks the file helpers against what a disk can really hold: readRegular refusing anything but a
 * regular file and any file longer than its limit, writeWhole, linefile::write and
 * holidays::append leaving the earlier file untouched when a full disk makes them fail, and
 * privacy::keepPrivate closing a folder to all but the user. The tests build fifos, symlinks and
 * folders in a TempHome; the full-disk one mounts its own tmpfs and is skipped without root.
 */
#include "base/FileAccess.h"
#include "base/AppError.h"
#include "base/HolidaysFile.h"
#include "base/LineFile.h"
#include "base/Privacy.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tevuna;

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// lstat, so a link reports its own mode; 0 when the path is missing.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FileAccess, ReadsOnlyRegularFilesAndNeverWaitsOnOthers)
{
    test::TempHome home;
    put(home.path(QStringLiteral("memo.md")), "记事");
    ASSERT_EQ(::mkfifo(encoded(home.path(QStringLiteral("fifo.md"))).constData(), 0600), 0);
    QFile::link(QStringLiteral("/dev/zero"), home.path(QStringLiteral("zero.ics")));
    QFile::link(home.path(QStringLiteral("memo.md")), home.path(QStringLiteral("link.md")));
    QFile::link(home.path(QStringLiteral("gone")), home.path(QStringLiteral("dangling.md")));
    QDir(home.path()).mkdir(QStringLiteral("folder.md"));

    using fileio::Links;
    using fileio::ReadStatus;
    // Refuse rejects a link even to a regular file. A dangling link is itself there under Refuse,
    // so NotRegular, but Missing under Follow, where its target counts. Opening the fifo for
    // reading would block until a writer came, hanging the test.
    const struct {
        const char *name;
        Links links;
        ReadStatus status;
    } cases[] = {
        {"memo.md", Links::Refuse, ReadStatus::Ok},
        {"link.md", Links::Follow, ReadStatus::Ok},
        {"link.md", Links::Refuse, ReadStatus::NotRegular},
        {"dangling.md", Links::Refuse, ReadStatus::NotRegular},
        {"dangling.md", Links::Follow, ReadStatus::Missing},
        {"fifo.md", Links::Follow, ReadStatus::NotRegular},
        {"zero.ics", Links::Follow, ReadStatus::NotRegular},
        {"folder.md", Links::Follow, ReadStatus::NotRegular},
        {"none.md", Links::Follow, ReadStatus::Missing},
    };
    for (const auto &c : cases) {
        const QString path = home.path(QString::fromLatin1(c.name));
        const fileio::ReadResult result = fileio::readRegular(path, 1024, c.links);
        EXPECT_EQ(result.status, c.status) << c.name << " " << int(c.links);
        if (c.status == ReadStatus::Ok)
            EXPECT_EQ(result.bytes, QByteArray("记事"));
        else
            EXPECT_FALSE(fileio::refusal(path, result).isEmpty());
    }
}

TEST(FileAccess, TheLimitCountsTheBytesReadNotTheSizeTheFileGives)
{
    test::TempHome home;
    const QString path = home.path(QStringLiteral("list.ini"));
    put(path, QByteArray(100, 'x'));
    // The limit is inclusive: 100 bytes pass a limit of 100, not one of 99.
    EXPECT_EQ(fileio::readRegular(path, 100).status, fileio::ReadStatus::Ok);
    EXPECT_EQ(fileio::readRegular(path, 99).status, fileio::ReadStatus::TooLarge);
    // A regular file that says it is empty and is not.
    const fileio::ReadResult proc = fileio::readRegular(QStringLiteral("/proc/self/status"), 10);
    EXPECT_EQ(proc.status, fileio::ReadStatus::TooLarge);
    EXPECT_TRUE(proc.bytes.isEmpty());
}

// A small file system of its own, filled to the brim by the test.
class FullDisk : public ::testing::Test
{
protected:
    // Mounts over the TempHome folder, which exists before SetUp since home is a member.
    void SetUp() override
    {
        if (::mount("tmpfs", encoded(home.path()).constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        mounted = true;
    }
    void TearDown() override
    {
        // MNT_DETACH detaches even while a file there is still held open.
        if (mounted)
            ::umount2(encoded(home.path()).constData(), MNT_DETACH);
    }
    void fill()
    {
        QFile filler(home.path(QStringLiteral("filler")));
        // Unbuffered, so each 4096-byte write reaches the disk and the first short write ends the
        // loop with the disk full.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    QStringList names() const { return QDir(home.path()).entryList(QDir::Files, QDir::Name); }

    test::TempHome home;
    bool mounted = false;
};

TEST_F(FullDisk, AFailedWriteLeavesTheEarlierFileAndSaysSo)
{
    const QString path = home.path(QStringLiteral("memos.ics"));
    QString error;
    ASSERT_TRUE(fileio::writeWhole(path, "earlier", &error)) << error.toStdString();
    linefile::write(home.path(QStringLiteral("FormSize.ini")), {QStringLiteral("1")});
    const QString holidays = home.path(QStringLiteral("Holidays.ini"));
    put(holidays, "20270101,休,元旦\r\n");
    // The three files are written before filling, so they already hold their blocks.
    fill();

    // Small enough to stay in Qt's buffer until the flush, and large enough not to.
    for (const QByteArray &bytes : {QByteArray("later"), QByteArray(256 * 1024, 'l')}) {
        error.clear();
        // Each failed write must give its reason and leave memos.ics as it was.
        EXPECT_FALSE(fileio::writeWhole(path, bytes, &error)) << bytes.size();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(home.readFile(QStringLiteral("memos.ics")), QByteArray("earlier"));
    }
    EXPECT_THROW(linefile::write(home.path(QStringLiteral("FormSize.ini")), {QStringLiteral("0")}),
                 AppError);
    EXPECT_EQ(home.readFile(QStringLiteral("FormSize.ini")), QByteArray("1\r\n"));
    const calendar::RestDay day{20270207, calendar::RestKind::Work, "春节"};
    // holidays::append fails through its return and error text, not an exception, and leaves the
    // old lines.
    EXPECT_FALSE(holidays::append(holidays, {day}, &error));
    EXPECT_EQ(home.readFile(QStringLiteral("Holidays.ini")), QByteArray("20270101,休,元旦\r\n"));
    // Nothing half-written is left beside them.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("FormSize.ini"), QStringLiteral("Holidays.ini"),
                                    QStringLiteral("filler"), QStringLiteral("memos.ics")}));
}

TEST(Privacy, TheFolderAndWhatIsInItBecomeTheUsersAlone)
{
    test::TempHome home;
    const QString data = home.path(QStringLiteral("Data"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/backup")));
    const QString outside = home.path(QStringLiteral("outside.txt"));
    put(outside, "not ours to change");
    put(data + QStringLiteral("/UserData.db"), "db");
    put(data + QStringLiteral("/backup/UserData-20261213.db"), "copy");
    QFile::link(outside, data + QStringLiteral("/link.txt"));
    // Open modes first, so the test sees keepPrivate change them.
    for (const QString &path :
         {data, data + QStringLiteral("/backup"), outside, data + QStringLiteral("/UserData.db"),
          data + QStringLiteral("/backup/UserData-20261213.db")})
        ::chmod(encoded(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);

    // A 022 umask would give new files 0644 and folders 0755; the checks below show keepPrivate
    // reaches those made after it as well.
    const mode_t before = ::umask(022);
    privacy::keepPrivate(data);
    put(data + QStringLiteral("/UserData.db-wal"), "wal");
    QDir().mkdir(data + QStringLiteral("/pages"));
    ::umask(before);

    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(data + QStringLiteral("/backup")), 0700u);
    EXPECT_EQ(modeOf(data + QStringLiteral("/pages")), 0700u);
    EXPECT_EQ(modeOf(data + QStringLiteral("/UserData.db")), 0600u);
    EXPECT_EQ(modeOf(data + QStringLiteral("/UserData.db-wal")), 0600u);
    EXPECT_EQ(modeOf(data + QStringLiteral("/backup/UserData-20261213.db")), 0600u);
    EXPECT_EQ(modeOf(outside), 0644u) << "a link is never followed";
}

} // namespace
