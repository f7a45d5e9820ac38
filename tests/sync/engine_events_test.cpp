// The coordinator as the engine's delegate: events, accounts, zones, send failures, batches.

#include "sync_device.h"

#include "core/json.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Checks what the coordinator does with the engine's events, reached in two ways: hand-built
// events go straight to its handleEvent through handle(), while other tests run the engine against
// an in-memory server with sync(), sendChanges() or fetchChanges(). Afterwards the tests read the
// status, the engine's pending changes, the kept memory on disk, the server's records and the log
// lines under this category. The fixture's clock, server and device are shared by its helpers, and
// a device must be attached before an event can be handed to it. A hand-built send is framed by
// WillSendChanges and DidSendChanges where the final status matters.
constexpr QLatin1StringView syncCategory{"studio.velmora.quillet.sync"};
using Engine = SyncEngine;
using Reason = MemoryCloudServer::Deletion::Reason;

// These texts are compared whole with the status, so a change of wording in the coordinator has to
// be made here too. This one answers quotaExceeded.
const QString quotaText =
    QStringLiteral("Your sync server's storage is full, so new sayings are waiting here until there is room.");
// Expected for networkUnavailable, networkFailure and operationCancelled, in the table of send
// failures below.
const QString reachText =
    QStringLiteral("Quillet couldn't reach your sync server just now. Your list is safe here, and it will try again.");
// Expected where the server answers but cannot serve: serviceUnavailable, requestRateLimited and
// zoneBusy.
const QString unwellText =
    QStringLiteral("Your sync server is having trouble just now. Your list is safe here, and Quillet will try again.");
const QString passwordText =
    QString::fromUtf8("Your sync server didn't accept the user name or password. Your list is "
                      "safe here; check them under \u201cSync server\u2026\u201d in Settings.");
// Expected for failures that get no retry after a pause, such as serverRejectedRequest; the change
// waits for a later sync instead.
const QString turnedAwayText =
    QStringLiteral("Your sync server keeps turning changes away, so they are waiting here. Quillet will try again.");

// The database changes expected when the zone has to be made again. Tests compare the whole list,
// so a second zone save or some other change in the queue fails them as well.
QList<Engine::PendingDatabaseChange> zoneSave()
{
    return {Engine::PendingDatabaseChange::saveZone(RecordZone{CloudSync::zoneID()})};
}

// Members are destroyed in reverse order, so the device goes before the server and the clock
// declared above it. Keep that order, since the device is attached to the server.
class EngineEventsTest : public ::testing::Test {
protected:
    TestClock clock;
    MemoryCloudServer server;
    SyncDevice device;

    // Hands the event to the coordinator directly, with no engine run around it. Both pointers are
    // dereferenced, so attach() or attachIdle() has to come first.
    void handle(const Engine::Event& event) { device.sync->handleEvent(event, *device.engine); }

    // A device whose records are all on the server, with a kept place.
    void syncedWithPlace()
    {
        // The place is written through a second SyncMemory on the device's directory, so that
        // tests can later see it gone. The final assertion makes sure there are fields to forget;
        // without it, a later check that they are empty could pass for nothing. A failed ASSERT
        // here leaves this helper but not the test that called it.
        device.add(QStringLiteral("First."));
        device.attach(server).sync();
        SyncMemory(device.dir.path()).keep(std::optional(ServerChangeToken{"place"}));
        ASSERT_FALSE(device.sync->systemFields().isEmpty());
    }
};

} // namespace

// The same engine runs twice, first into a network failure and then without one. Nothing is queued
// again in between, so the second run can succeed only with what the first left pending.
TEST_F(EngineEventsTest, ARunShowsWorkThenUpToDateOnceNothingIsLeft)
{
    device.add(QStringLiteral("First."));
    device.attach(server);
    server.failing = SyncError::networkFailure;
    device.engine->sync();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::problem(reachText)) << "the failure shows, not the work";
    EXPECT_FALSE(device.pending().isEmpty()) << "a passing failure stays pending";

    server.failing.reset();
    // Moving the clock between the runs shows that the date in the status is that of the run that
    // succeeded.
    clock.now = Date(800000100);
    device.engine->sync();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::upToDate(Date(800000100)));
    EXPECT_TRUE(device.pending().isEmpty());
    // One saying, plus the records for the choices and the times.
    EXPECT_EQ(server.records(CloudSync::zoneID()).size(), 3);
}

