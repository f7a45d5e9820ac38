#pragma once

#include <QDBusConnection>
#include <QLockFile>
#include <QString>

#include <memory>

namespace quillet {

// Keeps a program to one running copy: the copy that owns a well-known bus name runs, or, without
// a session bus, the one that holds a lock file of that name in the runtime folder.
class OneCopy {
public:
    enum class Claim {
        first,       // this copy runs
        alreadyRuns, // another copy holds the name or the lock
        failed,      // neither the bus name nor the lock file could be had
    };

    // bus: the connection to own the name on, or nullptr to go straight to the lock file.
    Claim claim(QDBusConnection* bus, const QString& name);

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace quillet
