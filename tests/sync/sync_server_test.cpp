// The sync server's address rule and what the defaults keep of an account.

#include "core/user_defaults.h"
#include "sync/sync_server.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(SyncServerTest, AnAddressMustBeHttpsUnlessItIsOnThisComputer)
{
    struct Case {
        const char* typed;
        const char* address; // nullptr: refused
    };
    const Case cases[] = {
        {"https://cloud.example.org/remote.php/dav/files/ann/", "https://cloud.example.org/remote.php/dav/files/ann/"},
        {"  https://cloud.example.org/dav  ", "https://cloud.example.org/dav/"},
        {"HTTPS://cloud.example.org", "https://cloud.example.org/"},
        {"http://localhost:8080/dav/", "http://localhost:8080/dav/"},
        {"http://127.0.0.1/dav/", "http://127.0.0.1/dav/"},
        {"http://127.45.6.7/dav/", "http://127.45.6.7/dav/"},
        {"http://[::1]:81/dav/", "http://[::1]:81/dav/"},
        {"http://cloud.example.org/dav/", nullptr},
        {"http://192.168.1.5/dav/", nullptr},
        {"http://localhost.example.org/dav/", nullptr},
        {"http://128.0.0.1/dav/", nullptr},
        {"ftp://cloud.example.org/", nullptr},
        {"cloud.example.org/dav", nullptr},
        {"https://ann:secret@cloud.example.org/dav/", nullptr},
        {"https://cloud.example.org/dav/?x=1", nullptr},
        {"https://cloud.example.org/dav/#top", nullptr},
        {"https:///dav/", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto checked = SyncServer::checkedAddress(QString::fromUtf8(c.typed));
        if (c.address) {
            ASSERT_TRUE(std::holds_alternative<QUrl>(checked))
                << c.typed << ": " << std::get<QString>(checked).toStdString();
            EXPECT_EQ(std::get<QUrl>(checked).toString(), QString::fromUtf8(c.address)) << c.typed;
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(checked)) << c.typed;
            EXPECT_FALSE(std::get<QString>(checked).isEmpty()) << c.typed;
        }
    }
    const auto plain = SyncServer::checkedAddress(QStringLiteral("http://cloud.example.org/dav/"));
    EXPECT_TRUE(std::get<QString>(plain).contains(QLatin1String("https://"))) << "the sentence says what to use";
}

TEST(SyncServerTest, AnAccountIsCompleteOnlyWithEveryPartAndAnAllowedAddress)
{
    const QUrl address(QStringLiteral("https://cloud.example.org/dav/"));
    const auto account = SyncServer::complete(address, QStringLiteral("ann"), QStringLiteral("secret"));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->address, address);
    EXPECT_EQ(account->userName, QLatin1String("ann"));
    EXPECT_EQ(account->password, QLatin1String("secret"));
    EXPECT_FALSE(SyncServer::complete(address, QString(), QStringLiteral("secret")));
    EXPECT_FALSE(SyncServer::complete(address, QStringLiteral("ann"), QString()));
    EXPECT_FALSE(SyncServer::complete(QUrl(QStringLiteral("http://cloud.example.org/")), QStringLiteral("ann"),
                                      QStringLiteral("secret")));

    MemoryUserDefaults defaults;
    EXPECT_FALSE(SyncServer::kept(defaults));
    defaults.setString(QString(SyncServer::addressKey), QStringLiteral("https://cloud.example.org/dav/"));
    EXPECT_FALSE(SyncServer::kept(defaults)) << "no user name";
    defaults.setString(QString(SyncServer::userKey), QStringLiteral("ann"));
    ASSERT_TRUE(SyncServer::kept(defaults));
    EXPECT_EQ(SyncServer::kept(defaults)->address, address);
    // An address written by hand into the defaults passes the same rule.
    defaults.setString(QString(SyncServer::addressKey), QStringLiteral("http://cloud.example.org/dav/"));
    EXPECT_FALSE(SyncServer::kept(defaults));

    EXPECT_NE(SyncServer::secretKey(address, QStringLiteral("ann")),
              SyncServer::secretKey(address, QStringLiteral("bob")));
}
