#pragma once

namespace quillet {

// The service that carries records to and from the user's private cloud database. This program
// attaches none; the cloud sync runs its engine-driven paths only while one is attached.
class SyncEngine {
public:
    virtual ~SyncEngine() = default;
};

} // namespace quillet
