// Two devices, each with its own model, coordinator and engine, sharing one cloud.

#include "sync_device.h"

#include "platform/file_user_defaults.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

class TwoDevicesTest : public ::testing::Test {
protected:
    TestClock clock;
    MemoryCloudServer server;
    SyncDevice laptop;
    SyncDevice desktop;

    void SetUp() override
    {
        laptop.attach(server);
        desktop.attach(server);
    }

    // Both devices fetch and send until nothing is left waiting on either.
    void exchange()
    {
        for (int round = 0; round < 3; ++round) {
            laptop.engine->sync();
            desktop.engine->sync();
        }
        EXPECT_TRUE(laptop.pending().isEmpty());
        EXPECT_TRUE(desktop.pending().isEmpty());
    }

    void later() { clock.now = clock.now.adding(60); }
};

} // namespace

TEST_F(TwoDevicesTest, AnOwnSayingArrivesChangedAndGoesAsItDoesOnTheOtherDevice)
{
    const QUuid id = laptop.model->add(QStringLiteral("Slow is smooth."), QStringLiteral("Anon"), 0, clock.now)->id;
    exchange();
    ASSERT_TRUE(content(desktop, id));
    EXPECT_EQ(content(desktop, id), content(laptop, id));

    // Edited on both: the later change wins whole, on both devices.
    later();
    SayingDraft onLaptop(*laptop.store().saying(id));
    onLaptop.text = QStringLiteral("Slow is smooth, smooth is fast.");
    laptop.store().edit(id, onLaptop, clock.now);
    later();
    SayingDraft onDesktop(*desktop.store().saying(id));
    onDesktop.credit = QStringLiteral("Navy saying");
    desktop.store().edit(id, onDesktop, clock.now);
    exchange();
    EXPECT_EQ(laptop.store().saying(id)->text, QLatin1String("Slow is smooth."));
    EXPECT_EQ(laptop.store().saying(id)->credit, QLatin1String("Navy saying"));
    EXPECT_EQ(content(desktop, id), content(laptop, id));

    later();
    laptop.model->setResting(true, id, clock.now);
    exchange();
    EXPECT_TRUE(desktop.store().saying(id)->isResting);

    later();
    desktop.model->setRating(4, id);
    exchange();
    EXPECT_EQ(laptop.store().saying(id)->rating, 4);
    EXPECT_EQ(content(desktop, id), content(laptop, id));
    // Each device keeps the larger show count of the two.
    EXPECT_EQ(laptop.store().saying(id)->timesShown, desktop.store().saying(id)->timesShown);

    laptop.model->remove(id, clock.now);
    exchange();
    EXPECT_FALSE(desktop.store().saying(id));
    EXPECT_FALSE(server.record(syncedID(uuidText(id))));
}

TEST_F(TwoDevicesTest, EditsMadeOnBothInTheSameSecondSettleOnOneSaying)
{
    const QUuid id = laptop.model->add(QStringLiteral("Measure twice."), QString(), 0, clock.now)->id;
    exchange();
    ASSERT_TRUE(content(desktop, id));

    // Dates are kept in whole seconds, so these two edits carry the same date.
    later();
    SayingDraft onLaptop(*laptop.store().saying(id));
    onLaptop.text = QStringLiteral("Measure twice, cut once.");
    laptop.store().edit(id, onLaptop, clock.now.adding(0.2));
    SayingDraft onDesktop(*desktop.store().saying(id));
    onDesktop.credit = QStringLiteral("Carpenters");
    desktop.store().edit(id, onDesktop, clock.now.adding(0.7));
    ASSERT_EQ(laptop.store().saying(id)->modifiedAt, desktop.store().saying(id)->modifiedAt);

    exchange();
    ASSERT_TRUE(content(laptop, id));
    EXPECT_EQ(content(desktop, id), content(laptop, id));
    const bool laptopWon = laptop.store().saying(id)->text == onLaptop.text;
    EXPECT_EQ(laptop.store().saying(id)->credit, laptopWon ? QString() : onDesktop.credit);

    // Settled: a further round sends nothing either way.
    laptop.engine->sync();
    desktop.engine->sync();
    EXPECT_TRUE(laptop.pending().isEmpty());
    EXPECT_TRUE(desktop.pending().isEmpty());
}

