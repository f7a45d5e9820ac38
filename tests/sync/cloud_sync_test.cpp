// The coordinator: its switch, its status and sentences, and the change hooks it installs.

#include "sync_device.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Keeps the records as earlier versions did: a JSON object of each record's archive, with the
// SHA-256 digest of its payload where the payload is given.
void keepAsEarlierVersions(const QString& folder, const QHash<QString, QByteArray>& fields,
                           const QHash<QString, QByteArray>& payloads = {})
{
    QJsonObject object;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QString archive = QString::fromLatin1(it->toBase64());
        const auto payload = payloads.constFind(it.key());
        // A record without a payload becomes a bare string, which carries no digest, so whoever
        // reads it cannot tell whether the content has changed since. With a payload it becomes an
        // object holding both the archive and the digest.
        if (payload == payloads.cend()) {
            object.insert(it.key(), archive);
        } else {
            const QByteArray digest = QCryptographicHash::hash(*payload, QCryptographicHash::Sha256);
            object.insert(it.key(), QJsonObject{{QStringLiteral("fields"), archive},
                                                {QStringLiteral("digest"), QString::fromLatin1(digest.toBase64())}});
        }
    }
    // The file is replaced as a whole, so records the device kept before are forgotten unless they
    // are passed in.
    QFile file(QDir(folder).filePath(SyncMemory::recordsFileName));
    // A failure here leaves this helper and not the calling test, which runs on with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(CloudSyncTest, TheSwitchIsOnUnlessABooleanSaysOtherwise)
{
    struct Case {
        std::optional<UserDefaults::Value> stored;
        bool isOn;
    };
    // A text "false" and a number 0 are not booleans. They count as nothing stored, which leaves
    // the switch on.
    const Case cases[] = {
        {std::nullopt, true}, {true, true}, {false, false}, {QString("false"), true}, {qint64(0), true},
    };
    for (const Case& c : cases) {
        SyncDevice device;
        if (c.stored)
            device.defaults.setValue("syncOn", *c.stored);
        // The value was stored after the device had been made, so the device starts again before
        // its switch is read.
        device.restart();
        EXPECT_EQ(device.sync->isOn(), c.isOn);
    }
}

TEST(CloudSyncTest, StartsOffWithoutAnEngineAndSignalsOnlyStatusChanges)
{
    SyncDevice device;
    CloudSync& sync = *device.sync;
    EXPECT_TRUE(sync.status() == CloudSync::Status::off());
    EXPECT_EQ(sync.engine(), nullptr);

    QSignalSpy spy(&sync, &CloudSync::statusChanged);
    sync.setStatus(CloudSync::Status::notAvailable());
    sync.setStatus(CloudSync::Status::notAvailable());
    sync.setStatus(CloudSync::Status::upToDate(Date(5)));
    sync.setStatus(CloudSync::Status::upToDate(Date(6)));
    sync.setStatus(CloudSync::Status::problem("a"));
    sync.setStatus(CloudSync::Status::problem("a"));
    // Six calls but four changes: notAvailable, up to date at 5, up to date at 6, and the problem.
    // A new moment is a change, while a repeated notAvailable or the same problem text is not.
    EXPECT_EQ(spy.count(), 4);
}

TEST(CloudSyncTest, SettingTheSwitchStoresItAndSignalsOnlyAChange)
{
    SyncDevice device;
    CloudSync& sync = *device.sync;
    QSignalSpy isOnSpy(&sync, &CloudSync::isOnChanged);
    // The switch is on already because nothing is stored. Setting it gives no signal, yet the
    // choice is written down and no longer rests on the default.
    sync.setOn(true);
    EXPECT_EQ(isOnSpy.count(), 0);
    EXPECT_EQ(device.defaults.boolean("syncOn"), true);

    sync.setOn(false);
    EXPECT_EQ(isOnSpy.count(), 1);
    EXPECT_FALSE(sync.isOn());
    EXPECT_EQ(device.defaults.boolean("syncOn"), false);
}

