// Outgoing records built from the stores, fetched records checked and merged into them.

#include "sync_device.h"

#include "core/json.h"
#include "support/log_capture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Checks both directions of the mapping between the device's stores and sync records. Outgoing, a
// change waiting in the engine's queue names a record, and record() builds it from the stores or
// drops the pending save. Incoming, take() receives fetched records and deletions, checks them,
// merges them by date and queues back what is newer here. Most tests compare three states
// afterwards: the stores, the pending queue and the system fields kept per record name. The order
// of setup matters, since edits made once an engine is attached can queue changes of their own.
constexpr QLatin1StringView syncCategory{"studio.velmora.quillet.sync"};

// The added date is fixed, so two sayings built here differ in age only by their modification
// date. Without an explicit id each call draws a new one.
Saying own(const QString& text, Date changed, const QUuid& id = QUuid::createUuid())
{
    Saying saying;
    saying.id = id;
    saying.text = text;
    saying.addedAt = Date(700000000);
    saying.modifiedAt = changed;
    return saying;
}

// An empty name means the saying's own id, which is the matching case; passing another name builds
// a record whose name and payload disagree.
Record sayingRecord(const Saying& saying, const QString& name = QString())
{
    Record record(QStringLiteral("Saying"), syncedID(name.isEmpty() ? uuidText(saying.id) : name));
    // The dates must be coded as seconds since 2001, the same coding the tests use to decode a
    // saying's payload.
    record.payload = json::write(saying.toJson(json::DateCoding::secondsSince2001), json::Layout::compact);
    return record;
}

// Takes the payload as raw bytes and the type as given, so it can also carry malformed JSON, or a
// "Saying" whose JSON was altered by hand.
Record choicesRecord(const QString& name, const QString& type, const QByteArray& payload)
{
    Record record(type, syncedID(name));
    record.payload = payload;
    return record;
}

// Tests call this repeatedly and use id() to name the collection added by an earlier call. That
// works only because the id stays the same although the sayings inside get fresh random ids each
// time.
SharedCollection stoics()
{
    return SharedCollection(QStringLiteral("Stoics"), QStringLiteral("Ann"), QStringLiteral("Old and calm."),
                            {own(QStringLiteral("Be calm."), Date(1)), own(QStringLiteral("Be brief."), Date(1))});
}

// The hour is not checked here, so timesPayload(24, ...) yields well-formed JSON with an hour
// outside 0 to 23.
QByteArray timesPayload(int hour, Date changedAt)
{
    Schedule schedule;
    schedule.hour = hour;
    schedule.weekdays = {2, 3};
    return json::write(SharedTimes(schedule, changedAt).toJson(), json::Layout::compact);
}

// Members are destroyed in reverse order, so the device, with any engine attached to the server,
// goes before the server does. Keep the server declared first.
class RecordMappingTest : public ::testing::Test {
protected:
    TestClock clock;
    MemoryCloudServer server;
    SyncDevice device;
};

} // namespace

TEST_F(RecordMappingTest, ARecordOfAnotherZoneIsNeverBuiltAndLeavesTheQueue)
{
    MemorySyncEngine& engine = device.attachIdle(server);
    const QUuid id = device.add(QStringLiteral("Mine."));
    // Same record name as the real saying, but in another zone, so only the zone can tell the two
    // apart. Asking for it must clear both its save and its delete while the saying's own save
    // stays queued.
    const RecordID elsewhere{uuidText(id), RecordZoneID{QStringLiteral("Other")}};
    engine.state().add({Pending::saveRecord(elsewhere), Pending::deleteRecord(elsewhere)});
    EXPECT_FALSE(device.sync->record(elsewhere, engine));
    EXPECT_EQ(device.pending(), QList<Pending>{pendingSave(uuidText(id))});
}

TEST_F(RecordMappingTest, ARecordWithNothingBehindItDropsOnlyItsPendingSave)
{
    MemorySyncEngine& engine = device.attachIdle(server);
    const QUuid gone = device.add(QStringLiteral("Soon gone."));
    device.model->remove(gone, Date(1));
    // Four names with nothing to send: a removed saying, a collection id that was not added, a
    // name of no known form, and a saying id the store has never held.
    engine.state().add({pendingSave(uuidText(gone)), pendingSave("added-0123456789abcdef"), pendingSave("something"),
                        pendingSave(uuidText(QUuid::createUuid()))});
    for (const Pending& change : device.pending()) {
        // Deletions carry no record to build, so only saves are asked for. The removed saying's
        // deletion has to survive, or the server would keep its record.
        if (change.kind == Pending::Kind::saveRecord) {
            EXPECT_FALSE(device.sync->record(change.recordID, engine)) << change.recordID.recordName.toStdString();
        }
    }
    EXPECT_EQ(device.pending(), QList<Pending>{pendingDelete(uuidText(gone))});
}

