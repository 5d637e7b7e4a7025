// The account's password in a real secret store: GNOME Keyring on a private session bus of
// the test's own (keyring_session.sh), and no store at all.
#include "sync/PasswordStore.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace tevuna;
using sync::PasswordResult;

namespace {

const QUrl kServer(QStringLiteral("https://dav.example/"));

bool storeExpected()
{
    return qEnvironmentVariableIsSet("TEVUNA_TEST_KEYRING");
}

// Whether any file under the folder holds these bytes.
bool anyFileHolds(const QString &folder, const QByteArray &bytes)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            return true;
    }
    return false;
}

TEST(PasswordStore, KeepsEachAccountsPasswordInTheStoreAndNowhereElse)
{
    if (!storeExpected())
        GTEST_SKIP() << "needs the keyring session (keyring_session.sh)";
    test::TempHome home;
    const QString secret = QStringLiteral("密码 correct-horse-battery");
    ASSERT_TRUE(sync::writePassword(kServer, QStringLiteral("mei"), secret).ok());
    ASSERT_TRUE(sync::writePassword(kServer, QStringLiteral("li"), QStringLiteral("other")).ok());
    QString read;
    const PasswordResult got = sync::readPassword(kServer, QStringLiteral("mei"), &read);
    ASSERT_TRUE(got.ok()) << got.message.toStdString();
    EXPECT_EQ(read, secret);
    ASSERT_TRUE(sync::readPassword(kServer, QStringLiteral("li"), &read).ok());
    EXPECT_EQ(read, QStringLiteral("other"));
    // The same user on another server is another account.
    EXPECT_EQ(sync::readPassword(QUrl(QStringLiteral("https://other.example/")),
                                 QStringLiteral("mei"), &read)
                  .kind,
              PasswordResult::Kind::NotFound);
    // Not in the program's folder, not in a plain file anywhere in the user's home.
    EXPECT_FALSE(anyFileHolds(home.path(), secret.toUtf8()));
    EXPECT_FALSE(anyFileHolds(QDir::homePath(), secret.toUtf8()));

    ASSERT_TRUE(sync::removePassword(kServer, QStringLiteral("mei")).ok());
    EXPECT_EQ(sync::readPassword(kServer, QStringLiteral("mei"), &read).kind,
              PasswordResult::Kind::NotFound);
    EXPECT_TRUE(sync::removePassword(kServer, QStringLiteral("mei")).ok());
    ASSERT_TRUE(sync::removePassword(kServer, QStringLiteral("li")).ok());
}

TEST(PasswordStore, WithoutAStoreSaysSoAndWritesNothing)
{
    if (storeExpected())
        GTEST_SKIP() << "a store answers here";
    test::TempHome home;
    const PasswordResult kept =
        sync::writePassword(kServer, QStringLiteral("mei"), QStringLiteral("nowhere-secret"));
    EXPECT_EQ(kept.kind, PasswordResult::Kind::NoStore) << kept.message.toStdString();
    EXPECT_TRUE(kept.message.contains(QStringLiteral("密码保管")));
    QString read;
    EXPECT_FALSE(sync::readPassword(kServer, QStringLiteral("mei"), &read).ok());
    EXPECT_FALSE(anyFileHolds(QDir::homePath(), "nowhere-secret"));
}

} // namespace