TEST_F(TwoDevicesTest, CollectionChoicesTimesAndAddedCollectionsTravel)
{
    const SharedCollection stoics = stoicsCollection();
    laptop.model->addCollection(stoics, clock.now);
    later();
    laptop.collections().setMix(CollectionMix::halfAndHalf, clock.now);
    desktop.model->updateSchedule(clock.now, [](Schedule& s) {
        s.frequency = Schedule::Frequency::twiceADay;
        s.hour = 6;
        s.minute = 15;
        s.weekdays = {2, 4, 6};
        s.delivery = Schedule::Delivery::quiet;
    });
    exchange();

    EXPECT_EQ(desktop.collections().added(), laptop.collections().added());
    EXPECT_EQ(desktop.collections().enabled(), (QSet<QString>{stoics.id()}));
    EXPECT_EQ(desktop.collections().mix(), CollectionMix::halfAndHalf);
    const Schedule times = laptop.model->schedule();
    EXPECT_EQ(times.frequency, Schedule::Frequency::twiceADay);
    EXPECT_EQ(times.hour, 6);
    EXPECT_EQ(times.minute, 15);
    EXPECT_EQ(times.weekdays, (QSet<int>{2, 4, 6}));
    EXPECT_EQ(times.delivery, Schedule::Delivery::notification) << "the delivery style stays on each device";

    later();
    desktop.model->removeCollection(stoics.id(), clock.now);
    exchange();
    EXPECT_TRUE(laptop.collections().added().isEmpty());
    EXPECT_TRUE(laptop.collections().enabled().isEmpty());
}

TEST_F(TwoDevicesTest, CollectionChoicesMadeOnBothInTheSameSecondSettleOnOne)
{
    exchange();
    later();
    laptop.collections().setMix(CollectionMix::halfAndHalf, clock.now.adding(0.2));
    desktop.collections().setMix(CollectionMix::mostlyCollections, clock.now.adding(0.7));
    exchange();
    EXPECT_EQ(laptop.collections().mix(), desktop.collections().mix());
    EXPECT_EQ(laptop.collections().enabled(), desktop.collections().enabled());

    laptop.engine->sync();
    desktop.engine->sync();
    EXPECT_TRUE(laptop.pending().isEmpty());
    EXPECT_TRUE(desktop.pending().isEmpty());
}

TEST_F(TwoDevicesTest, ChangesMadeAfterThoseOfAComputerWhoseClockRunsADayAheadWinOnBoth)
{
    const Date today = clock.now;
    clock.now = today.adding(86400); // the laptop's clock
    const QUuid edited = laptop.model->add(QStringLiteral("Haste makes waste."), QString(), 0, clock.now)->id;
    const QUuid rated = laptop.model->add(QStringLiteral("Still waters run deep."), QString(), 0, clock.now)->id;
    laptop.model->setRating(2, rated);
    laptop.model->addCollection(stoicsCollection(), clock.now);
    const QUuid collected = laptop.collections().activeSayings().first().id;
    laptop.model->setRating(2, collected);
    laptop.collections().setMix(CollectionMix::mostlyCollections, clock.now);
    laptop.model->updateSchedule(clock.now, [](Schedule& s) { s.hour = 7; });
    exchange();

    // An hour later the desktop, whose clock is right, changes each of them.
    clock.now = today.adding(3600);
    SayingDraft draft(*desktop.store().saying(edited));
    draft.text = QStringLiteral("Haste makes waste, so go slow.");
    desktop.model->edit(edited, draft, clock.now);
    desktop.model->setRating(5, rated);
    desktop.model->setResting(true, rated, clock.now);
    desktop.model->setRating(4, collected);
    desktop.collections().setMix(CollectionMix::halfAndHalf, clock.now);
    desktop.model->updateSchedule(clock.now, [](Schedule& s) { s.hour = 9; });
    exchange();

    for (const SyncDevice* device : {&laptop, &desktop}) {
        SCOPED_TRACE(device == &laptop ? "laptop" : "desktop");
        EXPECT_EQ(device->store().saying(edited)->text, draft.text);
        EXPECT_EQ(device->store().saying(rated)->rating, 5);
        EXPECT_TRUE(device->store().saying(rated)->isResting);
        EXPECT_EQ(device->collections().saying(collected)->rating, 4);
        EXPECT_EQ(device->collections().mix(), CollectionMix::halfAndHalf);
        EXPECT_EQ(device->model->schedule().hour, 9);
    }
}

