// The engine's value types: system-fields archives, the saved state, pending lists, batches.

#include "sync/sync_engine.h"
#include "sync/sync_records.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {

using Pending = SyncEngine::PendingRecordZoneChange;
using PendingZone = SyncEngine::PendingDatabaseChange;

const RecordZoneID zone{QStringLiteral("Quillet"), QString(currentUserDefaultName)};

RecordID id(const char* name)
{
    return RecordID{QString::fromLatin1(name), zone};
}

} // namespace

TEST(SyncRecordsTest, SystemFieldsComeBackWithoutThePayload)
{
    Record record(QStringLiteral("Saying"), id("A"));
    record.changeTag = QStringLiteral("tag-7");
    record.payload = QByteArray("{\"text\":\"x\"}");
    const std::optional<Record> back = Record::fromSystemFields(record.encodedSystemFields());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->payload);
    // Compared with the payload put back: an optional emptied in place sets off GCC's
    // maybe-uninitialized warning inside Qt's headers in an optimised build.
    Record withPayload = *back;
    withPayload.payload = record.payload;
    EXPECT_EQ(withPayload, record);
}

TEST(SyncRecordsTest, DamagedSystemFieldsAreRefused)
{
    const QByteArray good =
        R"({"changeTag":"t","ownerName":"o","recordName":"n","recordType":"Saying","zoneName":"z"})";
    ASSERT_TRUE(Record::fromSystemFields(good));
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        R"({"changeTag":"t","ownerName":"o","recordName":"n","recordType":"Saying"})",
        R"({"changeTag":1,"ownerName":"o","recordName":"n","recordType":"Saying","zoneName":"z"})",
        R"({"changeTag":"t","ownerName":"o","recordName":"n","recordType":"Saying","zoneName":"z","x":"y"})",
        QByteArray(R"({"changeTag":")") + QByteArray(Record::systemFieldsLimit, 'a') +
            R"(","ownerName":"o","recordName":"n","recordType":"Saying","zoneName":"z"})",
    };
    for (const QByteArray& archive : cases)
        EXPECT_FALSE(Record::fromSystemFields(archive)) << archive.left(80).constData();
}

TEST(SyncRecordsTest, TheSavedStateReadsBackAndDamagedOnesAreRefused)
{
    SyncEngine::State::Serialization saved;
    saved.pendingRecordZoneChanges = {Pending::saveRecord(id("A")), Pending::deleteRecord(id("B"))};
    saved.pendingDatabaseChanges = {PendingZone::saveZone(RecordZone{zone})};
    saved.engineData = QByteArray("\x00\xff engine", 9);
    EXPECT_EQ(SyncEngine::State::Serialization::fromJson(saved.toJson()), saved);

    const QByteArray cases[] = {
        "{}",
        R"({"pendingRecordZoneChanges":[],"pendingDatabaseChanges":[]})",
        R"({"pendingRecordZoneChanges":[],"pendingDatabaseChanges":[],"engineData":"%%%"})",
        R"({"pendingRecordZoneChanges":[{"kind":"move","recordName":"A","zoneName":"Q","ownerName":"o"}],)"
        R"("pendingDatabaseChanges":[],"engineData":""})",
        R"({"pendingRecordZoneChanges":[{"kind":"saveRecord","zoneName":"Q","ownerName":"o"}],)"
        R"("pendingDatabaseChanges":[],"engineData":""})",
        R"({"pendingRecordZoneChanges":[],"pendingDatabaseChanges":[{"kind":"saveZone"}],"engineData":""})",
        R"({"pendingRecordZoneChanges":{},"pendingDatabaseChanges":[],"engineData":""})",
    };
    for (const QByteArray& data : cases) {
        QString error;
        EXPECT_FALSE(SyncEngine::State::Serialization::fromJson(data, &error)) << data.constData();
        EXPECT_FALSE(error.isEmpty()) << data.constData();
    }
}