// Plays the engine's events by hand, so that a fetch and an empty send can follow a rejected save
// in a fixed order. The problem has to outlast both, and one warning is logged over the whole
// sequence.
TEST_F(EngineEventsTest, AFailureKeepsTheStatusFromSayingUpToDateUntilASendGoesThrough)
{
    device.attachIdle(server);
    SyncError rejected{SyncError::serverRejectedRequest, QStringLiteral("Rejected."), std::nullopt};
    Engine::SentRecordZoneChanges sent;
    sent.failedRecordSaves.append({Record(QStringLiteral("Choices"), syncedID("choices")), rejected});
    LogCapture log;
    handle(Engine::WillSendChanges{});
    handle(sent);
    handle(Engine::DidSendChanges{});
    const auto turnedAway = CloudSync::Status::problem(turnedAwayText);
    EXPECT_TRUE(device.sync->status() == turnedAway) << device.sync->status().text().toStdString();
    // A fetch that goes well says nothing about the change that was turned away, so its end must
    // not put "up to date" over the problem.
    handle(Engine::WillFetchChanges{});
    handle(Engine::DidFetchChanges{});
    EXPECT_TRUE(device.sync->status() == turnedAway);
    // A send with nothing left to send has not got the change through.
    handle(Engine::WillSendChanges{});
    handle(Engine::DidSendChanges{});
    EXPECT_TRUE(device.sync->status() == turnedAway);
    EXPECT_EQ(log.count(QtWarningMsg, syncCategory), 1) << log.text().toStdString();

    // The same record now comes back as saved. That is what ends the trouble, unlike the empty
    // send before it, and the status then takes its date from the clock.
    Engine::SentRecordZoneChanges through;
    through.savedRecords.append(Record(QStringLiteral("Choices"), syncedID("choices")));
    handle(Engine::WillSendChanges{});
    handle(through);
    handle(Engine::DidSendChanges{});
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::upToDate(clock.now));
}

// The three cases share one description and differ by code, so the words logged before the
// description show whether the code counts as one to retry after a pause.
TEST_F(EngineEventsTest, AZoneThatCouldNotBeSavedIsLoggedWithWhatFollows)
{
    device.attachIdle(server);
    struct Case {
        int code;
        QString logged;
    };
    const Case cases[] = {
        // The server refused by the trial of its writes: nothing is tried again after a pause.
        {SyncError::badDatabase, QStringLiteral("Syncing failed, and is not tried again after a pause, only with a "
                                                "later sync: The server takes conflicting writes.")},
        {SyncError::serverRejectedRequest, QStringLiteral("Syncing failed, and is not tried again after a pause, "
                                                          "only with a later sync: The server takes conflicting "
                                                          "writes.")},
        {SyncError::networkFailure,
         QStringLiteral("Syncing failed, and is tried again after a pause: The server takes conflicting writes.")},
    };
    const RecordZone zone{CloudSync::zoneID()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Engine::SentDatabaseChanges failed;
        failed.failedZoneSaves.append(
            {zone, SyncError{c.code, QStringLiteral("The server takes conflicting writes."), std::nullopt}});
        LogCapture log;
        handle(Engine::WillSendChanges{});
        handle(failed);
        handle(Engine::DidSendChanges{});
        ASSERT_EQ(log.count(QtWarningMsg, syncCategory), 1) << log.text().toStdString();
        EXPECT_EQ(log.lines.value(0).text, c.logged);
        // Whether or not a retry follows, the user is shown a problem; the log tells the two
        // apart.
        EXPECT_EQ(device.sync->status().kind(), CloudSync::Status::Kind::problem);

        // The zone is saved after all: the next failure is logged again.
        Engine::SentDatabaseChanges saved;
        saved.savedZones.append(zone);
        handle(saved);
    }
}