TEST_F(TwoDevicesTest, TheSameWordsAddedOnBothKeepTheDetailsOfEach)
{
    SayingDraft onLaptop;
    onLaptop.text = QStringLiteral("Know thyself.");
    onLaptop.work = QStringLiteral("Delphi");
    onLaptop.themes = {QStringLiteral("Wisdom"), QStringLiteral("Self")};
    onLaptop.note = QStringLiteral("Carved at the temple.");
    const QUuid kept = laptop.model->add(onLaptop, clock.now)->id;
    later();
    SayingDraft onDesktop;
    onDesktop.text = QStringLiteral("know thyself");
    onDesktop.kind = Saying::Kind::proverb;
    onDesktop.link = QStringLiteral("example.org/delphi");
    onDesktop.themes = {QStringLiteral("self"), QStringLiteral("Greece")};
    onDesktop.note = QStringLiteral("Heard in class.");
    desktop.model->add(onDesktop, clock.now);
    exchange();

    for (const SyncDevice* device : {&laptop, &desktop}) {
        SCOPED_TRACE(device == &laptop ? "laptop" : "desktop");
        ASSERT_EQ(device->store().sayings().size(), 1);
        const Saying& saying = device->store().sayings().first();
        EXPECT_EQ(saying.id, kept);
        EXPECT_EQ(saying.text, onLaptop.text);
        EXPECT_EQ(saying.work, onLaptop.work);
        EXPECT_EQ(saying.link, onDesktop.link);
        EXPECT_EQ(saying.kind, Saying::Kind::proverb);
        EXPECT_EQ(saying.themes, QStringList({"Wisdom", "Self", "Greece"}));
        EXPECT_EQ(saying.note, QStringLiteral("Carved at the temple.\n\nHeard in class."));
    }
    EXPECT_EQ(content(desktop, kept), content(laptop, kept));
}

TEST_F(TwoDevicesTest, ACollectionSayingKeptAsMineStaysOnScreenWhenTheWordsOwnedElsewhereFoldIt)
{
    const QUuid owned = desktop.model->add(QStringLiteral("Be calm."), QString(), 0, clock.now)->id;
    desktop.engine->sync();
    const Saying shownThere = *desktop.store().saying(owned);
    ASSERT_EQ(shownThere.timesShown, 1);

    later();
    laptop.model->addCollection(stoicsCollection(), clock.now);
    const std::optional<Saying> fromCollection = laptop.model->current();
    ASSERT_TRUE(fromCollection && fromCollection->collectionID);
    const std::optional<Saying> copy = laptop.model->keep(fromCollection->id, clock.now);
    ASSERT_TRUE(copy);
    ASSERT_EQ(laptop.model->currentID(), copy->id);
    laptop.model->markRead();

    // The copy, added later, goes in the fold: the words stay on screen as the saying kept,
    // and nothing counts as shown.
    later();
    exchange();
    ASSERT_FALSE(laptop.store().saying(copy->id));
    EXPECT_EQ(laptop.model->currentID(), owned);
    EXPECT_FALSE(laptop.model->hasUnread());
    for (const SyncDevice* device : {&laptop, &desktop}) {
        SCOPED_TRACE(device == &laptop ? "laptop" : "desktop");
        const std::optional<Saying> saying = device->store().saying(owned);
        ASSERT_TRUE(saying);
        EXPECT_EQ(saying->timesShown, shownThere.timesShown);
        EXPECT_EQ(saying->lastShownAt, shownThere.lastShownAt);
    }
}

TEST_F(TwoDevicesTest, TheSameWordsCreditedToTwoPeopleStayTwoSayingsOnBoth)
{
    const QUuid onLaptop = laptop.model->add(QStringLiteral("Know thyself."), QStringLiteral("Thales"), 0, clock.now)->id;
    later();
    const QUuid onDesktop =
        desktop.model->add(QStringLiteral("know thyself"), QStringLiteral("Socrates"), 0, clock.now)->id;
    exchange();

    for (const SyncDevice* device : {&laptop, &desktop}) {
        SCOPED_TRACE(device == &laptop ? "laptop" : "desktop");
        ASSERT_EQ(device->store().sayings().size(), 2);
        EXPECT_EQ(device->store().saying(onLaptop)->credit, QLatin1String("Thales"));
        EXPECT_EQ(device->store().saying(onDesktop)->credit, QLatin1String("Socrates"));
    }
    EXPECT_EQ(content(desktop, onLaptop), content(laptop, onLaptop));
    EXPECT_EQ(content(desktop, onDesktop), content(laptop, onDesktop));
}