TEST(CloudSyncTest, TheSwitchShowsWhetherAServerIsSetUpAndLeavesAnAttachedEngineItsStatus)
{
    using Status = CloudSync::Status;
    // The cases show which fact wins. A switch that is off shows off whatever else holds, then an
    // attached engine keeps its own status, and without one the account decides between noAccount
    // and notAvailable.
    struct Case {
        const char* name;
        bool hasAccount;
        bool attached;
        bool on;
        Status status;
    };
    const Case cases[] = {
        {"no server set up", false, false, true, Status::noAccount()},
        {"a server, its engine not attached yet", true, false, true, Status::notAvailable()},
        {"switched off", false, false, false, Status::off()},
        {"switched off with an engine", true, true, false, Status::off()},
        {"switched off with a server", true, false, false, Status::off()},
        {"the engine's own status stays", true, true, true, Status::upToDate(Date(5))},
    };
    for (const Case& c : cases) {
        MemoryCloudServer server;
        SyncDevice device;
        device.sync->setHasAccount(c.hasAccount);
        if (c.attached) {
            device.attach(server);
            EXPECT_TRUE(device.sync->status() == Status::working()) << c.name;
            // A status that setOn() would not produce by itself, so finding it afterwards shows
            // that it was left alone.
            device.sync->setStatus(Status::upToDate(Date(5)));
        }
        // The switch is on from the start, so the cases with true set it to what it already is,
        // and the status must come out right all the same. Switching off also lets go of the
        // engine, as the last check shows.
        device.sync->setOn(c.on);
        EXPECT_TRUE(device.sync->status() == c.status) << c.name;
        EXPECT_EQ(device.sync->engine() != nullptr, c.attached && c.on) << c.name;
    }
}

TEST(CloudSyncTest, SettingUpOrRemovingTheServerChangesTheStatusOnlyWithoutAnEngine)
{
    MemoryCloudServer server;
    SyncDevice device;
    CloudSync& sync = *device.sync;
    // The coordinator starts with the status off although its switch is on. Hearing about the
    // account, even that there is none, is what gives it a status that fits.
    sync.setHasAccount(false);
    EXPECT_TRUE(sync.status() == CloudSync::Status::noAccount());
    sync.setHasAccount(true);
    EXPECT_TRUE(sync.status() == CloudSync::Status::notAvailable());

    device.attach(server);
    // With an engine attached the status belongs to the engine, so taking the account away does
    // not turn working into noAccount.
    sync.setHasAccount(false);
    EXPECT_TRUE(sync.status() == CloudSync::Status::working());

    sync.detach();
    sync.setOn(false);
    sync.setHasAccount(false);
    EXPECT_TRUE(sync.status() == CloudSync::Status::off()) << "switched off, the server does not matter";
    sync.setHasAccount(true);
    EXPECT_TRUE(sync.status() == CloudSync::Status::off());
}