// Two different states are reported one after the other and read back after each, so the second
// has to replace the first. A write that happened once, or was put off until later, would fail
// here.
TEST_F(EngineEventsTest, EveryStateUpdateIsWrittenDown)
{
    device.attach(server);
    for (const char* data : {"first", "second"}) {
        Engine::State::Serialization state;
        state.engineData = data;
        handle(Engine::StateUpdate{state});
        EXPECT_EQ(device.sync->memory().state(), state);
    }
}

// The first sync empties the queue, so what is pending after the restart can come only from the
// two changes made since. They survive as part of the engine's written state.
TEST_F(EngineEventsTest, ChangesQueuedBeforeQuittingGoOutAfterTheNextStart)
{
    device.attach(server).sync();
    const QUuid id = device.add(QStringLiteral("Written just before quitting."));
    device.collections().setMix(CollectionMix::halfAndHalf, Date(5));
    settle(); // the engine reports its state, which is written down
    device.restart();

    device.attach(server);
    // Checked before any run of the new engine, and in order: the saying was added before the mix
    // was changed.
    EXPECT_EQ(device.pending(), (QList<Pending>{pendingSave(uuidText(id)), pendingSave("choices")}));
    device.engine->sync();
    EXPECT_TRUE(server.record(syncedID(uuidText(id))));
    // Comparing with the payload as it is now matters, because the first sync already put a
    // choices record on the server; its mere presence would prove nothing.
    EXPECT_EQ(server.record(syncedID("choices"))->payload, device.collections().choicesData());
    EXPECT_TRUE(device.pending().isEmpty());
}

// Signing out is noticed by the engine during a run. The bookkeeping describes records in the
// account that was left, so it goes both from memory and from disk, while the user's own list is
// kept.
TEST_F(EngineEventsTest, SigningOutForgetsTheBookkeepingAndSigningInSendsEverything)
{
    syncedWithPlace();
    server.account.reset();
    device.engine->sync();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::noAccount());
    EXPECT_TRUE(device.sync->systemFields().isEmpty());
    EXPECT_EQ(device.sync->memory().systemFields(), (QHash<QString, QByteArray>()));
    EXPECT_FALSE(device.sync->memory().place());
    EXPECT_EQ(device.store().sayings().size(), 1) << "the list stays";

    server.account = QStringLiteral("alice");
    // Fetching alone lets the engine notice the account without sending, so the queue can still be
    // examined: the zone, then the saying, the choices and the times.
    device.engine->fetchChanges();
    EXPECT_EQ(device.engine->state().pendingDatabaseChanges(), zoneSave());
    EXPECT_EQ(device.pending().size(), 3);
}

// First feeds the switch by hand to see the queue it leaves, then changes the account on the
// server and lets the engine run.
TEST_F(EngineEventsTest, AnAccountSwitchClearsTheBookkeepingAndQueuesEverythingWithoutAStatus)
{
    syncedWithPlace();
    // A date of 5 marks this status, so the check below can tell an untouched status from a new
    // one of the same kind.
    device.sync->setStatus(CloudSync::Status::upToDate(Date(5)));
    handle(Engine::AccountChange{Engine::AccountChange::ChangeType::switchAccounts});
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::upToDate(Date(5)));
    EXPECT_TRUE(device.sync->systemFields().isEmpty());
    EXPECT_FALSE(device.sync->memory().place());
    EXPECT_EQ(device.engine->state().pendingDatabaseChanges(), zoneSave());
    EXPECT_EQ(device.pending().size(), 3);

    // Through the engine: the new account's database gets everything.
    server.account = QStringLiteral("bob");
    device.engine->sync();
    EXPECT_EQ(server.records(CloudSync::zoneID()).size(), 3);
}