TEST(SyncRecordsTest, PendingChangesAreKeptOnceInOrder)
{
    SyncEngine::State state;
    int changes = 0;
    state.onChange = [&] { ++changes; };
    state.add({Pending::saveRecord(id("A")), Pending::saveRecord(id("B"))});
    state.add({Pending::saveRecord(id("A")), Pending::deleteRecord(id("A"))});
    EXPECT_EQ(
        state.pendingRecordZoneChanges(),
        (QList<Pending>{Pending::saveRecord(id("A")), Pending::saveRecord(id("B")), Pending::deleteRecord(id("A"))}));
    EXPECT_EQ(changes, 2);

    state.add({Pending::saveRecord(id("A"))});
    EXPECT_EQ(changes, 2) << "an add that adds nothing is no change";
    state.remove({Pending::saveRecord(id("A")), Pending::saveRecord(id("C"))});
    EXPECT_EQ(state.pendingRecordZoneChanges(),
              (QList<Pending>{Pending::saveRecord(id("B")), Pending::deleteRecord(id("A"))}));
    EXPECT_EQ(changes, 3);

    // What was removed, even by handing over the pending list itself, can be queued again; so
    // can what a reset dropped, and what a restored state holds is not queued twice.
    state.add({Pending::saveRecord(id("A"))});
    state.remove(state.pendingRecordZoneChanges());
    EXPECT_TRUE(state.pendingRecordZoneChanges().isEmpty());
    state.add({Pending::saveRecord(id("A")), Pending::saveRecord(id("B"))});
    EXPECT_EQ(state.pendingRecordZoneChanges(),
              (QList<Pending>{Pending::saveRecord(id("A")), Pending::saveRecord(id("B"))}));
    SyncEngine::State restored(state.serialization());
    restored.add({Pending::saveRecord(id("B")), Pending::saveRecord(id("C"))});
    EXPECT_EQ(
        restored.pendingRecordZoneChanges(),
        (QList<Pending>{Pending::saveRecord(id("A")), Pending::saveRecord(id("B")), Pending::saveRecord(id("C"))}));
    state.reset();
    state.add({Pending::saveRecord(id("A"))});
    EXPECT_EQ(state.pendingRecordZoneChanges(), QList<Pending>{Pending::saveRecord(id("A"))});
}

TEST(SyncRecordsTest, ABatchHoldsTheRecordsTheProviderGivesAndEveryDelete)
{
    const auto provider = [](const RecordID& asked) -> std::optional<Record> {
        if (asked.recordName == QLatin1String("gone"))
            return std::nullopt;
        return Record(QStringLiteral("Saying"), asked);
    };
    const auto batch = SyncEngine::RecordZoneChangeBatch::make(
        {Pending::saveRecord(id("A")), Pending::saveRecord(id("gone")), Pending::deleteRecord(id("B"))}, provider);
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->recordsToSave.size(), 1);
    EXPECT_EQ(batch->recordsToSave[0].recordID, id("A"));
    EXPECT_EQ(batch->recordIDsToDelete, QList<RecordID>{id("B")});

    EXPECT_FALSE(SyncEngine::RecordZoneChangeBatch::make({Pending::saveRecord(id("gone"))}, provider));
    EXPECT_FALSE(SyncEngine::RecordZoneChangeBatch::make({}, provider));
}

TEST(SyncRecordsTest, AScopeCoversItsZonesOrRecords)
{
    const RecordZoneID other{QStringLiteral("Other"), QString(currentUserDefaultName)};
    const RecordID elsewhere{QStringLiteral("A"), other};
    SyncEngine::Scope scope;
    EXPECT_TRUE(scope.contains(elsewhere));
    scope.kind = SyncEngine::Scope::Kind::zoneIDs;
    scope.zoneIDs = {zone};
    EXPECT_TRUE(scope.contains(id("A")));
    EXPECT_FALSE(scope.contains(elsewhere));
    scope.kind = SyncEngine::Scope::Kind::allExcluding;
    EXPECT_FALSE(scope.contains(id("A")));
    EXPECT_TRUE(scope.contains(other));
    scope.kind = SyncEngine::Scope::Kind::recordIDs;
    scope.recordIDs = {elsewhere};
    EXPECT_TRUE(scope.contains(elsewhere));
    EXPECT_FALSE(scope.contains(id("A")));
    EXPECT_TRUE(scope.contains(other));
    EXPECT_FALSE(scope.contains(zone));
}
