#pragma once

// A sync engine over the in-memory cloud, keeping the engine contract of sync/sync_engine.h.
// It runs only when told: fetchChanges() and sendChanges() deliver their events before they
// return; a state change made outside a run is reported on the next turn of the event loop.

#include "memory_cloud_server.h"

#include "sync/sync_engine.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace quillet::testing {

class MemorySyncEngine : public SyncEngine, private CloudDatabase {
    Q_OBJECT

public:
    explicit MemorySyncEngine(MemoryCloudServer& server,
                              const std::optional<State::Serialization>& saved = std::nullopt);

    CloudDatabase& database() override { return *this; }

    void fetchChanges();
    void sendChanges();
    void sync()
    {
        fetchChanges();
        sendChanges();
    }

    // While held, database answers wait for releaseAnswers().
    bool holdAnswers = false;
    void releaseAnswers();
    qsizetype heldAnswers() const { return held_.size(); }

private:
    // The engine's own bookkeeping, kept in the state as JSON.
    struct Data {
        bool knowsAccount = false;
        std::optional<QString> account;
        qint64 databasePosition = 0;
        QHash<QString, QByteArray> tokens; // by zone name
    };

    void recordZoneChanges(const RecordZoneID& zoneID, const std::optional<ServerChangeToken>& since,
                           std::function<void(Answer)> done) override;

    Data data() const;
    void setData(const Data& data);
    // Gives false once no delegate is left to tell.
    bool deliver(const Event& event);
    bool checkAccount();
    bool fetchDatabaseChanges(Data& data);
    bool fetchZone(const RecordZoneID& zoneID, Data& data);
    bool sendDatabaseChanges();
    // Sends one batch; false when the run should stop.
    bool sendBatch();
    void stateChanged();
    void reportState();

    MemoryCloudServer& server_;
    bool running_ = false;
    bool stateDirty_ = false;
    bool reportPosted_ = false;
    QList<std::function<void()>> held_;
};

} // namespace quillet::testing