TEST_F(RecordMappingTest, EachKindOfRecordCarriesItsTypeAndPayload)
{
    MemorySyncEngine& engine = device.attach(server);
    const QUuid id = device.add(QStringLiteral("Mine."));
    device.model->addCollection(stoics(), Date(2));
    device.model->updateSchedule(Date(3), [](Schedule& s) { s.minute = 30; });

    const std::optional<Record> saying = device.sync->record(syncedID(uuidText(id)), engine);
    ASSERT_TRUE(saying && saying->payload);
    EXPECT_EQ(saying->recordType, QLatin1String("Saying"));
    // The payload is compared after decoding, so the test depends on the saying's values and not
    // on the order of its JSON keys.
    const auto decoded =
        Saying::fromJson(json::parse(*saying->payload)->toObject(), json::DateCoding::secondsSince2001);
    EXPECT_EQ(decoded, device.store().saying(id));

    const struct {
        QString name;
        std::optional<QByteArray> payload;
    } choices[] = {
        {QStringLiteral("choices"), device.collections().choicesData()},
        {QStringLiteral("times"), device.model->sharedTimesData()},
        {stoics().id(), device.collections().addedData(stoics().id())},
    };
    for (const auto& c : choices) {
        const std::optional<Record> record = device.sync->record(syncedID(c.name), engine);
        ASSERT_TRUE(record) << c.name.toStdString();
        // Choices, times and added collections share one record type, so the record name alone
        // says which of them a payload belongs to.
        EXPECT_EQ(record->recordType, QLatin1String("Choices"));
        EXPECT_EQ(record->recordID, syncedID(c.name));
        EXPECT_EQ(record->payload, c.payload);
        EXPECT_TRUE(record->changeTag.isEmpty());
    }
}

TEST_F(RecordMappingTest, KeptSystemFieldsAreReusedOnlyForTheSameRecordAndType)
{
    // Fields kept before the engine came: those of another record under "choices".
    Record times(QStringLiteral("Choices"), syncedID("times"));
    times.changeTag = QStringLiteral("tag-times");
    KeptRecords kept;
    // The key says "choices" but the encoded fields inside belong to "times". The mismatch has to
    // be noticed when the record is built, giving a fresh record with an empty tag instead of one
    // carrying "tag-times".
    kept.remember(QStringLiteral("choices"), times.encodedSystemFields(), std::nullopt);
    SyncMemory(device.dir.path()).keep(kept);
    MemorySyncEngine& engine = device.attach(server);
    EXPECT_TRUE(device.sync->record(syncedID("choices"), engine)->changeTag.isEmpty());

    // A fetched copy of "times" is reused; a "Saying" under the name of a saying is not.
    Record fetched = choicesRecord("times", "Choices", device.model->sharedTimesData().value());
    fetched.changeTag = QStringLiteral("tag-9");
    const QUuid id = device.add(QStringLiteral("Mine."));
    // It has no payload, so taking it merges nothing into the saying; only its system fields could
    // have an effect, and their type does not match the "Saying" built later.
    Record wrongType(QStringLiteral("Choices"), syncedID(uuidText(id)));
    wrongType.changeTag = QStringLiteral("tag-10");
    device.sync->take({fetched, wrongType}, {});
    EXPECT_EQ(device.sync->record(syncedID("times"), engine)->changeTag, QLatin1String("tag-9"));
    EXPECT_TRUE(device.sync->record(syncedID(uuidText(id)), engine)->changeTag.isEmpty());

    device.sync->forgetRecords();
    EXPECT_TRUE(device.sync->record(syncedID("times"), engine)->changeTag.isEmpty());
    // A second SyncMemory on the same directory reads what is on disk, which shows that forgetting
    // also reached the stored copy.
    EXPECT_EQ(SyncMemory(device.dir.path()).systemFields(), (QHash<QString, QByteArray>()));
}

