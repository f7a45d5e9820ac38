/*
 * Claims to be the only running copy, by a bus name where a bus is connected and by a lock file
 * otherwise.
 */
#include "platform/one_copy.h"

#include "platform/log.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QStandardPaths>

namespace quillet {

OneCopy::Claim OneCopy::claim(QDBusConnection* bus, const QString& name)
{
    if (bus && bus->isConnected()) {
        // The request neither waits in the queue nor allows a replacement, so the answer is final
        // at once and the first copy keeps the name.
        const auto reply = bus->interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
            return Claim::first;
        if (bus->interface()->isServiceRegistered(name))
            return Claim::alreadyRuns;
        qCWarning(lcPlatform, "The bus name %s could not be had: %s", qUtf8Printable(name),
                  qUtf8Printable(bus->lastError().message()));
    }

    // Without the bus name, a lock file keeps to one copy; nothing can be handed over.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(name + QStringLiteral(".lock")));
    // With 0 the lock never goes stale by age alone, so a copy that has run for days keeps it.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return Claim::first;
    // This error means another process holds the lock; other errors, such as a folder that cannot
    // be written, end as failed.
    if (lock_->error() == QLockFile::LockFailedError)
        return Claim::alreadyRuns;
    qCWarning(lcPlatform, "The lock file %s could not be made (error %d).", qUtf8Printable(lock_->fileName()),
              int(lock_->error()));
    return Claim::failed;
}

} // namespace quillet
