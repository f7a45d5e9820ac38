// A saying deleted on one of the simulation's computers while the server is away, in simulated
// time: whatever stops the deletion on its way to the server (the program killed at once, its
// sync state unwritable for a while and then killed, a quit and the list's file put back from
// before, sync switched off at once and its state unreadable as it is switched on again), it stays
// deleted there and reaches every computer once the server is back.

#include "sim_time.h"
#include "sim_world.h"

#include "core/uuid_text.h"
#include "sync/webdav_protocol.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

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
            if (!computer.running)
                continue;
            computer.engine()->fetchChanges();
            settled = world.settle(settleLimit) && settled;
        }
    }
    return settled;
}

bool holds(const SimComputer& computer, const QString& collection)
{
    const QList<SharedCollection> added = computer.device->collections().added();
    return std::any_of(added.cbegin(), added.cend(),
                       [&](const SharedCollection& c) { return c.id() == collection; });
}

void setCollection(SimWorld& world, int computer, const SharedCollection& collection, bool added)
{
    world.actFor(computer);
    if (added)
        world.computers[computer].device->model->addCollection(collection, world.now(computer));
    else
        world.computers[computer].device->model->removeCollection(collection.id(), world.now(computer));
}

// Lets simulated time pass in small steps until the condition holds; gives whether it did.
bool passUntil(SimWorld& world, const std::function<bool()>& condition)
{
    for (int step = 0; step < 6000 && !condition(); ++step)
        world.pass(10);
    return condition();
}