TEST_F(RecordMappingTest, EveryKindOfRecordTravelsToAnotherDevice)
{
    const QUuid id = device.add(QStringLiteral("Mine."));
    device.model->addCollection(stoics(), Date(2));
    device.collections().setMix(CollectionMix::mostlyCollections, Date(3));
    device.model->updateSchedule(Date(4), [](Schedule& s) {
        s.hour = 6;
        s.weekdays = {1, 7};
    });
    device.attach(server).sync(); // a first engine signs in and sends everything

    SyncDevice other;
    other.attach(server).fetchChanges();
    // The other device shows the saying it got, so only its own showing differs.
    ASSERT_EQ(other.store().sayings().size(), 1);
    Saying arrived = other.store().sayings()[0];
    arrived.lastShownAt = device.store().saying(id)->lastShownAt;
    arrived.timesShown = device.store().saying(id)->timesShown;
    EXPECT_EQ(arrived, device.store().saying(id));
    EXPECT_EQ(other.collections().added(), device.collections().added());
    EXPECT_EQ(other.collections().enabled(), device.collections().enabled());
    EXPECT_EQ(other.collections().mix(), CollectionMix::mostlyCollections);
    EXPECT_EQ(other.model->schedule().hour, 6);
    EXPECT_EQ(other.model->schedule().weekdays, (QSet<int>{1, 7}));
    // The date of the change travels with the times. If the receiving device stamped its own time
    // instead, its copy would look newer than the original in later merges.
    EXPECT_EQ(other.model->timesChangedAt(), Date(4));
    // One saying, one added collection, the choices and the times.
    EXPECT_EQ(other.sync->systemFields().size(), 4);
}

TEST_F(RecordMappingTest, AFetchedSayingIsQueuedBackOnlyWhenThisCopyIsNewer)
{
    device.store().apply({own(QStringLiteral("Older here."), Date(10)), own(QStringLiteral("Newer here."), Date(30))},
                         {});
    device.model->ensureCurrent(clock.now); // so that taking shows nothing new
    const Saying older = device.store().sayings()[0];
    const Saying newer = device.store().sayings()[1];
    device.attachIdle(server);

    Saying olderThere = older;
    olderThere.text = QStringLiteral("Changed there.");
    olderThere.modifiedAt = Date(20);
    Saying newerThere = newer;
    newerThere.text = QStringLiteral("Changed there before.");
    newerThere.modifiedAt = Date(20);
    const Saying unknown = own(QStringLiteral("Only there."), Date(5));
    // With the fetched copies changed at 20, the local saying from 10 is replaced, the one from 30
    // stays and is queued so the server catches up, and the unknown one is added at the end.
    device.sync->take({sayingRecord(olderThere), sayingRecord(newerThere), sayingRecord(unknown)}, {});

    EXPECT_EQ(device.store().sayings(), (QList<Saying>{olderThere, newer, unknown}));
    EXPECT_EQ(device.pending(), QList<Pending>{pendingSave(uuidText(newer.id))});
}

TEST_F(RecordMappingTest, SayingsThatBecomeDuplicatesAreFoldedAndBothRecordsQueued)
{
    const QUuid kept = device.add(QStringLiteral("Be calm."), Date(100));
    device.attachIdle(server);
    // Differs from the saying here only in case and the final full stop, yet counts as the same
    // text.
    Saying twin = own(QStringLiteral("be calm"), Date(200));
    twin.addedAt = Date(150);
    device.sync->take({sayingRecord(twin)}, {});
    ASSERT_EQ(device.store().sayings().size(), 1);
    EXPECT_EQ(device.store().sayings()[0].id, kept);
    // The twin was modified later, at 200, but the saying already here keeps its id. Its record is
    // saved again and the twin's is deleted, so that the server also ends up with one.
    EXPECT_EQ(device.pending(), (QList<Pending>{pendingSave(uuidText(kept)), pendingDelete(uuidText(twin.id))}));
}

TEST_F(RecordMappingTest, TakingNothingStillTidiesAndRewritesTheKeptFields)
{
    device.add(QStringLiteral("Only one."));
    // Nothing is being shown yet, so a current saying after the empty take can only come from the
    // attaching or the tidying.
    ASSERT_FALSE(device.model->current());
    device.attach(server);
    device.sync->take({}, {});
    EXPECT_TRUE(device.model->current());
    EXPECT_TRUE(QFile::exists(device.path(SyncMemory::recordsFileName)));

    SyncDevice unattached;
    // Without an engine the same call must leave no records file behind.
    unattached.sync->take({}, {});
    EXPECT_FALSE(QFile::exists(unattached.path(SyncMemory::recordsFileName)));
}

