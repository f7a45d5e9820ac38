// A list's file put back from an older copy on one of the simulation's computers, while the
// server cannot give back what that computer sent last since the copy was taken (a web page in
// place of the saying's file, a folder emptied): the refill that follows the start reads nothing
// to check the older copy against, and the older copy must not go over the later change; nor may
// what holds it back hold back or undo a change the user makes since (an edit, a showing once the
// copy is read, a collection added again while sync is off).

#include "sim_time.h"
#include "sim_world.h"

#include "core/shared_collection.h"
#include "core/uuid_text.h"
#include "sync/sync_memory.h"
#include "sync/webdav_protocol.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr qint64 settleLimit = 600000;
// Longer than a file left unread waits for its later try.
constexpr qint64 pastLeftRetry = 2 * 3600 * 1000;

// Each running computer fetches and sends in turn, twice.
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

SharedCollection haiku()
{
    QList<Saying> lines;
    lines.append(Saying(QUuid(), QStringLiteral("Haiku line"), {}, {}, {}, {}, {}, {}, 0, false, Date(1), {}, {}, 0, {}));
    return SharedCollection(QStringLiteral("Haiku"), QStringLiteral("Bo"), QString(), lines);
}

bool holds(const SimComputer& computer, const QString& collection)
{
    for (const SharedCollection& added : computer.device->collections().added()) {
        if (added.id() == collection)
            return true;
    }
    return false;
}

// The words of the saying's file on the server, or why there are none.
QString serverWords(const SimWorld& world, const QUuid& id)
{
    const auto file = world.server.files().constFind(uuidText(id));
    if (file == world.server.files().cend())
        return QStringLiteral("(no file)");
    QString why;
    const std::optional<webdav::RecordFile> record = webdav::decodeRecordFile(file->content, &why);
    if (!record)
        return QStringLiteral("(no record: %1)").arg(why);
    if (record->deleted)
        return QStringLiteral("(a marker)");
    const std::optional<Saying> saying =
        Saying::fromJson(QJsonDocument::fromJson(record->payload).object(), json::DateCoding::secondsSince2001);
    return saying ? saying->text : QStringLiteral("(no saying)");
}

// Puts the first computer's file back from its copy at a restart, the server's fault on.
void restartFromCopy(SimWorld& world, const QString& file)
{
    world.stop(0, true);
    ASSERT_TRUE(world.putBack(0, file));
    world.start(0);
    world.pass(600000);
}

} // namespace

TEST(SimPutBackTest, ASayingsFilePutBackDoesNotGoOverTheRestingCopyTheServerCannotGive)
{
    SimWorld world(1);
    world.actFor(0);
    const QUuid first = world.computers[0].device->add(QStringLiteral("Words"));
    const QUuid second = world.computers[0].device->add(QStringLiteral("Other words"));
    ASSERT_TRUE(exchange(world));
    // The one not shown: a saying shown is changed here at the start.
    const QUuid id = world.computers[0].device->model->currentID() == first ? second : first;
    // The server alone holds the change besides the computer that made it.
    world.stop(1, false);
    world.stop(2, false);
    world.keepCopy(0, QStringLiteral("sayings.json"));
    world.actFor(0);
    world.computers[0].device->model->setResting(true, id, world.now(0));
    ASSERT_TRUE(exchange(world));
    // The engine's state, with the change gone out, is handed over and written.
    world.pass(1000);

    world.server.faults.junkFile = uuidText(id);
    restartFromCopy(world, QStringLiteral("sayings.json"));
    world.server.faults.junkFile.clear();
    world.start(1);
    world.start(2);
    world.pass(pastLeftRetry);
    ASSERT_TRUE(exchange(world));
    for (const SimComputer& computer : world.computers) {
        const std::optional<Saying> saying = computer.device->store().saying(id);
        ASSERT_TRUE(saying) << "computer " << computer.index;
        EXPECT_TRUE(saying->isResting) << "computer " << computer.index;
    }
}

TEST(SimPutBackTest, ACollectionsFilePutBackIntoAnEmptiedFolderDoesNotUndoItsRemoval)
{
    struct Case {
        const char* name;
        // What another computer does once the removal reached it, while the first is stopped,
        // before the folder is emptied.
        std::function<void(SimWorld&)> meanwhile;
        bool addedAtTheEnd;
    };
    const Case cases[] = {
        {"nothing more", [](SimWorld&) {}, false},
        {"added again on another computer",
         [](SimWorld& world) {
             world.actFor(1);
             world.computers[1].device->model->addCollection(haiku(), world.now(1));
         },
         true},
    };
    const QString name = haiku().id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world(1);
        world.actFor(0);
        world.computers[0].device->model->addCollection(haiku(), world.now(0));
        ASSERT_TRUE(exchange(world));
        world.keepCopy(0, QStringLiteral("added-collections.json"));
        world.actFor(0);
        world.computers[0].device->model->removeCollection(name, world.now(0));
        ASSERT_TRUE(exchange(world));
        ASSERT_FALSE(holds(world.computers[1], name));
        world.stop(0, false);
        c.meanwhile(world);
        ASSERT_TRUE(exchange(world));

        world.server.emptyFolder();
        ASSERT_TRUE(world.putBack(0, QStringLiteral("added-collections.json")));
        world.start(0);
        ASSERT_TRUE(exchange(world));
        for (const SimComputer& computer : world.computers)
            EXPECT_EQ(holds(computer, name), c.addedAtTheEnd) << "computer " << computer.index;
    }
}