TEST(CloudSyncTest, EachStatusHasItsSentence)
{
    int phrased = 0;
    // words() leaves the phrasing of a moment to its caller. This one is plain enough to predict,
    // turning Date(42) into "at 42", and counts how often it is asked.
    const auto relative = [&](Date moment) {
        ++phrased;
        return QStringLiteral("at %1").arg(moment.seconds);
    };
    struct Case {
        CloudSync::Status status;
        const char* words;
    };
    // A problem carries its own sentence, which comes out exactly as it went in, markup included.
    const Case cases[] = {
        {CloudSync::Status::upToDate(Date(42)), "The same on all your devices. Up to date at 42."},
        {CloudSync::Status::problem("Something <b>odd</b>"), "Something <b>odd</b>"},
        {CloudSync::Status::off(), "Your list stays on this device only."},
        {CloudSync::Status::notAvailable(),
         "This copy of Quillet can't reach a sync server. Your list stays on this computer."},
        {CloudSync::Status::noAccount(), "Set up a sync server in Settings and your list will follow you."},
        {CloudSync::Status::heldBack(),
         "Your list here couldn't be read, so nothing is being sent, to keep your other devices safe."},
        {CloudSync::Status::working(), "Catching up with your other devices."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status.words(relative), QString::fromUtf8(c.words));
    EXPECT_EQ(phrased, 1) << "only the up-to-date sentence phrases a moment";
}

TEST(CloudSyncTest, EachLocalChangeQueuesItsRecordWhileAnEngineIsAttached)
{
    TestClock clock;
    const SharedCollection stoics = stoicsCollection();
    const QString stoicsID = stoics.id();
    struct Case {
        // Each case makes one change on a device with an attached engine and names the whole queue
        // expected afterwards. The expectation is a function because the id of an added saying is
        // not known until the change has run.
        const char* name;
        std::function<void(SyncDevice&, const QUuid&)> change;
        std::function<QList<Pending>(SyncDevice&, const QUuid&)> queued;
    };
    const Case cases[] = {
        {"add", [](SyncDevice& d, const QUuid&) { d.add(QStringLiteral("New.")); },
         [](SyncDevice& d, const QUuid&) {
             return QList<Pending>{pendingSave(uuidText(d.store().sayings().last().id))};
         }},
        {"edit",
         [](SyncDevice& d, const QUuid& id) {
             SayingDraft draft(*d.store().saying(id));
             draft.credit = QStringLiteral("Someone");
             d.store().edit(id, draft, Date(1));
         },
         [](SyncDevice&, const QUuid& id) { return QList<Pending>{pendingSave(uuidText(id))}; }},
        {"delete", [](SyncDevice& d, const QUuid& id) { d.model->remove(id, Date(1)); },
         [](SyncDevice&, const QUuid& id) { return QList<Pending>{pendingDelete(uuidText(id))}; }},
        {"mix", [](SyncDevice& d, const QUuid&) { d.collections().setMix(CollectionMix::halfAndHalf, Date(1)); },
         [](SyncDevice&, const QUuid&) { return QList<Pending>{pendingSave("choices")}; }},
        {"times",
         [](SyncDevice& d, const QUuid&) { d.model->updateSchedule(Date(1), [](Schedule& s) { s.hour = 7; }); },
         [](SyncDevice&, const QUuid&) { return QList<Pending>{pendingSave("times")}; }},
        {"delivery only",
         [](SyncDevice& d, const QUuid&) {
             // How a saying is delivered is this device's own affair and not part of the "times"
             // record. The hour in the case before is, so that one queues a save and this one
             // nothing.
             d.model->updateSchedule(Date(1), [](Schedule& s) { s.delivery = Schedule::Delivery::quiet; });
         },
         [](SyncDevice&, const QUuid&) { return QList<Pending>{}; }},
        {"add collection", [&](SyncDevice& d, const QUuid&) { d.collections().add(stoics, Date(1)); },
         [&](SyncDevice&, const QUuid&) {
             // The collection has a record under its own id, and the choices record changes along
             // with it. The lists are compared unsorted, so the collection has to come first.
             return QList<Pending>{pendingSave(stoicsID), pendingSave("choices")};
         }},
    };
    for (const Case& c : cases) {
        MemoryCloudServer server;
        SyncDevice device;
        // Added before the engine is attached, so that its own save is not in the queue being
        // checked.
        const QUuid id = device.add(QStringLiteral("Old."));
        device.attachIdle(server);
        c.change(device, id);
        EXPECT_EQ(device.pending(), c.queued(device, id)) << c.name;
    }
}

TEST(CloudSyncTest, RemovingAnAddedCollectionQueuesTheChoicesAndItsDeletion)
{
    TestClock clock;
    MemoryCloudServer server;
    SyncDevice device;
    const SharedCollection stoics = stoicsCollection();
    device.collections().add(stoics, Date(1));
    device.attachIdle(server);
    device.collections().removeAdded(stoics.id(), Date(2));
    // The reverse of adding: the collection's record is deleted and the choices are saved again,
    // since they no longer include it.
    EXPECT_EQ(device.pending(), (QList<Pending>{pendingDelete(stoics.id()), pendingSave("choices")}));
}

TEST(CloudSyncTest, WithoutAnEngineTheHooksQueueNothing)
{
    TestClock clock;
    SyncDevice device;
    int calls = 0;
    // These counters take the place of the hooks the device's coordinator installed.
    device.store().onChange = [&](const SayingStore::Change&) { ++calls; };
    device.model->onTimesChange = [&] { ++calls; };
    // The new coordinator installs its hooks over the counters, and calls staying 0 shows that
    // they were replaced and not called as well. It is built before the old one is destroyed,
    // because the assignment lets go of the old one last.
    device.sync = std::make_unique<CloudSync>(*device.model, device.dir.path(), device.defaults);
    device.add(QStringLiteral("Nothing is queued without an engine."));
    device.model->updateSchedule(Date(2), [](Schedule& s) { s.hour = 9; });
    device.collections().setMix(CollectionMix::mostlyCollections, Date(3));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(device.sync->engine(), nullptr);
}

TEST(CloudSyncTest, ChangesMadeWithoutAnEngineAreQueuedWhenOneAttachesAndNothingElse)
{
    TestClock clock;
    const SharedCollection stoics = stoicsCollection();
    // Switched off and on again, or quit and started again before the engine attached.
    for (const bool restart : {false, true}) {
        // Both rounds make the same changes and expect the same queue: in the first the engine is
        // gone because the switch is off, in the second because the device was started again and
        // has not attached yet.
        MemoryCloudServer server;
        SyncDevice device;
        device.add(QStringLiteral("Unchanged."));
        const QUuid edited = device.add(QStringLiteral("Edited."));
        const QUuid removed = device.add(QStringLiteral("Removed."));
        device.collections().add(stoics, Date(1));
        // Sent, and read back once, so that the engine's place is past its own sends.
        device.attach(server).sync();
        device.engine->sync();
        settle();
        // An empty queue here means that whatever is pending later comes from the changes below.
        ASSERT_TRUE(device.pending().isEmpty());

        if (restart)
            device.restart();
        else
            device.sync->setOn(false);
        settle();
        // From here the changes cover each way a record can differ: edited, removed, added, new
        // times and a collection taken away. "Unchanged." is left alone and must not turn up in
        // the queue.
        SayingDraft draft(*device.store().saying(edited));
        draft.credit = QStringLiteral("Someone");
        device.store().edit(edited, draft, Date(2));
        device.store().remove(removed);
        const QUuid added = device.add(QStringLiteral("New."));
        device.model->updateSchedule(Date(2), [](Schedule& s) { s.hour = 9; });
        device.collections().removeAdded(stoics.id(), Date(2));
        // Brings the switch back in the first round. After a restart it is on already and this
        // changes nothing.
        device.sync->setOn(true);

        // What changed here without the engine is sent once the list has been read against the
        // server's copies (the refill that a change the engine did not see asks for).
        device.attach(server);
        settle();
        // The records kept from the last sync show the difference: content that no longer matches
        // its digest is saved, a record not kept yet is saved as new, and a kept record with
        // nothing left behind it here is deleted. Taking the collection away touches two records,
        // its own and the choices.
        EXPECT_EQ(sorted(device.pending()),
                  sorted({pendingSave(uuidText(edited)), pendingSave(uuidText(added)), pendingSave("times"),
                          pendingSave("choices"), pendingDelete(uuidText(removed)), pendingDelete(stoics.id())}))
            << (restart ? "restarted" : "switched");

        // Sent, they are not sent again at the next attach.
        device.engine->sync();
        // The first sync sends and the second reads those sends back, so that the restart below
        // begins from a place past them.
        device.engine->sync();
        settle();
        device.restart();
        device.attach(server);
        // A queue that is not empty here would mean that each start sends the list again.
        EXPECT_EQ(sorted(device.pending()), "");
    }
}

TEST(CloudSyncTest, OnlyAListThatCouldNotBeReadOrSavedShowsSyncHeldBack)
{
    using Kind = CloudSync::Status::Kind;
    TestClock clock;
    const SharedCollection stoics = stoicsCollection();
    // Leaves a device whose list is on the server and whose engine has read back its own sends, so
    // a later refill comes from what the case does next.
    const auto sentOnce = [](SyncDevice& device, MemoryCloudServer& server) {
        device.add(QStringLiteral("Sent once."));
        device.attach(server).sync();
        device.engine->sync();
        settle();
    };
    // Called while no engine is attached, so the edit goes unseen and the next attach has to read
    // the list against the server.
    const auto editWithSyncOff = [](SyncDevice& device) {
        const Saying saying = device.store().sayings().first();
        SayingDraft draft(saying);
        draft.credit = QStringLiteral("Someone");
        device.store().edit(saying.id, draft, Date(2));
    };
    struct Case {
        const char* name;
        // Brings the device to the attach whose refill is watched.
        std::function<void(SyncDevice&, MemoryCloudServer&)> before;
        bool heldBack;
    };
    const Case cases[] = {
        {"a first connection, with an added collection",
         [&](SyncDevice& device, MemoryCloudServer&) { device.collections().add(stoics, Date(1)); }, false},
        {"switched on again after a change made with it off",
         [&](SyncDevice& device, MemoryCloudServer& server) {
             sentOnce(device, server);
             device.sync->setOn(false);
             settle();
             editWithSyncOff(device);
             device.sync->setOn(true);
         },
         false},
        {"started again while that refill was on",
         [&](SyncDevice& device, MemoryCloudServer& server) {
             sentOnce(device, server);
             device.sync->setOn(false);
             settle();
             editWithSyncOff(device);
             device.sync->setOn(true);
             device.attach(server);
             // Makes sure that the restart really interrupts a refill. The attach after it has to
             // begin one again, and an unfinished refill must not be taken for a damaged list.
             ASSERT_TRUE(device.sync->isRefilling());
             device.restart();
         },
         false},
        {"a list that could not be read",
         [&](SyncDevice& device, MemoryCloudServer& server) {
             sentOnce(device, server);
             device.restart();
             QFile file(device.path(QLatin1StringView("sayings.json")));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // An array cut off in the middle cannot be parsed. The restart below makes the device
             // read it, and the list it is left with says nothing about what the user removed.
             // Sending from it could delete sayings on the other devices, so sync shows itself
             // held back.
             file.write("[{\"text\": ");
             file.close();
             device.restart();
         },
         true},
    };
    for (const Case& c : cases) {
        MemoryCloudServer server;
        SyncDevice device;
        c.before(device, server);
        QList<Kind> shown;
        // Connected after the preparation, so that just the statuses of the attach below and its
        // refill are recorded.
        QObject::connect(device.sync.get(), &CloudSync::statusChanged, device.sync.get(),
                         [&] { shown.append(device.sync->status().kind()); });
        device.attach(server);
        // A refill starts in each of the cases, the damaged list included. What tells them apart
        // is the status shown meanwhile.
        EXPECT_TRUE(device.sync->isRefilling()) << c.name;
        settle();
        EXPECT_FALSE(device.sync->isRefilling()) << c.name;
        ASSERT_FALSE(shown.isEmpty()) << c.name;
        // The first status counts because it is the one the attach itself shows: a held back
        // device must not claim to be working before it says so.
        EXPECT_EQ(shown.first(), c.heldBack ? Kind::heldBack : Kind::working) << c.name;
        EXPECT_EQ(shown.contains(Kind::heldBack), c.heldBack) << c.name;
    }
}

TEST(CloudSyncTest, ChangesMadeBetweenSecondsAreNotSentAgainAfterARestart)
{
    TestClock clock;
    // Halves and quarters of a second are exact in a double, so they can be written and read back
    // without loss. If a fraction went missing on the way to the file or the record, the content
    // after a restart would no longer match its digest and the saying would be sent again.
    clock.now = Date(800000000.5);
    MemoryCloudServer server;
    SyncDevice device;
    const QUuid id = device.add(QStringLiteral("Between seconds."), Date(790000000.25));
    device.store().markShown(id, Date(790000100.75));
    device.attach(server).sync();
    device.engine->sync();
    settle();
    ASSERT_TRUE(device.pending().isEmpty());

    device.restart();
    device.attach(server);
    EXPECT_EQ(sorted(device.pending()), "");
}

TEST(CloudSyncTest, RecordsWhoseContentIsUnknownAreSentButNeverDeleted)
{
    TestClock clock;
    MemoryCloudServer server;
    SyncDevice device;
    const QUuid here = device.add(QStringLiteral("Here."));
    // A record that is kept although no saying here belongs to it. With a digest that would mean
    // the saying was removed on this device, but without one it proves nothing.
    const QString gone = uuidText(QUuid::createUuid());
    // As an older version kept the fields: without digests.
    keepAsEarlierVersions(device.dir.path(),
                          {{uuidText(here), Record(CloudSync::sayingType, syncedID(uuidText(here))).encodedSystemFields()},
                           {gone, Record(CloudSync::sayingType, syncedID(gone)).encodedSystemFields()}});
    device.attach(server);
    // The saying is sent because nobody can tell whether it has changed, and the choices and times
    // because no record of them is kept. No deletion is queued for the other record: sending once
    // too often does no harm, while a wrong deletion would lose a saying everywhere.
    EXPECT_EQ(sorted(device.pending()),
              sorted({pendingSave(uuidText(here)), pendingSave("choices"), pendingSave("times")}));
}

TEST(CloudSyncTest, DigestsKeptByAnEarlierVersionStillTellWhatChangedAndGiveWayToTheCurrentKind)
{
    TestClock clock;
    MemoryCloudServer server;
    SyncDevice device;
    const QUuid unchanged = device.add(QStringLiteral("Unchanged."));
    const QUuid edited = device.add(QStringLiteral("Edited."));
    const QUuid removed = device.add(QStringLiteral("Removed."));
    device.attach(server).sync();
    device.engine->sync();
    settle();
    ASSERT_TRUE(device.pending().isEmpty());
    // What an earlier version kept after the same sends: SHA-256 digests of the payloads.
    QHash<QString, QByteArray> payloads;
    // The server holds the payloads exactly as they were sent, so digests made from them match
    // whatever has not changed since.
    for (const Record& record : server.records(CloudSync::zoneID()))
        payloads.insert(record.recordID.recordName, record.payload.value());
    // Copied while the coordinator that did the sending is still there. The restart comes next,
    // and then the file is replaced with the earlier form.
    const QHash<QString, QByteArray> fields = device.sync->systemFields();
    device.restart();
    keepAsEarlierVersions(device.dir.path(), fields, payloads);

    SayingDraft draft(*device.store().saying(edited));
    draft.note = QStringLiteral("Changed while sync was off.");
    device.store().edit(edited, draft, Date(2));
    device.store().remove(removed);
    device.attach(server);
    settle();
    // The old digests still do their work. "Unchanged." matches and stays out of the queue, the
    // new note makes the edited one differ, and the removed one may be deleted because its content
    // was known.
    EXPECT_EQ(sorted(device.pending()), sorted({pendingSave(uuidText(edited)), pendingDelete(uuidText(removed))}));

    // Once kept again, what matched carries the current kind of digest, and nothing is sent again.
    device.engine->sync();
    settle();
    device.restart();
    const std::optional<KeptRecords> kept = device.sync->memory().records();
    ASSERT_TRUE(kept);
    // "Unchanged." and the choices were not sent again, so their digests can have the current size
    // only if matching records are converted as well. A missing digest counts as size 0 and fails.
    for (const QString& name : {uuidText(unchanged), uuidText(edited), QStringLiteral("choices")})
        EXPECT_EQ(kept->digest(name).value_or(QByteArray()).size(), KeptRecords::digestSize) << name.toStdString();
    // Once its deletion has been sent, the record is forgotten here. If it were still kept, the
    // next attach would queue the deletion again.
    EXPECT_FALSE(kept->digest(uuidText(removed)));
    device.attach(server);
    EXPECT_EQ(sorted(device.pending()), "");
    EXPECT_EQ(device.store().sayings().size(), 2);
}

TEST(CloudSyncTest, AFetchedRecordIsNotSentBackAndASkippedOneIsNotDeleted)
{
    TestClock clock;
    MemoryCloudServer server;
    SyncDevice laptop;
    laptop.add(QStringLiteral("From the laptop."));
    laptop.attach(server).sync();
    // Not a record of ours.
    Record odd(CloudSync::sayingType, syncedID(uuidText(QUuid::createUuid())));
    // The type and the name are those of a proper saying, so the record gets as far as being read
    // and fails on its content alone.
    odd.payload = "not a saying";
    server.save(odd);

    SyncDevice desktop;
    desktop.attach(server).sync();
    settle();
    // The odd record is passed over and the saying beside it still arrives.
    ASSERT_EQ(desktop.store().sayings().size(), 1);
    desktop.restart();
    desktop.attach(server);
    // After a restart the queue is worked out from what was kept. The fetched saying must match
    // its digest, or it would be sent back, and the odd record has no saying here, which must not
    // look as if the user had removed one.
    EXPECT_TRUE(desktop.pending().isEmpty());
}

TEST(CloudSyncTest, AHookOutlivingItsCoordinatorDoesNothing)
{
    SyncDevice device;
    // The store and the model live on with the hooks this coordinator installed. The changes below
    // call them, and they have to notice that it is gone and not reach into a destroyed object.
    device.sync.reset();
    device.add(QStringLiteral("Still saved."));
    device.model->updateSchedule(Date(2), [](Schedule& s) { s.hour = 9; });
    EXPECT_EQ(device.store().sayings().size(), 1);
}
