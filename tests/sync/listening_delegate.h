#pragma once

// A delegate that only listens to an engine's events and has nothing to send: tests that look at
// what an engine hands over derive from it and take the events they need.

#include "sync/sync_engine.h"

#include <optional>

namespace quillet::testing {

class ListeningDelegate : public SyncEngineDelegate {
public:
    std::optional<SyncEngine::RecordZoneChangeBatch> nextRecordZoneChangeBatch(const SyncEngine::SendChangesContext&,
                                                                               SyncEngine&) override
    {
        return std::nullopt;
    }
};

} // namespace quillet::testing