struct Interruption {
    const char* name;
    // Deletes the saying on the first computer and stops it, or its sync for a while.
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
        {"sync switched off at once, its state unreadable as it is switched on again",
         [](SimWorld& world, const QUuid& id) {
             world.server.faults.away = true;
             deleteOnFirst(world, id);
             world.switchSync(0, false);
             world.pass(1000);
             world.freeze(0, QStringLiteral("sync-state.json"));
             world.switchSync(0, true);
             world.pass(1000);
             world.thaw(0);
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

TEST(SimDeletionTest, AnAddOrRemovalWhoseAnswerWasLostIsNotUndoneByTheOppositeActMadeBeforeTheNextFetch)
{
    struct Case {
        const char* name;
        // The act whose answer is lost: a removal, or an adding again after a removal.
        bool lostActAdds;
    };
    const Case cases[] = {
        {"a removal whose answer was lost, then the collection added again", false},
        {"an adding again whose answer was lost, then the collection removed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine waits a minute after the failed send: the user acts again before it tries.
        WebDavSyncEngine::Timing timing = simulatedTiming();
        timing.firstRetry = timing.lastRetry = std::chrono::minutes(1);
        SimWorld world(1, timing);
        const SharedCollection stoics = stoicsCollection();
        setCollection(world, 0, stoics, true);
        ASSERT_TRUE(exchange(world));
        if (c.lostActAdds) {
            setCollection(world, 0, stoics, false);
            ASSERT_TRUE(exchange(world));
        }

        // The server writes the collection's file, and its answer breaks off on its way.
        world.server.faults.cutOff = 1;
        world.server.faults.cutOffFile = stoics.id();
        world.server.faults.cutOffLands = true;
        setCollection(world, 0, stoics, c.lostActAdds);
        ASSERT_TRUE(passUntil(world, [&] { return world.server.faults.cutOff == 0; }));
        world.pass(100);
        ASSERT_EQ(world.server.holdsMarker(stoics.id()), !c.lostActAdds);

        // The user acts again, and the act goes before a fetch gets through: the next listing
        // breaks off too, and what is pending goes before the pause.
        setCollection(world, 0, stoics, !c.lostActAdds);
        world.server.faults.cutOff = 1;
        world.server.faults.cutOffFile.clear();
        world.server.faults.cutOffLands.reset();
        world.computers[0].engine()->fetchChanges();
        ASSERT_TRUE(passUntil(world, [&] { return world.server.faults.cutOff == 0; }));
        world.pass(1000);
        ASSERT_TRUE(exchange(world));
        for (const SimComputer& computer : world.computers)
            EXPECT_EQ(holds(computer, stoics.id()), !c.lostActAdds) << "computer " << computer.index;
        EXPECT_EQ(world.server.holdsMarker(stoics.id()), c.lostActAdds);
    }
}

TEST(SimDeletionTest, ARemovalMadeAfterACopySentAgainMetAnOlderMarkerIsWritten)
{
    SimWorld world(1);
    const SharedCollection stoics = stoicsCollection();
    setCollection(world, 0, stoics, true);
    ASSERT_TRUE(exchange(world));
    setCollection(world, 0, stoics, false);
    ASSERT_TRUE(exchange(world));
    world.server.takeCopy();
    setCollection(world, 0, stoics, true);
    ASSERT_TRUE(exchange(world));
    world.stop(1, false);
    world.stop(2, false);

    // The server goes back to a copy of its folder that holds the removal, and its listing leaves
    // the collection's file out: the first computer sends its copy again as a new file, and meets
    // the older marker.
    world.server.putBackCopy(true);
    world.server.faults.unlisted = {stoics.id()};
    world.computers[0].engine()->fetchChanges();
    const QString read = QStringLiteral("0 GET %1 200").arg(stoics.id());
    ASSERT_TRUE(passUntil(world, [&] { return world.server.requests.contains(read); }));
    world.pass(100);

    // Removed before the copy goes again.
    setCollection(world, 0, stoics, false);
    ASSERT_TRUE(world.settle(settleLimit));
    world.server.faults.unlisted.clear();
    world.start(1);
    world.start(2);
    ASSERT_TRUE(exchange(world));
    for (const SimComputer& computer : world.computers)
        EXPECT_FALSE(holds(computer, stoics.id())) << "computer " << computer.index;
    EXPECT_TRUE(world.server.holdsMarker(stoics.id()));
}

TEST(SimDeletionTest, ACopySentAgainIntoAFolderMadeAgainYieldsToARemovalItsComputerNeverSaw)
{
    SimWorld world(1);
    ASSERT_TRUE(exchange(world));
    // The first computer's sync state from before the collection was added.
    world.keepCopy(0, QStringLiteral("sync-state.json"));
    const SharedCollection stoics = stoicsCollection();
    setCollection(world, 0, stoics, true);
    ASSERT_TRUE(exchange(world));
    world.stop(0, false);
    setCollection(world, 1, stoics, false);
    setCollection(world, 2, stoics, false);
    ASSERT_TRUE(exchange(world));

    ASSERT_TRUE(world.putBack(0, QStringLiteral("sync-state.json")));
    world.server.loseFolder(true);
    ASSERT_TRUE(exchange(world));
    ASSERT_TRUE(world.server.holdsMarker(stoics.id()));
    // The first computer finds the folder made again, its listing behind: the collection's copy
    // goes into it, sent again as everything is, and meets the marker there.
    world.server.faults.unlisted = {stoics.id()};
    world.start(0);
    ASSERT_TRUE(world.settle(settleLimit));
    world.server.faults.unlisted.clear();
    ASSERT_TRUE(exchange(world));
    for (const SimComputer& computer : world.computers)
        EXPECT_FALSE(holds(computer, stoics.id())) << "computer " << computer.index;
    EXPECT_TRUE(world.server.holdsMarker(stoics.id()));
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

TEST(SimDeletionTest, ARemovalAfterAMarkerSentAgainMetACopyMadeSinceGoesOverThatCopy)
{
    SimWorld world(1);
    const SharedCollection stoics = stoicsCollection();
    setCollection(world, 0, stoics, true);
    ASSERT_TRUE(exchange(world));
    setCollection(world, 0, stoics, false);
    ASSERT_TRUE(exchange(world));
    world.stop(2, false);

    // The server loses the removal's marker while the first computer is away, and the second
    // adds the collection again into the emptied folder.
    world.stop(0, false);
    world.server.emptyFolder();
    setCollection(world, 1, stoics, true);
    ASSERT_TRUE(world.settle(settleLimit));
    ASSERT_FALSE(world.server.holdsMarker(stoics.id()));

    // Back, the first computer finds no file of the collection listed and sends its marker again
    // as a new file: it meets the copy made since, and reads it. Its user adds the collection and
    // removes it again at once, and the folder is lost before the next fetch.
    world.server.faults.unlisted = {stoics.id()};
    world.server.requests.clear();
    world.start(0);
    const QString read = QStringLiteral("0 GET %1 200").arg(stoics.id());
    for (int step = 0; step < 60000 && !world.server.requests.contains(read); ++step)
        world.pass(1);
    ASSERT_TRUE(world.server.requests.contains(read));
    setCollection(world, 0, stoics, true);
    setCollection(world, 0, stoics, false);
    world.server.faults.unlisted.clear();
    world.server.loseFolder(false);
    ASSERT_TRUE(exchange(world));
    world.start(2);
    ASSERT_TRUE(exchange(world));
    for (const SimComputer& computer : world.computers)
        EXPECT_FALSE(holds(computer, stoics.id())) << "computer " << computer.index;
    EXPECT_TRUE(world.server.holdsMarker(stoics.id()));
}

TEST(SimDeletionTest, ACollectionBroughtToAnotherAccountGoesOverTheRemovalsInItsFolder)
{
    struct Case {
        const char* name;
        // What happens while the first computer is signed out, before its user adds the
        // collection again, and after the sign-in.
        std::function<void(SimWorld&)> whileSignedOut;
        std::function<void(SimWorld&)> afterSignIn;
        // Of the copy the folder holds at the end.
        qint64 generation;
    };
    const auto nothing = [](SimWorld&) {};
    const Case cases[] = {
        {"the marker it knew read at the sign-in", nothing, nothing, 2},
        {"the marker it knew read after a restart, the server away until then",
         [](SimWorld& world) { world.server.faults.away = true; },
         [](SimWorld& world) {
             world.stop(0, false);
             world.server.faults.away = false;
             world.start(0);
         },
         2},
        {"the folder emptied, while a stopped computer knows the marker",
         [](SimWorld& world) {
             world.stop(1, false);
             world.server.emptyFolder();
         },
         [](SimWorld& world) {
             ASSERT_TRUE(exchange(world));
             world.start(1);
         },
         2},
        {"added and removed again on another computer meanwhile",
         [](SimWorld& world) {
             for (const bool added : {true, false}) {
                 setCollection(world, 1, stoicsCollection(), added);
                 world.computers[1].engine()->fetchChanges();
                 world.pass(60000);
             }
         },
         nothing, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world(1);
        const SharedCollection stoics = stoicsCollection();
        setCollection(world, 0, stoics, true);
        ASSERT_TRUE(exchange(world));
        setCollection(world, 0, stoics, false);
        ASSERT_TRUE(exchange(world));
        ASSERT_TRUE(world.server.holdsMarker(stoics.id()));

        // Added again while signed out, the user's last act on it; the user name typed in
        // another letter case at the sign-in is another account here, over the same folder.
        world.signOut(0);
        c.whileSignedOut(world);
        setCollection(world, 0, stoics, true);
        world.signIn(0, QStringLiteral("Ann"));
        world.pass(1000);
        c.afterSignIn(world);
        ASSERT_TRUE(exchange(world));

        for (const SimComputer& computer : world.computers)
            EXPECT_TRUE(holds(computer, stoics.id())) << "computer " << computer.index;
        // Written over the removal, one generation on from it.
        const auto file = world.server.files().constFind(stoics.id());
        ASSERT_NE(file, world.server.files().cend());
        QString why;
        const std::optional<webdav::RecordFile> record = webdav::decodeRecordFile(file->content, &why);
        ASSERT_TRUE(record) << qPrintable(why);
        EXPECT_FALSE(record->deleted);
        EXPECT_EQ(record->generation, c.generation);
    }
}

TEST(SimDeletionTest, ADeletionStillToGoAtASwitchToAnotherAccountOverTheSameFolderStillGoes)
{
    struct Case {
        const char* name;
        // Makes the record on the first computer and gives its name; deletes it there.
        std::function<QString(SimWorld&)> make;
        std::function<void(SimWorld&, const QString&)> remove;
        // Whether a computer still holds it.
        std::function<bool(const SimComputer&, const QString&)> held;
    };
    const Case cases[] = {
        {"a saying",
         [](SimWorld& world) {
             world.actFor(0);
             return uuidText(world.computers[0].device->add(QStringLiteral("Words")));
         },
         [](SimWorld& world, const QString& name) { deleteOnFirst(world, *uuidFromText(name)); },
         [](const SimComputer& computer, const QString& name) {
             return bool(computer.device->store().saying(*uuidFromText(name)));
         }},
        {"an added collection",
         [](SimWorld& world) {
             setCollection(world, 0, stoicsCollection(), true);
             return stoicsCollection().id();
         },
         [](SimWorld& world, const QString&) { setCollection(world, 0, stoicsCollection(), false); },
         [](const SimComputer& computer, const QString& name) { return holds(computer, name); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world(1);
        const QString name = c.make(world);
        ASSERT_TRUE(exchange(world));
        ASSERT_TRUE(c.held(world.computers[1], name));

        // Deleted, and before it goes, the user name typed in another letter case: another
        // account here, over the same folder.
        world.server.faults.away = true;
        c.remove(world, name);
        world.signOut(0);
        world.signIn(0, QStringLiteral("Ann"));
        world.pass(1000);
        world.server.faults.away = false;
        ASSERT_TRUE(exchange(world));

        for (const SimComputer& computer : world.computers)
            EXPECT_FALSE(c.held(computer, name)) << "computer " << computer.index;
        EXPECT_TRUE(world.server.holdsMarker(name));
    }
}

TEST(SimDeletionTest, ACollectionAddedAgainWhileTheServerRefusesToGiveItsFileStaysAdded)
{
    SimWorld world(1);
    const SharedCollection stoics = stoicsCollection();
    setCollection(world, 0, stoics, true);
    ASSERT_TRUE(exchange(world));

    // The server writes the collection's file but answers 409 to every read of it: the removal's
    // marker goes, and the adding again made next meets it (412) without its copy being readable.
    world.server.faults.refusedRead = stoics.id();
    world.server.faults.refusedReadStatus = 409;
    setCollection(world, 0, stoics, false);
    ASSERT_TRUE(world.settle(settleLimit));
    ASSERT_TRUE(world.server.holdsMarker(stoics.id()));
    setCollection(world, 0, stoics, true);
    world.pass(60000);

    world.server.faults.refusedRead.clear();
    ASSERT_TRUE(exchange(world));
    for (const SimComputer& computer : world.computers)
        EXPECT_TRUE(holds(computer, stoics.id())) << "computer " << computer.index;
    EXPECT_FALSE(world.server.holdsMarker(stoics.id()));
}
