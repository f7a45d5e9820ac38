// One computer syncing with the simulation's server, with the engine's pauses as the program has
// them, in simulated time: what a listing that leaves out files the server still holds costs in
// requests while the user goes on adding sayings.

#include "sim_server.h"
#include "sim_time.h"
#include "sync_device.h"

#include "sync/webdav_sync_engine.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The stretch of simulated time whose requests are counted together.
constexpr qint64 window = 10000;

struct OneComputer {
    SimServer server{1};
    clock::Override clock{[] { return Date(820000000 + double(SimulatedTime::instance()->now()) / 1000); }};
    std::unique_ptr<SyncDevice> device;

    OneComputer()
    {
        SimulatedTime::instance()->restart();
        device = std::make_unique<SyncDevice>();
        device->sync->setHasAccount(true);
        device->sync->attach(std::make_unique<WebDavSyncEngine>(
            WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("secret")},
            device->sync->memory().state(), nullptr, &server.transport(0)));
    }
    ~OneComputer()
    {
        device.reset();
        // The answers still on their way reach no one, but the server must outlive them.
        pass(10);
    }

    void pass(qint64 milliseconds)
    {
        SimulatedTime::instance()->runUntil(SimulatedTime::instance()->now() + milliseconds);
    }
    bool settle()
    {
        return SimulatedTime::instance()->runUntil(
            [this] {
                const SyncEngine* engine = device->sync->engine();
                return server.isQuiet() && engine && qobject_cast<const WebDavSyncEngine*>(engine)->isIdle() &&
                       device->pending().isEmpty() && engine->state().pendingDatabaseChanges().isEmpty();
            },
            std::chrono::milliseconds(std::chrono::minutes(10)).count());
    }
    bool holds(const QUuid& id) const { return server.files().contains(uuidText(id)); }
};

} // namespace

TEST(SimListingTest, FilesTheListingLeavesOutAreNotSentAgainAtEveryTry)
{
    OneComputer c;
    QList<QUuid> before;
    for (int i = 0; i < 8; ++i)
        before.append(c.device->add(QStringLiteral("Before %1").arg(i)));
    const QUuid deleted = c.device->add(QStringLiteral("Deleted here"));
    ASSERT_TRUE(c.settle());
    c.device->store().remove(deleted);
    ASSERT_TRUE(c.settle());
    ASSERT_TRUE(c.server.holdsMarker(uuidText(deleted)));

    // From now on the listing leaves out every file so far, the marker among them.
    QSet<QString> unlisted;
    for (const QString& name : c.server.files().keys()) {
        if (!name.startsWith(u'.'))
            unlisted.insert(name);
    }
    c.server.faults.unlisted = unlisted;

    // The user adds a saying every two and a half seconds, for a minute and a half. Each costs a
    // send, the listing that teaches its tag and a read of it (those of the saying added last in a
    // window may fall into the next). The files left out cost one burst
    // when the listing first misses them (each sent again as a new file, its copy read after the
    // 412, and sent once more when the send held all the copies it may): no more after that.
    constexpr int addsPerWindow = 4;
    const qsizetype from = c.server.requests.size();
    QList<QUuid> added;
    for (int w = 0; w < 9; ++w) {
        SCOPED_TRACE(w);
        const qsizetype windowFrom = c.server.requests.size();
        for (int i = 0; i < addsPerWindow; ++i) {
            added.append(c.device->add(QStringLiteral("Added %1").arg(added.size())));
            c.pass(window / addsPerWindow);
        }
        const QStringList requests = c.server.requests.mid(windowFrom);
        EXPECT_LE(requests.size(), 3 * (addsPerWindow + 1) + (w == 0 ? 3 * unlisted.size() : 0))
            << requests.join(u'\n').toStdString();
    }
    const QStringList requests = c.server.requests.mid(from);
    for (const QString& name : unlisted)
        EXPECT_LE(requests.filter(QStringLiteral(" PUT %1 ").arg(name)).size(), 2) << name.toStdString();
    ASSERT_TRUE(c.settle());
    for (const QUuid& id : added)
        EXPECT_TRUE(c.holds(id));
    // Nothing is deleted for the files left out, here or there.
    for (const QUuid& id : before) {
        EXPECT_TRUE(c.device->store().saying(id));
        EXPECT_FALSE(c.server.holdsMarker(uuidText(id)));
    }
    EXPECT_TRUE(c.server.holdsMarker(uuidText(deleted)));

    // One of them is lost for real meanwhile: a later try finds it missing and sends it again.
    c.server.loseFile(uuidText(before.first()));
    c.pass(std::chrono::milliseconds(std::chrono::hours(2)).count());
    ASSERT_TRUE(c.settle());
    EXPECT_TRUE(c.holds(before.first()));
}
