#pragma once

// A device syncing through the WebDAV engine with a scripted server (scripted_dav_server.h), with
// short pauses, and waiting for what a test expects of it.

#include "scripted_dav_server.h"
#include "sync_device.h"

#include "support/time_limits.h"

#include "sync/webdav_sync_engine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>

namespace quillet::testing {

inline constexpr int firstPause = 10;
inline constexpr int lastPause = 80;

// Runs the event loop until `done` holds or the (stretched) limit passes.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 20000)
{
    const QDeadlineTimer deadline(timeLimit(milliseconds));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A device syncing with the scripted server, with short pauses.
struct Setting {
    TestClock clock;
    ScriptedDavServer server;
    SyncDevice device;
    WebDavSyncEngine* engine = nullptr;
    // The pause planned after each failed run, and how many requests the server had answered then.
    QList<int> pauses;
    QList<qsizetype> answeredAtPause;
    // Before a file left unread is tried again.
    std::chrono::milliseconds leftRetry = std::chrono::hours(1);

    void attach(std::chrono::milliseconds requestTimeout = std::chrono::seconds(5))
    {
        auto made = std::make_unique<WebDavSyncEngine>(
            WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")},
            device.sync->memory().state());
        WebDavSyncEngine::Timing timing;
        timing.sendDelay = std::chrono::milliseconds(5);
        timing.conflictDelay = std::chrono::milliseconds(firstPause);
        timing.firstRetry = std::chrono::milliseconds(firstPause);
        timing.lastRetry = std::chrono::milliseconds(lastPause);
        timing.requestTimeout = requestTimeout;
        timing.leftRetry = leftRetry;
        made->setTiming(timing);
        engine = made.get();
        QObject::connect(engine, &WebDavSyncEngine::retryPlanned, engine, [this](int milliseconds) {
            pauses.append(milliseconds);
            answeredAtPause.append(server.requests.size());
        });
        device.sync->attach(std::move(made));
    }

    bool settled() const
    {
        return engine->isIdle() && device.pending().isEmpty() &&
               device.sync->status().kind() == CloudSync::Status::Kind::upToDate;
    }

    void edit(const QUuid& id, const QString& text)
    {
        clock.now = clock.now.adding(60);
        SayingDraft draft(*device.store().saying(id));
        draft.text = text;
        device.store().edit(id, draft, clock.now);
    }

    QString log() const { return server.requests.join(u'\n'); }
};

} // namespace quillet::testing