TEST_F(RecordMappingTest, ARecordWithoutPayloadOnlyUpdatesItsFields)
{
    device.attachIdle(server);
    Record bare(QStringLiteral("Choices"), syncedID("choices"));
    bare.changeTag = QStringLiteral("tag-3");
    // Taken before the call, to show that a missing payload leaves the choices as they were and is
    // not read as empty ones.
    const QByteArray before = device.collections().choicesData().value();
    device.sync->take({bare}, {});
    EXPECT_EQ(device.sync->systemFields().value(QStringLiteral("choices")), bare.encodedSystemFields());
    EXPECT_EQ(device.collections().choicesData(), before);
    EXPECT_TRUE(device.pending().isEmpty());
}

TEST_F(RecordMappingTest, FetchedRecordsThatDoNotCheckOutAreSkippedAndLogged)
{
    const Saying saying = own(QStringLiteral("Fine."), Date(10));
    Saying withCollection = saying;
    withCollection.collectionID = QStringLiteral("stoics");
    Saying shownNegative = saying;
    shownNegative.timesShown = -1;
    QJsonObject withoutID = saying.toJson(json::DateCoding::secondsSince2001);
    withoutID.remove(QStringLiteral("id"));
    QJsonObject lateDate = saying.toJson(json::DateCoding::secondsSince2001);
    // Still a valid JSON number, but far beyond any usable date.
    lateDate.insert(QStringLiteral("modifiedAt"), 1e300);
    SharedCollection renamed = stoics();
    // The id is read before the name changes, so the record below goes out under the old id with
    // contents that no longer belong to it.
    const QString stoicsID = renamed.id();
    renamed.name = QStringLiteral("Epicureans");

    // In order: sayings under a lower-cased, a foreign and a reserved name; sayings with a
    // collection, a negative count, no id and an impossible date; collections that mismatch or are
    // empty; times with hour 24 or as an array; then choices with an incomplete payload, an
    // unknown name and an unknown type.
    const Record cases[] = {
        sayingRecord(saying, uuidText(saying.id).toLower()),
        sayingRecord(saying, uuidText(QUuid::createUuid())),
        sayingRecord(saying, QStringLiteral("times")),
        sayingRecord(withCollection),
        sayingRecord(shownNegative),
        choicesRecord(uuidText(saying.id), "Saying", json::write(withoutID, json::Layout::compact)),
        choicesRecord(uuidText(saying.id), "Saying", json::write(lateDate, json::Layout::compact)),
        choicesRecord(stoicsID, "Choices", renamed.data()),
        choicesRecord(stoicsID, "Choices", "{}"),
        choicesRecord("times", "Choices", timesPayload(24, Date(50))),
        choicesRecord("times", "Choices", "[1]"),
        choicesRecord("choices", "Choices", R"({"enabled":[],"mix":"mostlyMine"})"),
        choicesRecord("preferences", "Choices", device.collections().choicesData().value()),
        choicesRecord("choices", "Settings", device.collections().choicesData().value()),
    };
    device.attachIdle(server);
    const Schedule schedule = device.model->schedule();
    for (const Record& record : cases) {
        // A new capture for each record, so the count of one means exactly one warning for that
        // record alone.
        LogCapture log;
        device.sync->take({record}, {});
        EXPECT_EQ(log.count(QtWarningMsg, syncCategory), 1)
            << record.recordID.recordName.toStdString() << " " << log.text().toStdString();
    }
    EXPECT_TRUE(device.store().sayings().isEmpty());
    EXPECT_TRUE(device.collections().added().isEmpty());
    EXPECT_EQ(device.model->schedule(), schedule);
    // Still unset, so the rejected times with Date(50) left no trace that could win a later merge.
    EXPECT_FALSE(device.model->timesChangedAt());
    EXPECT_TRUE(device.pending().isEmpty());
}

TEST_F(RecordMappingTest, FetchedDeletionsRemoveSayingsAndAddedCollections)
{
    const QUuid staying = device.add(QStringLiteral("Staying."));
    const QUuid id = device.add(QStringLiteral("Going."));
    device.model->addCollection(stoics(), Date(2));
    device.model->ensureCurrent(clock.now); // the staying saying, so that taking shows nothing new
    device.attach(server).sync();
    // Two sayings, one collection, the choices and the times.
    ASSERT_EQ(device.sync->systemFields().size(), 5);

    // The collection's deletion carries the type "Saying" and still removes it, so the name
    // decides. The third deletion names the staying saying in another zone and must be ignored,
    // which leaves 5 - 2 = 3 kept fields.
    device.sync->take({}, {RecordDeletion{syncedID(uuidText(id)), QStringLiteral("Saying")},
                           RecordDeletion{syncedID(stoics().id()), QStringLiteral("Saying")},
                           RecordDeletion{RecordID{uuidText(staying), RecordZoneID{QStringLiteral("Other")}},
                                          QStringLiteral("Saying")}});
    ASSERT_EQ(device.store().sayings().size(), 1);
    EXPECT_EQ(device.store().sayings()[0].id, staying);
    EXPECT_TRUE(device.collections().added().isEmpty());
    EXPECT_EQ(device.sync->systemFields().keys().size(), 3);
    EXPECT_FALSE(device.sync->systemFields().contains(uuidText(id)));
    EXPECT_TRUE(device.pending().isEmpty()) << "deletions from elsewhere are not sent back";
}

