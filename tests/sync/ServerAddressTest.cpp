// The server address as users type it, into the URL the account keeps.
#include "sync/ServerAddress.h"

#include <gtest/gtest.h>

using namespace tevuna;

namespace {

TEST(ServerAddress, ATypedAddressBecomesAUrlOrSaysWhyNot)
{
    const std::pair<const char *, const char *> cases[] = {
        // No scheme: https, but http to this machine.
        {"dav.example.com", "https://dav.example.com/"},
        {"dav.example.com:8443/dav/", "https://dav.example.com:8443/dav/"},
        {"127.0.0.1:5232", "http://127.0.0.1:5232/"},
        {"localhost:5232", "http://localhost:5232/"},
        {"[::1]:5232/cal/", "http://[::1]:5232/cal/"},
        {"  dav.example.com  ", "https://dav.example.com/"},
        // A scheme is kept where it may be used.
        {"https://dav.example.com/dav/", "https://dav.example.com/dav/"},
        {"HTTPS://dav.example.com", "https://dav.example.com/"},
        {"http://127.0.0.1:5232/", "http://127.0.0.1:5232/"},
        {"https://127.0.0.1:5232/", "https://127.0.0.1:5232/"},
        // Refused.
        {"http://dav.example.com/", nullptr},
        {"ftp://dav.example.com/", nullptr},
        {"webcal://dav.example.com/", nullptr},
        {"", nullptr},
        {"https://", nullptr},
    };
    for (const auto &[typed, expected] : cases) {
        // The error starts non-empty so that a success which forgets to clear it fails the isEmpty
        // check below.
        QString error = QStringLiteral("left over");
        const QUrl url = sync::serverUrlFromTyped(QString::fromUtf8(typed), &error);
        if (expected) {
            EXPECT_EQ(url.toString(), QString::fromLatin1(expected)) << typed;
            EXPECT_TRUE(error.isEmpty()) << typed;
        } else {
            EXPECT_TRUE(url.isEmpty()) << typed << " gave " << url.toString().toStdString();
            EXPECT_FALSE(error.isEmpty()) << typed;
        }
    }
    // A remote plain-http address and a foreign scheme give the same message, and the second call
    // replaces the first call's error.
    QString error;
    sync::serverUrlFromTyped(QStringLiteral("http://dav.example.com/"), &error);
    EXPECT_EQ(error, QStringLiteral("地址要以 https:// 开头。"));
    sync::serverUrlFromTyped(QStringLiteral("ftp://dav.example.com/"), &error);
    EXPECT_EQ(error, QStringLiteral("地址要以 https:// 开头。"));
}

} // namespace