// The zone and the reason decide together. Another zone's loss changes nothing, a purged or
// deleted zone switches sync off, and a reset of encrypted data keeps sync on and queues the
// device's records again. For the reset that means three saves for one saying, against none for
// the other zone.
TEST_F(EngineEventsTest, ALostZoneIsForgottenAndEitherSwitchesSyncOffOrIsFilledAgain)
{
    struct Case {
        RecordZoneID zone;
        Reason reason;
        bool forgets;
        bool switchesOff;
        bool sendsEverything;
    };
    const Case cases[] = {
        {RecordZoneID{QStringLiteral("Other")}, Reason::purged, false, false, false},
        {CloudSync::zoneID(), Reason::purged, true, true, false},
        {CloudSync::zoneID(), Reason::deleted, true, true, false},
        {CloudSync::zoneID(), Reason::encryptedDataReset, true, false, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own server and device, since a case may switch sync off or empty the
        // bookkeeping the next one needs.
        MemoryCloudServer caseServer;
        SyncDevice d;
        d.add(QStringLiteral("First."));
        d.attach(caseServer).sync();
        SyncMemory(d.dir.path()).keep(std::optional(ServerChangeToken{"place"}));
        d.sync->setStatus(CloudSync::Status::upToDate(Date(5)));
        Engine::FetchedDatabaseChanges changes;
        changes.deletions.append({c.zone, c.reason});
        d.sync->handleEvent(changes, *d.engine);

        EXPECT_EQ(d.sync->systemFields().isEmpty(), c.forgets);
        // The kept place goes together with the fields: it stands for changes already fetched from
        // a zone that is no longer there.
        EXPECT_EQ(d.sync->memory().place().has_value(), !c.forgets);
        EXPECT_EQ(d.sync->isOn(), !c.switchesOff);
        // Switching off also lets go of the engine, so the pending changes are looked at only in
        // the other branch.
        EXPECT_EQ(d.sync->engine() == nullptr, c.switchesOff);
        if (c.switchesOff) {
            // The choice is stored as well as held by the coordinator.
            EXPECT_EQ(d.defaults.boolean("syncOn"), false);
            EXPECT_TRUE(d.sync->status() == CloudSync::Status::off());
        } else {
            EXPECT_TRUE(d.sync->status() == CloudSync::Status::upToDate(Date(5)));
            EXPECT_EQ(d.pending().size(), c.sendsEverything ? 3 : 0);
        }
        // Runs before the case's server and device go out of scope, so that work left by the event
        // finds both still there.
        settle();
    }
}

// The engine finds the deletion by itself here. A run can also send, so the server's zone has to
// be empty afterwards: a deletion made elsewhere must not be undone by uploading this device's
// list, which stays as it is.
TEST_F(EngineEventsTest, ADeletedZoneSeenByTheEngineSwitchesSyncOffWithoutUploading)
{
    syncedWithPlace();
    server.deleteZone(CloudSync::zoneID(), Reason::deleted);
    device.engine->sync();
    settle();
    EXPECT_FALSE(device.sync->isOn());
    EXPECT_EQ(device.sync->engine(), nullptr);
    EXPECT_TRUE(server.records(CloudSync::zoneID()).isEmpty());
    EXPECT_EQ(device.store().sayings().size(), 1);
}

// Takes one synced saying and fails its save with one code after another, calling the coordinator
// directly. Each case names the warning expected and a check of the list, the queue and the
// status.
TEST_F(EngineEventsTest, EachSendFailureIsHandledByItsCode)
{
    device.add(QStringLiteral("Here."), Date(100));
    device.model->ensureCurrent(clock.now);
    device.attach(server).sync();
    const Saying local = device.store().sayings()[0];
    const QString name = uuidText(local.id);
    const Record sent = server.record(syncedID(name)).value();
    // The server's version of the conflict: changed at 900 against 100 here, so a merge by time
    // takes its text. The tag is made up so that it can be recognised later among the kept fields.
    Saying newer = device.store().sayings()[0];
    newer.text = QStringLiteral("Changed there.");
    newer.modifiedAt = Date(900);
    Record serverCopy = sent;
    serverCopy.changeTag = QStringLiteral("tag-server");
    serverCopy.payload = json::write(newer.toJson(json::DateCoding::secondsSince2001), json::Layout::compact);

    struct Case {
        int code;
        bool withServerRecord;
        // The warning logged, before the error's description, or nothing: each trouble shown is
        // logged once, with what follows.
        QString logged;
        std::function<void(SyncDevice&)> check;
    };
    // The queue was emptied and the status set to working before the event, so this fails if the
    // event queues the record again or shows a problem.
    const auto unchanged = [&local](SyncDevice& d) {
        EXPECT_EQ(d.store().sayings().size(), 1);
        EXPECT_EQ(d.store().sayings()[0].text, local.text);
        EXPECT_TRUE(d.pending().isEmpty());
        EXPECT_FALSE(d.sync->status().kind() == CloudSync::Status::Kind::problem);
    };
    // A change turned away for good changes nothing here but the status.
    const auto turnedAway = [&local](SyncDevice& d) {
        EXPECT_EQ(d.store().sayings().size(), 1);
        EXPECT_EQ(d.store().sayings()[0].text, local.text);
        EXPECT_TRUE(d.sync->status() == CloudSync::Status::problem(turnedAwayText))
            << d.sync->status().text().toStdString();
    };
    // A failure the engine tries again changes nothing here but the status, which says why.
    const auto waits = [&local](const QString& why) {
        // The text is copied into the inner function, because the parameter is gone once the outer
        // one returns. The saying can be held by reference, as it lives until the test ends.
        return [&local, why](SyncDevice& d) {
            EXPECT_EQ(d.store().sayings().size(), 1);
            EXPECT_EQ(d.store().sayings()[0].text, local.text);
            EXPECT_TRUE(d.sync->status() == CloudSync::Status::problem(why)) << d.sync->status().text().toStdString();
        };
    };
    // The test appends the error's description to these beginnings, so a zoneBusy failure must log
    // the first one followed by "Error", its code and a full stop.
    const QString afterPause = QStringLiteral("Syncing failed, and is tried again after a pause: ");
    const QString laterRun =
        QStringLiteral("Syncing failed, and is not tried again after a pause, only with a later sync: ");
    const Case cases[] = {
        // Deleted elsewhere: the change here is sent no more, and the saying goes with the fetch
        // that follows (which would bring the copy of the same words a fold kept, to take it).
        {SyncError::unknownItem, false, QString(),
         [](SyncDevice& d) {
             EXPECT_TRUE(d.pending().isEmpty());
             settle();
             EXPECT_TRUE(d.store().sayings().isEmpty());
             EXPECT_TRUE(d.pending().isEmpty());
         }},
        {SyncError::serverRecordChanged, false, QString(), unchanged},
        {SyncError::serverRecordChanged, true, QString(),
         [&](SyncDevice& d) {
             // The server's copy came with the error and is the later one, 900 against 100, so its
             // text is taken. Its tag must be kept too, since the next save has to build on the
             // server's version.
             EXPECT_EQ(d.store().sayings()[0].text, QLatin1String("Changed there."));
             EXPECT_EQ(Record::fromSystemFields(d.sync->systemFields().value(name))->changeTag,
                       QLatin1String("tag-server"));
         }},
        {SyncError::networkUnavailable, false, afterPause, waits(reachText)},
        {SyncError::networkFailure, false, afterPause, waits(reachText)},
        {SyncError::serviceUnavailable, false, afterPause, waits(unwellText)},
        {SyncError::requestRateLimited, false, afterPause, waits(unwellText)},
        {SyncError::notAuthenticated, false, afterPause, waits(passwordText)},
        {SyncError::operationCancelled, false, afterPause, waits(reachText)},
        {SyncError::zoneBusy, false, afterPause, waits(unwellText)},
        {SyncError::quotaExceeded, false, afterPause, waits(quotaText)},
        {SyncError::zoneNotFound, false, QString(),
         [&](SyncDevice& d) {
             // With the zone gone, the failed record and the zone are both queued again. The
             // record's kept fields belong to the lost zone and are dropped, so it goes out as a
             // new record.
             EXPECT_EQ(d.pending(), QList<Pending>{pendingSave(name)});
             EXPECT_EQ(d.engine->state().pendingDatabaseChanges(), zoneSave());
             EXPECT_FALSE(d.sync->systemFields().contains(name));
         }},
        {SyncError::userDeletedZone, false, QString(),
         [&](SyncDevice& d) {
             // A send that meets a deleted zone queues the zone and the record again. Switching
             // sync off is tied to the deletion arriving by a fetch, as in the tests above.
             EXPECT_EQ(d.pending(), QList<Pending>{pendingSave(name)});
             EXPECT_EQ(d.engine->state().pendingDatabaseChanges(), zoneSave());
         }},
        {5, false, laterRun, turnedAway},
        {SyncError::changeTokenExpired, false, laterRun, turnedAway},
        {99, false, laterRun, turnedAway},
    };
    // Taken once, before any failure, so that every case can begin with the fields of the finished
    // sync.
    const std::optional<KeptRecords> kept = device.sync->memory().records();
    ASSERT_TRUE(kept);
    for (const Case& c : cases) {
        // Start each case from the synced state.
        device.restart();
        // Written after the restart and before attaching, so the new start reads these records and
        // not what the previous case left on disk.
        SyncMemory(device.dir.path()).keep(*kept);
        device.attach(server);
        // Clears what is pending, so a check of the queue sees only what the event puts there.
        device.engine->state().reset();
        // Neither a problem nor up to date, so a problem found later was set by the event itself.
        device.sync->setStatus(CloudSync::Status::working());

        Engine::SentRecordZoneChanges event;
        SyncError error{c.code, QStringLiteral("Error %1.").arg(c.code), std::nullopt};
        if (c.withServerRecord)
            error.serverRecord = serverCopy;
        event.failedRecordSaves.append({sent, error});
        LogCapture log;
        handle(event);
        EXPECT_EQ(log.count(QtCriticalMsg, syncCategory), 0) << c.code;
        EXPECT_EQ(log.count(QtWarningMsg, syncCategory), c.logged.isEmpty() ? 0 : 1) << c.code;
        if (!c.logged.isEmpty()) {
            EXPECT_EQ(log.lines.value(0).text, c.logged + QStringLiteral("Error %1.").arg(c.code));
        }
        SCOPED_TRACE(c.code);
        c.check(device);
        // Whatever happened, the kept fields on disk match those in memory.
        EXPECT_EQ(device.sync->memory().systemFields(), device.sync->systemFields());
        // Put the saying back as it was for the next case.
        device.store().apply({}, {local.id});
        device.store().apply({local}, {});
    }
}

// Two devices start from the same synced saying and both change its credit. This device then only
// sends, without fetching first, so it learns of the other change from the refused save and has to
// merge and save again within that one call.
TEST_F(EngineEventsTest, AConflictWithTheServerIsMergedAndSentAgainInTheSameRun)
{
    const QUuid id = device.add(QStringLiteral("Shared."), Date(100));
    device.model->ensureCurrent(clock.now);
    device.attach(server).sync();
    SyncDevice other;
    other.model->ensureCurrent(clock.now);
    other.attach(server).sync();

    // Both change the saying; this device's change is the later one but is sent second.
    SayingDraft there(*other.store().saying(id));
    there.credit = QStringLiteral("There");
    other.store().edit(id, there, Date(200));
    other.engine->sync();
    SayingDraft here(*device.store().saying(id));
    here.credit = QStringLiteral("Here");
    // The time of the edit decides, not the order of arrival: 300 here beats 200 there, although
    // the other change reached the server first.
    device.store().edit(id, here, Date(300));
    device.engine->sendChanges();

    EXPECT_TRUE(device.pending().isEmpty());
    const auto onServer = Saying::fromJson(json::parse(*server.record(syncedID(uuidText(id)))->payload)->toObject(),
                                           json::DateCoding::secondsSince2001);
    EXPECT_EQ(onServer->credit, QLatin1String("Here"));
    // The other device has to give up its own credit, so both lists end up the same.
    other.engine->sync();
    EXPECT_EQ(other.store().saying(id)->credit, QLatin1String("Here"));
}

// Two sayings, the choices and the times make four records. With room for two, two are saved and
// two stay pending; with room for ten, the next run sends the rest without anything being queued
// anew.
TEST_F(EngineEventsTest, AFullQuotaShowsTheProblemAndKeepsTheRecordsWaiting)
{
    server.quota = 2;
    device.add(QStringLiteral("One."));
    device.add(QStringLiteral("Two."));
    device.attach(server).sync();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::problem(quotaText));
    EXPECT_EQ(device.pending().size(), 2);

    server.quota = 10;
    device.engine->sync();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::upToDate(clock.now));
    EXPECT_EQ(server.records(CloudSync::zoneID()).size(), 4);
}