TEST_F(RecordMappingTest, FetchedTimesAndChoicesAreMergedAndSentBackWhenNewerHere)
{
    device.model->updateSchedule(Date(100), [](Schedule& s) { s.hour = 5; });
    device.attachIdle(server);
    // The local times are from 100 and the fetched ones from 50, so hour 5 stays and is queued to
    // replace the server's older copy.
    device.sync->take({choicesRecord("times", "Choices", timesPayload(9, Date(50)))}, {});
    EXPECT_EQ(device.model->schedule().hour, 5);
    EXPECT_EQ(device.pending(), QList<Pending>{pendingSave("times")});

    // Empties the queue so that the next check sees only what the second take adds. There 150
    // beats 100, hour 9 is adopted and nothing is sent back.
    device.engine->state().remove(device.pending());
    device.sync->take({choicesRecord("times", "Choices", timesPayload(9, Date(150)))}, {});
    EXPECT_EQ(device.model->schedule().hour, 9);
    EXPECT_TRUE(device.pending().isEmpty());

    SyncDevice other;
    other.collections().setMix(CollectionMix::halfAndHalf, Date(10));
    device.sync->take({choicesRecord("choices", "Choices", other.collections().choicesData().value())}, {});
    EXPECT_EQ(device.collections().mix(), CollectionMix::halfAndHalf);
    EXPECT_TRUE(device.pending().isEmpty());
}

TEST_F(RecordMappingTest, SendingEverythingQueuesTheZoneAndEveryRecordInOrder)
{
    device.sync->sendEverything(); // no engine: nothing to queue into

    MemorySyncEngine& engine = device.attach(server);
    device.sync->sendEverything();
    EXPECT_EQ(engine.state().pendingDatabaseChanges(),
              QList<SyncEngine::PendingDatabaseChange>{
                  SyncEngine::PendingDatabaseChange::saveZone(RecordZone{CloudSync::zoneID()})});
    // Choices and times are queued even when there are no sayings or collections.
    EXPECT_EQ(device.pending(), (QList<Pending>{pendingSave("choices"), pendingSave("times")}));

    engine.state().reset();
    const QUuid first = device.add(QStringLiteral("First."));
    const QUuid second = device.add(QStringLiteral("Second."));
    device.model->addCollection(stoics(), Date(2));
    // Adding the sayings and the collection queues changes too; clearing them makes the list below
    // the work of sendEverything() alone, in its own order.
    engine.state().reset();
    device.sync->sendEverything();
    EXPECT_EQ(device.pending(),
              (QList<Pending>{pendingSave(uuidText(first)), pendingSave(uuidText(second)), pendingSave(stoics().id()),
                              pendingSave("choices"), pendingSave("times")}));
}

TEST_F(RecordMappingTest, AfterAZoneResetSendingEverythingFillsItAgain)
{
    device.add(QStringLiteral("First."));
    device.model->addCollection(stoics(), Date(2));
    device.attach(server).sync();
    const QList<Record> before = server.records(CloudSync::zoneID());
    ASSERT_EQ(before.size(), 4);

    server.deleteZone(CloudSync::zoneID(), MemoryCloudServer::Deletion::Reason::encryptedDataReset);
    // The kept fields describe records that went with the zone. They are dropped before queuing so
    // that each record is built as new, without a tag from its deleted copy.
    device.sync->forgetRecords();
    device.sync->sendEverything();
    device.engine->sendChanges();
    const QList<Record> after = server.records(CloudSync::zoneID());
    ASSERT_EQ(after.size(), 4);
    // Comparing by index relies on the server listing its records in the same order both times.
    for (qsizetype i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].recordID, before[i].recordID);
        EXPECT_EQ(after[i].payload, before[i].payload);
    }
    EXPECT_TRUE(device.pending().isEmpty());
}
