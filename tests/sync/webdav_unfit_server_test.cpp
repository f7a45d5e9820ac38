// A server that takes every conditional write (nginx's WebDAV module, started by the test) is
// refused when the folder is made, before anything of the user's is written to it.

#include "webdav_device.h"

#include "support/local_nginx_dav_server.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

TEST(WebDavUnfitServerTest, AServerThatTakesEveryConditionalWriteGetsNothingAndTheStatusSaysWhy)
{
    if (!LocalNginxDavServer::isInstalled())
        GTEST_SKIP() << "nginx with its WebDAV module is not installed";
    LocalNginxDavServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    TestClock clock;
    SyncDevice laptop;
    laptop.model->add(QStringLiteral("Slow is smooth."), QStringLiteral("Anon"), 0, clock.now);
    laptop.model->add(QStringLiteral("Measure twice."), QString(), 0, clock.now);
    attachWebDav(laptop, WebDavAccount{server.url(), QStringLiteral("ann"), QStringLiteral("correct horse")});

    const CloudSync::Status refused = CloudSync::Status::problem(
        QStringLiteral("Your sync server doesn't refuse conflicting changes (If-Match, If-None-Match), so Quillet "
                       "can't keep your devices from writing over each other. Nothing is sent; your list is safe "
                       "here."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return laptop.sync->status() == refused; }, 30000))
        << laptop.sync->status().text().toStdString() << "\n"
        << server.requests().join(u'\n').toStdString();
    // Whatever was on its way has arrived.
    QTest::qWait(200);

    // The folder was made, and nothing is in it: no mark, no record, no test file.
    const QDir zone(server.davFolder() + QStringLiteral("/Quillet"));
    EXPECT_TRUE(zone.exists());
    EXPECT_TRUE(zone.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << zone.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();
    EXPECT_EQ(QDir(server.davFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Quillet")});
    // Everything waits here, the folder's making too.
    EXPECT_FALSE(laptop.pending().isEmpty());
    EXPECT_FALSE(webDavEngine(laptop)->state().pendingDatabaseChanges().isEmpty());
}
