// The collections' kind of story. A collection is the one record that is made again after its
// deletion, and each making again and removal counts one generation on: the stories here bring
// copies and markers of the same generation together (two computers acting at once or while the
// server is away, a removal sent again into a folder made again or put back, a computer's files
// put back), and each story ends with a scene where a removal and a copy of the same
// generation meet, each on its way to the other.

#include "sim_story.h"

#include "sim_losses.h"

#include <algorithm>

namespace quillet::testing {

void SimStory::playCollections(int steps, bool settings)
{
    std::seed_seq own{seed_, 0xc011ec7u};
    random_.seed(own);
    settings_on_ = settings;
    for (int i = 0; i < steps; ++i) {
        ++step_;
        liftDue();
        const int kind = below(100);
        if (kind < 45) {
            collectionsUserStep();
        } else if (kind < 52) {
            programStep();
        } else if (kind < 62) {
            collectionsProgramStep();
        } else if (kind < 78) {
            collectionsServerStep();
            // The users act at once, before any computer has seen the folder as it is now.
            if (chance(60))
                collectionsUserStep();
        } else if (kind < 88) {
            fetchStep();
        } else {
            timePasses();
        }
        maybeSettingsStep();
        world_.pass(below(1500));
    }
    collectionsScene();
}

void SimStory::collectionsUserStep()
{
    // Mostly the first collection, so that the acts meet; often on two computers at once, each
    // before it could learn of the other's act.
    const QList<SharedCollection>& all = sharedCollections();
    // The last collection is the closing scene's alone.
    const SharedCollection& collection = all.at(chance(85) ? 0 : below(int(all.size()) - 1));
    const int computer = userComputer();
    QList<int> acting{computer};
    if (chance(40)) {
        QList<int> others;
        for (const SimComputer& other : world_.computers) {
            if (other.running && other.index != computer)
                others.append(other.index);
        }
        if (!others.isEmpty())
            acting.append(others.at(below(int(others.size()))));
    }
    for (const int c : acting)
        toggleCollection(c, collection);
}

void SimStory::toggleCollection(int computer, const SharedCollection& collection)
{
    SyncDevice& device = *world_.computers[computer].device;
    world_.actFor(computer);
    const auto choicesBefore = choicesValue(device);
    const auto statesBefore = stateValues(device);
    const QString id = collection.id();
    bool present = false;
    for (const SharedCollection& added : device.collections().added())
        present = present || added.id() == id;
    if (present) {
        device.model->removeCollection(id, world_.now(computer));
        note(QStringLiteral("c%1 removes collection %2").arg(computer).arg(collection.name));
    } else {
        device.model->addCollection(collection, world_.now(computer));
        note(QStringLiteral("c%1 adds collection %2").arg(computer).arg(collection.name));
    }
    recordCollection(computer, id, !present);
    if (world_.computers[computer].running)
        recordChoices(computer, choicesBefore, statesBefore);
}

void SimStory::collectionsProgramStep()
{
    // A computer stopped for a while knows nothing of what goes on meanwhile: when it starts, it
    // sends what it knew, perhaps from its sync state or its list put back from an older copy.
    const int computer = below(SimWorld::computerCount);
    SimComputer& c = world_.computers[computer];
    if (!c.running) {
        if (chance(50))
            putBackCopy(computer);
        world_.start(computer);
        note(QStringLiteral("c%1 starts").arg(computer));
    } else if (chance(50)) {
        const bool killed = chance(30);
        const auto before = holdingsOf(world_);
        world_.stop(computer, killed);
        markLost(*before, *holdingsOf(world_), record_);
        note(QStringLiteral("c%1 stops for a while").arg(computer));
    } else {
        const QString copied = chance(50) ? QStringLiteral("sync-state.json") : QStringLiteral("added-collections.json");
        world_.keepCopy(computer, copied);
        note(QStringLiteral("c%1's %2 is copied").arg(computer).arg(copied));
    }
}

void SimStory::collectionsScene()
{
    // A computer whose sync state was put back from before it learned of a collection removes
    // it: its engine knows nothing of the collection's file, so its marker is of the first
    // generation, that of the copy the others know. The marker lands in a folder that lost that
    // copy, and the others meet it where they knew the copy (or their copy, sent again, meets it
    // on its way): they must take it, as its user had seen the add. On a collection no story
    // adds before, so that every copy is of the first generation, and at the end, so that
    // nothing takes the marker away again.
    const SharedCollection& collection = sharedCollections().last();
    ++step_;
    for (const Lifting& due : std::as_const(lifting_)) {
        due.lift();
        note(QStringLiteral("ends: ") + due.what);
    }
    lifting_.clear();
    for (SimComputer& c : world_.computers) {
        if (!c.running) {
            world_.start(c.index);
            note(QStringLiteral("c%1 starts").arg(c.index));
        }
    }
    const int adder = below(SimWorld::computerCount);
    const int remover = (adder + 1 + below(SimWorld::computerCount - 1)) % SimWorld::computerCount;
    const auto presentOn = [&](int computer) {
        const auto added = world_.computers[computer].device->collections().added();
        return std::any_of(added.cbegin(), added.cend(), [&](const SharedCollection& c) { return c.id() == collection.id(); });
    };
    world_.keepCopy(remover, QStringLiteral("sync-state.json"));
    note(QStringLiteral("c%1's sync-state.json is copied").arg(remover));
    if (!presentOn(adder))
        toggleCollection(adder, collection);
    world_.pass(1000 + below(2000));
    world_.computers[remover].engine()->fetchChanges();
    note(QStringLiteral("c%1 fetches").arg(remover));
    world_.pass(1000 + below(2000));
    const auto before = holdingsOf(world_);
    world_.stop(remover, false);
    world_.putBack(remover, QStringLiteral("sync-state.json"));
    markLost(*before, *holdingsOf(world_), record_);
    const QHash<QString, QSet<int>> stateKnown = world_.computers[remover].knownAtCopy.value(QStringLiteral("sync-state.json"));
    markLostRemovals(world_, record_, remover, stateKnown);
    markPutBackPast(world_, record_, remover, stateKnown);
    note(QStringLiteral("c%1 quits; its sync-state.json is put back from the copy").arg(remover));
    world_.server.faults.away = true;
    note(QStringLiteral("the server is away"));
    world_.start(remover);
    note(QStringLiteral("c%1 starts").arg(remover));
    world_.pass(below(1000));
    if (presentOn(remover))
        toggleCollection(remover, collection);
    world_.pass(below(1000));
    const auto beforeEmptied = holdingsOf(world_);
    world_.server.emptyFolder();
    markLost(*beforeEmptied, *holdingsOf(world_), record_);
    note(QStringLiteral("the folder is emptied"));
    world_.server.faults.away = false;
    note(QStringLiteral("ends: the server is away"));
}

void SimStory::collectionsServerStep()
{
    SimServer& server = world_.server;
    switch (below(6)) {
    case 0: {
        server.faults.away = true;
        note(QStringLiteral("the server is away"));
        lastFor(1 + below(4), QStringLiteral("the server is away"), [&server] { server.faults.away = false; });
        break;
    }
    case 1:
        emptyFolder();
        break;
    case 2:
        loseFolder();
        break;
    case 3:
        takeCopy();
        break;
    default:
        if (server.hasCopy())
            putBackFolder();
        else
            takeCopy();
        break;
    }
}

} // namespace quillet::testing