TEST(SimPutBackTest, ACollectionAddedAgainWhileSyncIsOffStaysAtTheNextAttach)
{
    SimWorld world(1);
    const QString name = haiku().id();
    world.actFor(0);
    world.computers[0].device->model->addCollection(haiku(), world.now(0));
    ASSERT_TRUE(exchange(world));
    world.actFor(0);
    world.computers[0].device->model->removeCollection(name, world.now(0));
    ASSERT_TRUE(exchange(world));
    // The engine knows the removal as the newest; the adding again waits in the state kept on
    // disk while sync is off.
    world.switchSync(0, false);
    world.computers[0].device->model->addCollection(haiku(), world.now(0));
    world.switchSync(0, true);
    ASSERT_TRUE(exchange(world));
    EXPECT_FALSE(world.server.holdsMarker(name));
    for (const SimComputer& computer : world.computers)
        EXPECT_TRUE(holds(computer, name)) << "computer " << computer.index;
}

TEST(SimPutBackTest, ASayingFilePutBackAndShownAtTheStartDoesNotUndoALaterEditTheRefillCannotRead)
{
    // What the user of the second computer does before the server's copy of the saying can be
    // read; gives the words it leaves there, if any.
    using Act = std::function<std::optional<QString>(SimWorld&, const QUuid&)>;
    const Act nothing = [](SimWorld&, const QUuid&) { return std::optional<QString>(); };
    const Act showAgain = [](SimWorld& world, const QUuid&) {
        world.actFor(1);
        world.computers[1].device->model->showAnother(world.now(1));
        return std::optional<QString>();
    };
    struct Case {
        const char* name;
        // Whether the server is away at a first start, the refill left for the next.
        bool firstStartAway;
        // As it starts, before the refill has read the server's copy.
        Act atStart;
        // Once the refill is over, the copy still unreadable.
        Act afterRefill;
    };
    const Case cases[] = {
        {"shown", false, nothing, nothing},
        {"shown, then edited", false,
         [](SimWorld& world, const QUuid& id) {
             SayingDraft draft(*world.computers[1].device->store().saying(id));
             draft.text = QStringLiteral("Words edited at the start");
             world.computers[1].device->model->edit(id, draft, world.now(1));
             return std::optional<QString>(draft.text);
         },
         nothing},
        {"shown, and again after the refill", false, nothing, showAgain},
        {"shown at a first start with the server away, and again at the next", true, showAgain, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world(1);
        world.actFor(0);
        const QUuid id = world.computers[0].device->add(QStringLiteral("Words"));
        ASSERT_TRUE(exchange(world));
        // The second computer's only saying; its list is copied before the edit.
        world.keepCopy(1, QStringLiteral("sayings.json"));
        world.pass(60000);
        world.actFor(0);
        SayingDraft draft(*world.computers[0].device->store().saying(id));
        draft.text = QStringLiteral("Later words");
        world.computers[0].device->model->edit(id, draft, world.now(0));
        ASSERT_TRUE(exchange(world));
        ASSERT_EQ(world.computers[1].device->store().saying(id)->text, draft.text);

        // The others hold the edit but stay away: the server's copy alone tells the second
        // computer, and the refill cannot read it at first.
        world.stop(0, false);
        world.stop(2, false);
        world.stop(1, false);
        ASSERT_TRUE(world.putBack(1, QStringLiteral("sayings.json")));
        // Nothing is current (the settings lost it): as the program starts, after sync is set
        // up, it shows the only saying.
        world.computers[1].device->defaults.remove(QStringLiteral("currentID"));
        if (c.firstStartAway) {
            world.server.faults.away = true;
            world.start(1);
            world.computers[1].device->model->ensureCurrent(world.now(1));
            world.pass(600000);
            world.stop(1, false);
            world.server.faults.away = false;
        }
        world.server.faults.junkFile = uuidText(id);
        world.start(1);
        world.computers[1].device->model->ensureCurrent(world.now(1));
        const std::optional<QString> started = c.atStart(world, id);
        world.pass(600000);
        const QString expected = c.afterRefill(world, id).value_or(started.value_or(draft.text));
        world.pass(600000);
        // The user's own edit goes though the copy cannot be read; a showing waits for it.
        EXPECT_EQ(serverWords(world, id).toStdString(), expected.toStdString());
        world.server.faults.junkFile.clear();
        world.pass(pastLeftRetry);
        ASSERT_TRUE(exchange(world));
        const std::optional<Saying> back = world.computers[1].device->store().saying(id);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->text, expected);

        // Once its copy is read, a showing goes as any other does.
        showAgain(world, id);
        world.start(0);
        world.start(2);
        ASSERT_TRUE(exchange(world));
        const int shown = world.computers[1].device->store().saying(id)->timesShown;
        for (const SimComputer& computer : world.computers) {
            const std::optional<Saying> saying = computer.device->store().saying(id);
            ASSERT_TRUE(saying) << "computer " << computer.index;
            EXPECT_EQ(saying->text, expected) << "computer " << computer.index;
            EXPECT_GE(saying->timesShown, 1) << "computer " << computer.index;
            EXPECT_EQ(saying->timesShown, shown) << "computer " << computer.index;
        }
    }
}

