#pragma once

// The sync tests' devices with the WebDAV engine attached, and waiting for them to settle.

#include "sync_device.h"
#include "support/local_dav_server.h"

#include "sync/webdav_sync_engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <initializer_list>

#include <cstdio>

#include <unistd.h>

namespace quillet::testing {

// The server's WebDAV folder as its user, with the right password or the one given.
inline WebDavAccount account(const LocalDavServer& server, const QString& password)
{
    return WebDavAccount{server.url(), server.user(), password};
}

inline WebDavAccount account(const LocalDavServer& server)
{
    return account(server, server.password());
}

// Short pauses, so that a test runs in seconds; the conflict pause stays over Apache's one
// second of weak tags.
inline WebDavSyncEngine::Timing quickTiming()
{
    using namespace std::chrono_literals;
    WebDavSyncEngine::Timing timing;
    timing.sendDelay = 20ms;
    timing.conflictDelay = 1100ms;
    timing.firstRetry = 100ms;
    timing.lastRetry = 400ms;
    timing.requestTimeout = 5s;
    return timing;
}

inline WebDavSyncEngine& attachWebDav(SyncDevice& device, const WebDavAccount& account)
{
    auto made = std::make_unique<WebDavSyncEngine>(account, device.sync->memory().state());
    made->setTiming(quickTiming());
    WebDavSyncEngine& engine = *made;
    device.sync->attach(std::move(made));
    return engine;
}

inline WebDavSyncEngine* webDavEngine(const SyncDevice& device)
{
    return qobject_cast<WebDavSyncEngine*>(device.sync->engine());
}

// Runs the event loop until every device's engine is idle with nothing pending (or until the
// time limit); gives whether they settled.
inline bool waitSettled(std::initializer_list<const SyncDevice*> devices, int milliseconds = 30000)
{
    const QDeadlineTimer deadline(milliseconds);
    // Wakes the loop now and then, so that it sleeps while waiting for the server instead of
    // spinning.
    QTimer beat;
    beat.start(5);
    int quiet = 0;
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bool settled = true;
        for (const SyncDevice* device : devices) {
            const WebDavSyncEngine* engine = webDavEngine(*device);
            settled = settled && engine && engine->isIdle() && device->pending().isEmpty() &&
                      engine->state().pendingDatabaseChanges().isEmpty();
        }
        // Idle twice in a row: a run about to start is posted, not yet idle.
        quiet = settled ? quiet + 1 : 0;
        if (quiet >= 3)
            return true;
    }
    return false;
}

// Each device fetches and sends in turn until all hold the same.
inline bool exchange(std::initializer_list<SyncDevice*> devices, int rounds = 2)
{
    bool settled = true;
    for (int round = 0; round < rounds; ++round) {
        for (SyncDevice* device : devices) {
            webDavEngine(*device)->fetchChanges();
            settled = waitSettled({device}) && settled;
        }
    }
    return settled;
}

// Copies a folder's files (one level, dot files included) with their modification times, as
// `cp -a` or a backup's restore does (or, without `keepTimes`, with new ones, as `cp -r`, rsync
// without -t or a restore through the share itself does), owned as the source folder is (the
// server may run as another user). Each file is replaced at once, so a listing meanwhile never
// misses the folder or its mark; files the copy lacks go afterwards.
inline bool copyFolder(const QString& from, const QString& to, bool keepTimes = true)
{
    if (!QDir().mkpath(to))
        return false;
    const QFileInfo owner(from);
    const auto handOver = [&](const QString& path) {
        return ::chown(path.toLocal8Bit().constData(), owner.ownerId(), owner.groupId()) == 0;
    };
    const QDir source(from);
    const QDir target(to);
    QSet<QString> copied;
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden)) {
        QFile in(source.filePath(name));
        // The server's temporary file of a write in progress may be gone by now: a copy never had it.
        if (!in.open(QIODevice::ReadOnly)) {
            if (!in.exists())
                continue;
            return false;
        }
        const QByteArray bytes = in.readAll();
        const QDateTime modified = in.fileTime(QFileDevice::FileModificationTime);
        QFile out(target.filePath(QStringLiteral(".copying-") + name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) < 0 || !out.flush() ||
            (keepTimes && !out.setFileTime(modified, QFileDevice::FileModificationTime)) || !handOver(out.fileName()))
            return false;
        out.close();
        if (::rename(out.fileName().toLocal8Bit().constData(), target.filePath(name).toLocal8Bit().constData()) != 0)
            return false;
        copied.insert(name);
    }
    // Files of the server's own (a write in progress) are dot files, and stay.
    for (const QString& name : target.entryList(QDir::Files)) {
        if (!copied.contains(name) && !QFile::remove(target.filePath(name)))
            return false;
    }
    return handOver(to);
}

// Removes every file a script sees in the folder; its dot files (the folder's mark) stay.
inline bool emptyFolder(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (!QFile::remove(dir.filePath(name)))
            return false;
    }
    return true;
}

} // namespace quillet::testing