TEST_F(TwoDevicesTest, AnEditMadeWhileSyncWasOffReachesTheOtherDeviceOnceItIsBackOn)
{
    const QUuid id = laptop.model->add(QStringLiteral("Slow is smooth."), QStringLiteral("Anon"), 0, clock.now)->id;
    exchange();
    settle();

    laptop.sync->setOn(false);
    settle();
    later();
    SayingDraft draft(*laptop.store().saying(id));
    draft.text = QStringLiteral("Slow is smooth, smooth is fast.");
    laptop.store().edit(id, draft, clock.now);
    laptop.sync->setOn(true);
    laptop.attach(server);
    settle();
    exchange();
    EXPECT_EQ(desktop.store().saying(id)->text, draft.text);
}

TEST_F(TwoDevicesTest, AListThatCouldNotBeReadIsFilledAgainFromTheCloudAndDeletesNothing)
{
    const QList<QUuid> ids{laptop.add(QStringLiteral("One")), laptop.add(QStringLiteral("Two")),
                           laptop.add(QStringLiteral("Three"))};
    const SharedCollection stoics = stoicsCollection();
    laptop.model->addCollection(stoics, clock.now);
    exchange();
    settle();
    ASSERT_EQ(desktop.store().sayings().size(), 3);

    // Both of the laptop's lists are damaged; it starts twice before sync is back.
    for (const QLatin1StringView name : {QLatin1StringView("sayings.json"), QLatin1StringView("added-collections.json")}) {
        QFile file(laptop.path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[{\"text\": ");
    }
    laptop.restart();
    ASSERT_TRUE(laptop.store().sayings().isEmpty());
    laptop.restart();
    EXPECT_TRUE(laptop.sync->isRefilling());

    laptop.attach(server);
    for (const Pending& change : laptop.pending())
        EXPECT_NE(change.kind, Pending::Kind::deleteRecord) << change.recordID.recordName.toStdString();
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::heldBack);
    laptop.engine->sync();
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::heldBack);

    // The catch-up takes every record again, and sync goes on as usual.
    settle();
    EXPECT_FALSE(laptop.sync->isRefilling());
    EXPECT_FALSE(QFile::exists(laptop.path(SyncMemory::refillFileName)));
    exchange();
    for (const QUuid& id : ids) {
        EXPECT_TRUE(laptop.store().saying(id));
        EXPECT_TRUE(desktop.store().saying(id));
        EXPECT_TRUE(server.record(syncedID(uuidText(id))));
    }
    EXPECT_EQ(laptop.collections().added().size(), 1);
    EXPECT_EQ(desktop.collections().added().size(), 1);
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::upToDate);

    // A deletion made after the refill goes out again.
    laptop.model->remove(ids.first(), clock.now);
    exchange();
    EXPECT_FALSE(desktop.store().saying(ids.first()));
}

// A laptop whose list cannot be saved for a while (its folder is a file meanwhile), and which
// starts again over the list as it was last saved.
TEST(TwoDevicesSavingTest, AListThatCouldNotBeSavedSendsNoDeletionsAfterARestart)
{
    TestClock clock;
    MemoryCloudServer server;
    QTemporaryDir lists;
    const QString folder = lists.filePath(QStringLiteral("lists"));
    SyncDevice laptop(folder);
    SyncDevice desktop;
    const auto exchange = [&] {
        for (int round = 0; round < 3; ++round) {
            laptop.engine->sync();
            desktop.engine->sync();
        }
    };
    laptop.attach(server);
    desktop.attach(server);
    const QUuid before = laptop.add(QStringLiteral("Saved"));
    const QUuid deleted = desktop.add(QStringLiteral("Deleted while the list cannot be saved"));
    exchange();
    ASSERT_TRUE(laptop.store().isSaved());

    const QString kept = folder + QStringLiteral(".kept");
    ASSERT_TRUE(QDir().rename(folder, kept));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QUuid fetched = desktop.add(QStringLiteral("Fetched while the list cannot be saved"));
    exchange();
    const QUuid typed = laptop.add(QStringLiteral("Typed while the list cannot be saved"));
    laptop.model->remove(deleted, clock.now);
    exchange();
    ASSERT_FALSE(laptop.store().isSaved());
    ASSERT_FALSE(desktop.store().saying(deleted));

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(kept, folder));
    laptop.restart();
    laptop.attach(server);
    settle();
    exchange();
    for (const QUuid& id : {before, fetched, typed}) {
        EXPECT_TRUE(laptop.store().saying(id));
        EXPECT_TRUE(desktop.store().saying(id));
        EXPECT_TRUE(server.record(syncedID(uuidText(id))));
    }
    EXPECT_FALSE(laptop.store().saying(deleted));
    EXPECT_FALSE(desktop.store().saying(deleted));
}