TEST(SimPutBackTest, ASayingsFilePutBackAfterTheEnginesStateRanAheadOfTheRecordsStillLearnsTheServersCopies)
{
    struct Case {
        const char* name;
        // What the second computer does while the first's engine state cannot be saved; gives
        // the saying and the words every computer must end with.
        std::function<std::pair<QUuid, QString>(SimWorld&, const QUuid& known)> elsewhere;
    };
    const Case cases[] = {
        {"a saying added",
         [](SimWorld& world, const QUuid&) {
             world.actFor(1);
             return std::pair(world.computers[1].device->add(QStringLiteral("Added elsewhere")),
                              QStringLiteral("Added elsewhere"));
         }},
        {"a saying edited",
         [](SimWorld& world, const QUuid& known) {
             world.actFor(1);
             SayingDraft draft(*world.computers[1].device->store().saying(known));
             draft.text = QStringLiteral("Edited elsewhere");
             world.computers[1].device->model->edit(known, draft, world.now(1));
             return std::pair(known, draft.text);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world(1);
        world.actFor(0);
        const QUuid known = world.computers[0].device->add(QStringLiteral("Words"));
        ASSERT_TRUE(exchange(world));
        world.keepCopy(0, QStringLiteral("sayings.json"));
        world.freeze(0, QStringLiteral("sync-state.json"));
        world.pass(60000);
        const auto [id, words] = c.elsewhere(world, known);
        ASSERT_TRUE(world.settle(settleLimit));
        // The first computer takes the change in, while what it read cannot be kept; then its
        // engine's state is written at last, but the records' file cannot be.
        world.computers[0].engine()->fetchChanges();
        ASSERT_TRUE(world.settle(settleLimit));
        ASSERT_EQ(world.computers[0].device->store().saying(id)->text, words);
        world.thaw(0);
        world.freeze(0, QStringLiteral("sync-records.plist"));
        world.pass(60000);

        world.stop(0, true);
        ASSERT_TRUE(world.putBack(0, QStringLiteral("sayings.json")));
        world.start(0);
        ASSERT_TRUE(exchange(world));
        for (const SimComputer& computer : world.computers) {
            const std::optional<Saying> saying = computer.device->store().saying(id);
            EXPECT_EQ(saying ? saying->text.toStdString() : "no such saying", words.toStdString())
                << "computer " << computer.index;
        }
    }
}

TEST(SimPutBackTest, AListsFilePutBackUnderAChangeStillToGoDoesNotGoOverTheLaterCopyOnTheServer)
{
    struct Case {
        const char* name;
        const char* file;
        // The first computer's change number n (1: the one that reaches the server, 2: the one
        // that a kill and the older file take away), and what a computer holds of it.
        std::function<void(SimWorld&, int n, const QUuid& id)> change;
        std::function<std::string(const SimComputer&, const QUuid& id)> value;
    };
    const Case cases[] = {
        {"the collection choices", "collections.json",
         [](SimWorld& world, int n, const QUuid&) {
             world.computers[0].device->model->setMix(n == 1 ? CollectionMix::halfAndHalf
                                                             : CollectionMix::mostlyCollections,
                                                      world.now(0));
         },
         [](const SimComputer& computer, const QUuid&) {
             return std::to_string(int(computer.device->collections().mix()));
         }},
        {"a saying", "sayings.json",
         [](SimWorld& world, int n, const QUuid& id) {
             SayingDraft draft(*world.computers[0].device->store().saying(id));
             draft.text = QStringLiteral("Words %1").arg(n);
             world.computers[0].device->model->edit(id, draft, world.now(0));
         },
         [](const SimComputer& computer, const QUuid& id) {
             const std::optional<Saying> saying = computer.device->store().saying(id);
             return saying ? saying->text.toStdString() : "no such saying";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world(1);
        world.actFor(0);
        const QUuid id = world.computers[0].device->add(QStringLiteral("Words"));
        ASSERT_TRUE(exchange(world));
        // The server alone holds the first change besides the computer that made it.
        world.stop(1, false);
        world.stop(2, false);
        world.keepCopy(0, QString::fromLatin1(c.file));
        world.pass(60000);
        world.actFor(0);
        c.change(world, 1, id);
        ASSERT_TRUE(exchange(world));
        const std::string expected = c.value(world.computers[0], id);
        // The later change cannot go, and is taken away with the kill and the older file.
        world.server.faults.away = true;
        world.pass(60000);
        world.actFor(0);
        c.change(world, 2, id);
        world.pass(60000);
        world.stop(0, true);
        ASSERT_TRUE(world.putBack(0, QString::fromLatin1(c.file)));
        world.server.faults.away = false;
        world.start(0);
        ASSERT_TRUE(exchange(world));
        world.start(1);
        world.start(2);
        ASSERT_TRUE(exchange(world));
        for (const SimComputer& computer : world.computers)
            EXPECT_EQ(c.value(computer, id), expected) << "computer " << computer.index;
    }
}

TEST(SimPutBackTest, ASyncStateWrittenByThePreviousVersionIsStillOfTheSameAccount)
{
    SimWorld world(1);
    world.actFor(0);
    world.computers[0].device->add(QStringLiteral("Words"));
    world.computers[0].device->model->addCollection(haiku(), world.now(0));
    ASSERT_TRUE(exchange(world));
    world.stop(0, false);

    // The previous version named only the account in its state, not the folder's address apart.
    const SyncMemory memory(world.computers[0].device->dir.path());
    std::optional<SyncEngine::State::Serialization> saved = memory.state();
    ASSERT_TRUE(saved);
    QByteArray& data = saved->engineData;
    const qsizetype line = data.indexOf("\naccount ") + 1;
    ASSERT_GT(line, 0);
    const qsizetype folder = data.indexOf(' ', line + 8);
    const qsizetype end = data.indexOf('\n', line);
    ASSERT_TRUE(folder > 0 && folder < end);
    data.remove(folder, end - folder);
    ASSERT_TRUE(memory.keep(*saved));

    const qsizetype from = world.server.requests.size();
    world.start(0);
    ASSERT_TRUE(exchange(world));
    // Taken for another account, it would send everything again.
    EXPECT_TRUE(world.server.requests.mid(from).filter(QRegularExpression(QStringLiteral("^0 PUT "))).isEmpty());
    EXPECT_TRUE(holds(world.computers[0], haiku().id()));
}

TEST(SimPutBackTest, ACollectionAddedAgainAsTheFirstFetchAfterAnOlderSyncStateReadsItsOwnRemovalStaysAdded)
{
    SimWorld world(1);
    const SharedCollection stoics = stoicsCollection();
    world.actFor(0);
    world.computers[0].device->model->addCollection(stoics, world.now(0));
    ASSERT_TRUE(exchange(world));
    // The first computer's sync state from while it held the collection.
    world.keepCopy(0, QStringLiteral("sync-state.json"));
    world.actFor(0);
    world.computers[0].device->model->removeCollection(stoics.id(), world.now(0));
    ASSERT_TRUE(exchange(world));
    ASSERT_TRUE(world.server.holdsMarker(stoics.id()));
    world.stop(0, false);
    ASSERT_TRUE(world.putBack(0, QStringLiteral("sync-state.json")));

    // Started again, its first fetch reads its own marker, which the older state knows nothing
    // of; the user adds the collection again as the marker comes.
    const QString read = QStringLiteral("0 GET %1 200").arg(stoics.id());
    const qsizetype from = world.server.requests.size();
    bool added = false;
    world.server.answering = [&, observing = world.server.answering](int computer) {
        observing(computer);
        if (computer == 0 && !added && world.server.requests.mid(from).contains(read)) {
            added = true;
            world.actFor(0);
            world.computers[0].device->model->addCollection(stoics, world.now(0));
        }
    };
    world.start(0);
    ASSERT_TRUE(world.settle(settleLimit));
    ASSERT_TRUE(added);
    ASSERT_TRUE(exchange(world));
    for (const SimComputer& computer : world.computers)
        EXPECT_TRUE(holds(computer, stoics.id())) << "computer " << computer.index;
    EXPECT_FALSE(world.server.holdsMarker(stoics.id()));
}
