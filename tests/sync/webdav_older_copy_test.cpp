// Two computers and a real Apache whose folder is put back from an older copy, as a backup's
// restore or a snapshot's rollback does (the files with the times they had), or as `cp -r` or a
// restore through the share does (the files with new times): what the computers knew last wins
// over what the copy holds, whatever the files' times say.

#include "webdav_device.h"

#include "core/uuid_text.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

SharedCollection collectionNamed(const QString& name)
{
    return SharedCollection(name, QStringLiteral("Ann"), QString(),
                            {Saying(QUuid::createUuid(), name + QStringLiteral(" say so."), {}, {}, {}, {}, {}, {}, 0,
                                    false, Date(1), {}, {}, 0, {})});
}

bool hasCollection(const SyncDevice& device, const SharedCollection& collection)
{
    const QList<SharedCollection> added = device.collections().added();
    return std::any_of(added.cbegin(), added.cend(),
                       [&](const SharedCollection& c) { return c.id() == collection.id(); });
}

struct PutBack {
    const char* name;
    bool keepTimes;
};

class WebDavOlderCopyTest : public ::testing::TestWithParam<PutBack> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Copies, WebDavOlderCopyTest,
                         ::testing::Values(PutBack{"WithItsFilesTimes", true}, PutBack{"WithNewTimes", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(WebDavOlderCopyTest, NothingAddedSinceGoesMissingAndNothingDeletedSinceComesBack)
{
    if (!LocalDavServer::isInstalled())
        GTEST_SKIP() << "apache2 is not installed";
    TestClock clock;
    LocalDavServer server;
    ASSERT_TRUE(server.start());
    SyncDevice laptop;
    SyncDevice desktop;
    attachWebDav(laptop, account(server));
    attachWebDav(desktop, account(server));
    const QString folder = server.davFolder() + QStringLiteral("/Quillet");
    const QString older = server.davFolder() + QStringLiteral("/../older-copy");

    const QUuid kept = laptop.add(QStringLiteral("Kept all along"));
    const QUuid deletedHere = laptop.add(QStringLiteral("Deleted on the laptop after the copy"));
    const QUuid deletedThere = desktop.add(QStringLiteral("Deleted on the desktop after the copy"));
    const SharedCollection addedAgain = collectionNamed(QStringLiteral("Stoics"));
    const SharedCollection removedSince = collectionNamed(QStringLiteral("Cynics"));
    laptop.model->addCollection(addedAgain, clock.now);
    laptop.model->addCollection(removedSince, clock.now);
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    laptop.model->removeCollection(addedAgain.id(), clock.now);
    ASSERT_TRUE(exchange({&laptop, &desktop}));

    // The server tells a file's time to the second: nothing changes in the second of the copy.
    ASSERT_TRUE(copyFolder(folder, older));
    QThread::msleep(1100);

    const QUuid addedSince = desktop.add(QStringLiteral("Added after the copy"));
    laptop.model->remove(deletedHere, clock.now);
    desktop.model->remove(deletedThere, clock.now);
    laptop.model->addCollection(addedAgain, clock.now);
    desktop.model->removeCollection(removedSince.id(), clock.now);
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    // Added and deleted after the copy, the deletion not yet heard of by the desktop.
    const QUuid briefly = laptop.add(QStringLiteral("Added and deleted after the copy"));
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    laptop.model->remove(briefly, clock.now);
    ASSERT_TRUE(waitSettled({&laptop}));

    ASSERT_TRUE(copyFolder(older, folder, GetParam().keepTimes));
    ASSERT_TRUE(exchange({&laptop, &desktop}, 3));
    for (const SyncDevice* device : {&laptop, &desktop}) {
        const char* which = device == &laptop ? "laptop" : "desktop";
        EXPECT_TRUE(device->store().saying(kept)) << which;
        EXPECT_TRUE(device->store().saying(addedSince)) << which;
        EXPECT_FALSE(device->store().saying(deletedHere)) << which;
        EXPECT_FALSE(device->store().saying(deletedThere)) << which;
        EXPECT_FALSE(device->store().saying(briefly)) << which;
        EXPECT_TRUE(hasCollection(*device, addedAgain)) << which;
        EXPECT_FALSE(hasCollection(*device, removedSince)) << which;
    }
    // A computer that comes later finds the same.
    SyncDevice later;
    attachWebDav(later, account(server));
    ASSERT_TRUE(waitSettled({&later}));
    EXPECT_EQ(later.store().sayings().size(), 2);
    EXPECT_TRUE(hasCollection(later, addedAgain));
    EXPECT_FALSE(hasCollection(later, removedSince));
}

// The folder goes with its mark file (removed by hand, a quota script, a share set up again):
// the computers make it again and send everything, deletions known included.
TEST(WebDavLostFolderTest, AFolderLostWithItsMarkIsMadeAgainWithNothingDeletedBack)
{
    if (!LocalDavServer::isInstalled())
        GTEST_SKIP() << "apache2 is not installed";
    TestClock clock;
    LocalDavServer server;
    ASSERT_TRUE(server.start());
    SyncDevice laptop;
    SyncDevice desktop;
    attachWebDav(laptop, account(server));
    attachWebDav(desktop, account(server));
    const QUuid kept = laptop.add(QStringLiteral("Kept"));
    const QUuid deleted = laptop.add(QStringLiteral("Deleted on the desktop"));
    const SharedCollection removed = collectionNamed(QStringLiteral("Cynics"));
    laptop.model->addCollection(removed, clock.now);
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    desktop.model->remove(deleted, clock.now);
    desktop.model->removeCollection(removed.id(), clock.now);
    ASSERT_TRUE(waitSettled({&desktop}));

    ASSERT_TRUE(QDir(server.davFolder() + QStringLiteral("/Quillet")).removeRecursively());
    // The laptop, which never read the deletions, looks first; the folder counts as gone only at
    // a second look a pause later, and each makes it again as soon as it knows.
    for (int look = 0; look < 2; ++look) {
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        const QDeadlineTimer pause(300);
        while (!pause.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(exchange({&laptop, &desktop}, 3));
    for (const SyncDevice* device : {&laptop, &desktop}) {
        const char* which = device == &laptop ? "laptop" : "desktop";
        EXPECT_TRUE(device->store().saying(kept)) << which;
        EXPECT_FALSE(device->store().saying(deleted)) << which;
        EXPECT_FALSE(hasCollection(*device, removed)) << which;
    }
}