namespace {

// A record that both computers change and that nothing deletes, saved on its own: the collection
// choices in collections.json, the schedule times in the settings file.
struct SharedValue {
    const char* name; // the record's name
    // Where a computer saves it; putting the other kind of entry (a folder for a file, a file for
    // a folder) in its place keeps it from being saved.
    std::function<QString(const SyncDevice&, const QString& settingsFolder)> savedAt;
    std::function<void(SyncDevice&, int value, Date now)> set;
    std::function<int(const SyncDevice&)> value;
    // The value a record's payload holds, or -1.
    std::function<int(const QByteArray&)> held;
    int first, laptops, desktops; // three values the story sets in turn, later and later
};

const SharedValue sharedValues[] = {
    {"choices",
     [](const SyncDevice& device, const QString&) { return device.listPath(QStringLiteral("collections.json")); },
     [](SyncDevice& device, int value, Date now) { device.collections().setMix(CollectionMix(value), now); },
     [](const SyncDevice& device) { return int(device.collections().mix()); },
     [](const QByteArray& payload) {
         if (!CollectionStore::readsAsChoices(payload))
             return -1;
         CollectionStore held({}, std::nullopt);
         held.apply(payload);
         return int(held.mix());
     },
     int(CollectionMix::halfAndHalf), int(CollectionMix::mostlyMine), int(CollectionMix::mostlyCollections)},
    {"times", [](const SyncDevice&, const QString& settingsFolder) { return settingsFolder; },
     [](SyncDevice& device, int value, Date now) {
         device.model->updateSchedule(now, [&](Schedule& schedule) { schedule.hour = value; });
     },
     [](const SyncDevice& device) { return device.model->schedule().hour; },
     [](const QByteArray& payload) {
         const std::optional<SharedTimes> times = SayingModel::readTimes(payload);
         return times ? times->hour : -1;
     },
     7, 9, 11},
};

} // namespace

// The laptop cannot save the record for a while. It takes the desktop's later change in memory
// only and quits with its own earlier change still to send; it then starts over the record as
// it was last saved.
TEST(TwoDevicesSavingTest, AValueThatCouldNotBeSavedGoesNotOverALaterOneAfterARestart)
{
    for (const SharedValue& shared : sharedValues) {
        SCOPED_TRACE(shared.name);
        TestClock clock;
        MemoryCloudServer server;
        QTemporaryDir settings;
        const QString settingsFolder = settings.filePath(QStringLiteral("settings"));
        SyncDevice laptop({}, [&] {
            return std::make_unique<FileUserDefaults>(settingsFolder + QStringLiteral("/suite.json"));
        });
        SyncDevice desktop;
        const auto exchange = [&] {
            for (int round = 0; round < 3; ++round) {
                laptop.engine->sync();
                desktop.engine->sync();
            }
        };
        const auto later = [&] { clock.now = clock.now.adding(60); };
        laptop.attach(server);
        desktop.attach(server);
        shared.set(laptop, shared.first, clock.now);
        exchange();
        settle();
        ASSERT_EQ(shared.value(desktop), shared.first);

        const QString savedAt = shared.savedAt(laptop, settingsFolder);
        const QString aside = savedAt + QStringLiteral(".aside");
        const bool folder = QFileInfo(savedAt).isDir();
        const auto block = [&] {
            return QDir().rename(savedAt, aside) &&
                   (folder ? QFile(savedAt).open(QIODevice::WriteOnly) : QDir().mkdir(savedAt));
        };
        const auto unblock = [&] {
            return (folder ? QFile::remove(savedAt) : QDir().rmdir(savedAt)) && QDir().rename(aside, savedAt);
        };
        ASSERT_TRUE(block());
        later();
        shared.set(laptop, shared.laptops, clock.now);
        later();
        shared.set(desktop, shared.desktops, clock.now);
        desktop.engine->sync();
        laptop.engine->fetchChanges();
        ASSERT_EQ(shared.value(laptop), shared.desktops);
        ASSERT_TRUE(laptop.pending().contains(pendingSave(shared.name)));
        settle();

        ASSERT_TRUE(unblock());
        laptop.restart();
        ASSERT_EQ(shared.value(laptop), shared.first);
        laptop.attach(server);
        settle();
        laptop.engine->sync();
        // What the server holds now is what a third computer would take.
        const std::optional<Record> onServer = server.record(syncedID(shared.name));
        ASSERT_TRUE(onServer && onServer->payload);
        EXPECT_EQ(shared.held(*onServer->payload), shared.desktops);

        exchange();
        settle();
        EXPECT_EQ(shared.value(laptop), shared.desktops);
        EXPECT_EQ(shared.value(desktop), shared.desktops);
        EXPECT_FALSE(QFile::exists(laptop.path(SyncMemory::refillFileName)));
        laptop.restart();
        EXPECT_FALSE(laptop.sync->isRefilling());
        EXPECT_EQ(shared.value(laptop), shared.desktops);

        // Once it can be saved again, a save catches the file up, and the next start is as usual.
        laptop.attach(server);
        ASSERT_TRUE(block());
        later();
        shared.set(laptop, shared.laptops, clock.now);
        EXPECT_TRUE(QFile::exists(laptop.path(SyncMemory::refillFileName)));
        ASSERT_TRUE(unblock());
        later();
        shared.set(laptop, shared.first, clock.now);
        EXPECT_FALSE(QFile::exists(laptop.path(SyncMemory::refillFileName)));
        laptop.restart();
        EXPECT_FALSE(laptop.sync->isRefilling());
        EXPECT_EQ(shared.value(laptop), shared.first);
    }
}