// The zone disappears behind the device's back. As only a send is made, no fetch can report the
// loss first: the failed save has to lead to a new zone and a second save, all within the one
// call.
TEST_F(EngineEventsTest, ASendIntoAMissingZoneMakesTheZoneAgainAndSendsTheRecord)
{
    device.attach(server).sync();
    server.deleteZone(CloudSync::zoneID(), Reason::encryptedDataReset);
    device.sync->forgetRecords();
    const QUuid id = device.add(QStringLiteral("After the zone went."));
    device.engine->sendChanges();
    EXPECT_TRUE(server.record(syncedID(uuidText(id))));
    EXPECT_TRUE(device.pending().isEmpty());
    // The zone save queued along the way has been carried out as well, not left for the next run.
    EXPECT_TRUE(device.engine->state().pendingDatabaseChanges().isEmpty());
}

// The saying is gone from the list at once, while its deletion waits in the queue until the server
// takes it. Until then the server still has the record.
TEST_F(EngineEventsTest, AFailedDeletionIsLoggedAndStaysPending)
{
    const QUuid id = device.add(QStringLiteral("Going."));
    device.attach(server).sync();
    device.store().remove(id);
    server.failing = SyncError::networkFailure;
    LogCapture log;
    device.engine->sendChanges();
    // The second attempt meets the same trouble, which is what puts the single warning to the
    // test.
    device.engine->sendChanges();
    // Logged once, however often it is tried again.
    EXPECT_EQ(log.count(QtWarningMsg, syncCategory), 1) << log.text().toStdString();
    EXPECT_EQ(log.count(QtCriticalMsg, syncCategory), 0) << log.text().toStdString();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::problem(reachText));
    EXPECT_EQ(device.pending(), QList<Pending>{pendingDelete(uuidText(id))});
    EXPECT_TRUE(server.record(syncedID(uuidText(id))));

    // The server's copy, fetched before the deletion goes, does not bring the saying back.
    server.failing.reset();
    device.engine->sync();
    EXPECT_FALSE(server.record(syncedID(uuidText(id))));
    EXPECT_FALSE(device.store().saying(id));
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::upToDate(clock.now));
}

// Asks the coordinator for a batch directly, with nothing sent. Changing the schedule and the mix
// queues the times and the choices, but the scope names just one of them.
TEST_F(EngineEventsTest, ABatchHoldsOnlyThePendingChangesInsideTheScope)
{
    device.attach(server);
    device.model->updateSchedule(Date(1), [](Schedule& s) { s.hour = 11; });
    device.collections().setMix(CollectionMix::halfAndHalf, Date(1));
    Engine::SendChangesContext context;
    context.options.scope.kind = Engine::Scope::Kind::recordIDs;
    context.options.scope.recordIDs = {syncedID("times")};
    const auto batch = device.sync->nextRecordZoneChangeBatch(context, *device.engine);
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->recordsToSave.size(), 1);
    EXPECT_EQ(batch->recordsToSave[0].recordID, syncedID("times"));

    context.options.scope.recordIDs = {syncedID("elsewhere")};
    // When nothing pending lies inside the scope the answer is no batch at all, rather than an
    // empty one.
    EXPECT_FALSE(device.sync->nextRecordZoneChangeBatch(context, *device.engine));
}
