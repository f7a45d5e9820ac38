// A saying deleted on one of the simulation's computers while the server is away, in simulated
// time: whatever stops the deletion on its way to the server (the program killed at once, its
// sync state unwritable for a while and then killed, a quit and the list's file put back from
// before), it stays deleted there and reaches every computer once the server is back.

#include "sim_time.h"
#include "sim_world.h"

#include "core/uuid_text.h"

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr qint64 settleLimit = 600000;

void deleteOnFirst(SimWorld& world, const QUuid& id)
{
    world.actFor(0);
    world.computers[0].device->model->remove(id, world.now(0));
}

// Each computer fetches and sends in turn, twice.
bool exchange(SimWorld& world)
{
    bool settled = true;
    for (int round = 0; round < 2; ++round) {
        for (SimComputer& computer : world.computers) {
            computer.engine()->fetchChanges();
            settled = world.settle(settleLimit) && settled;
        }
    }
    return settled;
}

struct Interruption {
    const char* name;
    // Deletes the saying on the first computer and stops it.
    std::function<void(SimWorld&, const QUuid&)> deleteAndStop;
};

} // namespace

TEST(SimDeletionTest, ADeletionStaysAndReachesEveryComputerWhateverStopsItOnItsWay)
{
    const Interruption interruptions[] = {
        {"killed at once with the server away",
         [](SimWorld& world, const QUuid& id) {
             world.server.faults.away = true;
             deleteOnFirst(world, id);
             world.stop(0, true);
         }},
        {"the sync state unwritable for a while with the server away, then killed",
         [](SimWorld& world, const QUuid& id) {
             world.server.faults.away = true;
             world.freeze(0, QStringLiteral("sync-state.json"));
             deleteOnFirst(world, id);
             world.pass(1000);
             world.thaw(0);
             // Longer than the coordinator waits before it writes the state again, shorter than
             // the engine's pause.
             world.pass(30000);
             world.stop(0, true);
         }},
        {"quit with the server away, the list's file put back from before the deletion",
         [](SimWorld& world, const QUuid& id) {
             world.keepCopy(0, QStringLiteral("sayings.json"));
             world.server.faults.away = true;
             deleteOnFirst(world, id);
             world.pass(1000);
             world.stop(0, false);
             ASSERT_TRUE(world.putBack(0, QStringLiteral("sayings.json")));
         }},
    };
    for (const Interruption& interruption : interruptions) {
        SCOPED_TRACE(interruption.name);
        // A failed try is followed by a minute's pause. Each try hands the engine's state over, to
        // be written whatever became of the write before: the pause leaves the coordinator alone
        // to write again a state it could not write.
        WebDavSyncEngine::Timing timing = simulatedTiming();
        timing.firstRetry = timing.lastRetry = std::chrono::minutes(1);
        SimWorld world(1, timing);
        world.actFor(0);
        const QUuid kept = world.computers[0].device->add(QStringLiteral("Kept"));
        const QUuid gone = world.computers[0].device->add(QStringLiteral("Deleted"));
        ASSERT_TRUE(exchange(world));
        ASSERT_TRUE(world.computers[1].device->store().saying(gone));

        interruption.deleteAndStop(world, gone);
        world.server.faults.away = false;
        world.start(0);
        EXPECT_FALSE(world.computers[0].device->store().saying(gone)) << "at the start";
        ASSERT_TRUE(exchange(world));
        for (const SimComputer& computer : world.computers) {
            EXPECT_FALSE(computer.device->store().saying(gone)) << "computer " << computer.index;
            EXPECT_TRUE(computer.device->store().saying(kept)) << "computer " << computer.index;
        }
        EXPECT_TRUE(world.server.holdsMarker(uuidText(gone)));
    }
}

TEST(SimDeletionTest, ACollectionRemovedStaysRemovedWhenTheListsFileStillHoldsItAndTheFolderIsEmptied)
{
    const QString file = QStringLiteral("added-collections.json");
    struct Case {
        const char* name;
        // Removes the collection on the first computer and quits it, its list's file still
        // holding the collection.
        std::function<void(SimWorld&, const QString&)> removeAndQuit;
    };
    const auto remove = [](SimWorld& world, const QString& id) {
        world.actFor(0);
        world.computers[0].device->model->removeCollection(id, world.now(0));
    };
    const Case cases[] = {
        {"the list's file could not be saved at the removal",
         [&](SimWorld& world, const QString& id) {
             world.freeze(0, file);
             remove(world, id);
             ASSERT_TRUE(exchange(world));
             world.stop(0, false);
         }},
        {"the list's file put back from before the removal",
         [&](SimWorld& world, const QString& id) {
             world.keepCopy(0, file);
             remove(world, id);
             ASSERT_TRUE(exchange(world));
             world.stop(0, true);
             ASSERT_TRUE(world.putBack(0, file));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world(1);
        const SharedCollection stoics = stoicsCollection();
        world.actFor(0);
        world.computers[0].device->model->addCollection(stoics, world.now(0));
        ASSERT_TRUE(exchange(world));
        ASSERT_EQ(world.computers[1].device->collections().added().size(), 1);

        c.removeAndQuit(world, stoics.id());
        ASSERT_TRUE(world.server.holdsMarker(stoics.id()));
        ASSERT_TRUE(world.computers[1].device->collections().added().isEmpty());
        // The server loses the removal's marker: only what the first computer knows holds it.
        world.server.emptyFolder();
        world.start(0);
        ASSERT_TRUE(exchange(world));
        for (const SimComputer& computer : world.computers)
            EXPECT_TRUE(computer.device->collections().added().isEmpty()) << "computer " << computer.index;
        EXPECT_TRUE(world.server.holdsMarker(stoics.id()));
    }
}

TEST(SimDeletionTest, ACollectionAddedAgainAfterARemovalWhoseAnswerWasCutOffStaysAdded)
{
    // A world whose server lands the write whose answer it cuts off.
    SimWorld world(3);
    const SharedCollection stoics = stoicsCollection();
    world.actFor(0);
    world.computers[0].device->model->addCollection(stoics, world.now(0));
    ASSERT_TRUE(exchange(world));

    // The marker lands, but its answer never comes back (nor that of the choices' save before
    // it); the removal goes again and meets it. Away from the computers' periodic fetches.
    world.pass(5000);
    world.server.faults.cutOff = 2;
    world.actFor(0);
    world.computers[0].device->model->removeCollection(stoics.id(), world.now(0));
    world.pass(3);
    ASSERT_TRUE(world.server.holdsMarker(stoics.id()));
    // Added again at once: the fetch that follows the failed send reads the marker before the
    // adding goes.
    world.actFor(0);
    world.computers[0].device->model->addCollection(stoics, world.now(0));
    ASSERT_TRUE(exchange(world));
    for (const SimComputer& computer : world.computers)
        EXPECT_EQ(computer.device->collections().added().size(), 1) << "computer " << computer.index;
    EXPECT_FALSE(world.server.holdsMarker(stoics.id()));
}