// A list's file put back from an older copy while the program was not running (a restore of
// that file alone, or another program's copy of it kept in step) lacks what was added since and
// holds older words: nothing of that is a user's deletion or edit.
TEST_F(TwoDevicesTest, AListFilePutBackFromAnOlderCopyDeletesNothingAndUndoesNoEdit)
{
    const QUuid edited = laptop.add(QStringLiteral("Slow is smooth."));
    const QUuid kept = laptop.add(QStringLiteral("Kept all along."));
    const SharedCollection stoics = stoicsCollection();
    exchange();
    settle();
    const QString sayings = laptop.path(QLatin1StringView("sayings.json"));
    const QString added = laptop.path(QLatin1StringView("added-collections.json"));
    const QString older = sayings + QStringLiteral(".older");
    const QString olderAdded = added + QStringLiteral(".older");
    ASSERT_TRUE(QFile::copy(sayings, older));

    later();
    SayingDraft draft(*laptop.store().saying(edited));
    draft.text = QStringLiteral("Slow is smooth, smooth is fast.");
    laptop.store().edit(edited, draft, clock.now);
    const QUuid addedSince = desktop.add(QStringLiteral("Added after the copy."));
    laptop.model->addCollection(stoics, clock.now);
    exchange();
    settle();
    ASSERT_TRUE(QFile::exists(added));
    ASSERT_TRUE(QFile::copy(added, olderAdded));
    // The copy holds the collection, which the desktop removes meanwhile.
    desktop.model->removeCollection(stoics.id(), clock.now);
    exchange();
    settle();

    for (const auto& [path, copy] : {std::pair(sayings, older), std::pair(added, olderAdded)}) {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::copy(copy, path));
    }
    laptop.restart();
    ASSERT_FALSE(laptop.store().saying(addedSince));
    laptop.attach(server);
    for (const Pending& change : laptop.pending())
        EXPECT_NE(change.kind, Pending::Kind::deleteRecord) << change.recordID.recordName.toStdString();
    settle();
    exchange();
    for (const SyncDevice* device : {&laptop, &desktop}) {
        const char* which = device == &laptop ? "laptop" : "desktop";
        EXPECT_TRUE(device->store().saying(kept)) << which;
        EXPECT_TRUE(device->store().saying(addedSince)) << which;
        ASSERT_TRUE(device->store().saying(edited)) << which;
        EXPECT_EQ(device->store().saying(edited)->text, draft.text) << which;
        EXPECT_TRUE(device->collections().added().isEmpty()) << which;
    }
}
