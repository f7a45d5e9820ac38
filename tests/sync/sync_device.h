#pragma once

// One "device" for the sync tests: a saying model over files in its own folder, in-memory
// defaults, and the cloud sync over both, with an in-memory engine attached on request. A
// restart builds the model and the coordinator again from the same files and defaults.

#include "memory_cloud_server.h"
#include "memory_sync_engine.h"

#include "core/clock.h"
#include "core/collection_store.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "core/uuid_text.h"
#include "sync/cloud_sync.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>

namespace quillet {

// Failure messages name the change.
inline void PrintTo(const SyncEngine::PendingRecordZoneChange& change, std::ostream* out)
{
    *out << (change.kind == SyncEngine::PendingRecordZoneChange::Kind::saveRecord ? "save " : "delete ")
         << change.recordID.recordName.toStdString();
}

} // namespace quillet

namespace quillet::testing {

using Pending = SyncEngine::PendingRecordZoneChange;

inline RecordID syncedID(const QString& name)
{
    return RecordID{name, CloudSync::zoneID()};
}

inline Pending pendingSave(const QString& name)
{
    return Pending::saveRecord(syncedID(name));
}

inline Pending pendingDelete(const QString& name)
{
    return Pending::deleteRecord(syncedID(name));
}

// Pending changes as "save <name>" and "delete <name>", sorted, for comparing without order.
inline std::string sorted(const QList<Pending>& changes)
{
    QStringList names;
    for (const Pending& change : changes)
        names.append((change.kind == Pending::Kind::saveRecord ? QStringLiteral("save ") : QStringLiteral("delete ")) +
                     change.recordID.recordName);
    names.sort();
    return names.join(QStringLiteral(", ")).toStdString();
}

// Runs what is waiting in the event loop (posted state reports, catch-up starts, database
// answers, detached engines), also what each of those posts in turn, up to a limit.
inline void settle()
{
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A clock the test moves by hand.
struct TestClock {
    Date now{800000000};
    clock::Override override{[this] { return now; }};
};

class SyncDevice {
public:
    // Makes the settings a start reads, as the program reads its settings file.
    using Settings = std::function<std::unique_ptr<UserDefaults>()>;

    // The lists (sayings.json, collections.json, added-collections.json) go into listFolder when
    // one is given, the sync's bookkeeping into dir either way. The settings are `defaults`, in
    // memory across restarts, unless made by `settings` at each start.
    explicit SyncDevice(QString listFolder = {}, Settings settings = {})
        : listFolder_(std::move(listFolder)), makeSettings_(std::move(settings))
    {
        start();
    }
    // The model and the coordinator go before the settings they were given.
    ~SyncDevice()
    {
        sync.reset();
        model.reset();
    }

    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    std::unique_ptr<SayingModel> model;
    std::unique_ptr<CloudSync> sync;
    // The attached engine, owned by the coordinator.
    MemorySyncEngine* engine = nullptr;

    SayingStore& store() const { return model->store(); }
    CollectionStore& collections() const { return model->collections(); }
    QString path(QLatin1StringView name) const { return dir.filePath(QString(name)); }
    QString listPath(const QString& name) const
    {
        return listFolder_.isEmpty() ? dir.filePath(name) : listFolder_ + u'/' + name;
    }

    // An engine over the server, made from the saved state when there is one.
    MemorySyncEngine& attach(MemoryCloudServer& server)
    {
        auto made = std::make_unique<MemorySyncEngine>(server, sync->memory().state());
        engine = made.get();
        sync->attach(std::move(made));
        return *engine;
    }

    // Attaches as attach() does, then drops what the attach queued, as though everything here
    // had been sent already: for tests of what comes after.
    MemorySyncEngine& attachIdle(MemoryCloudServer& server)
    {
        MemorySyncEngine& attached = attach(server);
        attached.state().remove(attached.state().pendingRecordZoneChanges());
        return attached;
    }

    QList<Pending> pending() const
    {
        return sync->engine() ? sync->engine()->state().pendingRecordZoneChanges() : QList<Pending>();
    }

    // Quits and starts again over the same files and defaults; no engine is attached.
    void restart()
    {
        engine = nullptr;
        sync.reset();
        model.reset();
        settings_.reset();
        start();
    }

    QUuid add(const QString& text, Date now = Date(790000000)) { return store().add(text, QString(), 0, now)->id; }

private:
    void start()
    {
        if (makeSettings_)
            settings_ = makeSettings_();
        UserDefaults& settings = settings_ ? *settings_ : defaults;
        model = std::make_unique<SayingModel>(
            std::make_unique<SayingStore>(listPath(QStringLiteral("sayings.json"))),
            std::make_unique<CollectionStore>(QList<SayingCollection>(), listPath(QStringLiteral("collections.json"))),
            settings, Date(780000000), firstAwake());
        sync = std::make_unique<CloudSync>(*model, dir.path(), settings);
    }

    QString listFolder_;
    Settings makeSettings_;
    std::unique_ptr<UserDefaults> settings_;

    static SayingModel::Picker firstAwake()
    {
        return [](const QList<Saying>& own, const QList<Saying>& collected, double,
                  const std::optional<QUuid>&) -> std::optional<Saying> {
            for (const Saying& saying : own + collected) {
                if (!saying.isResting)
                    return saying;
            }
            return std::nullopt;
        };
    }
};

// What the user sees of a saying, without the showing stamps each device keeps for itself.
struct SayingContent {
    SayingDraft draft;
    bool isResting = false;
    std::optional<Date> modifiedAt;

    friend bool operator==(const SayingContent&, const SayingContent&) = default;
};

inline SayingContent contentOf(const Saying& saying)
{
    return SayingContent{SayingDraft(saying), saying.isResting, saying.modifiedAt};
}

inline std::optional<SayingContent> content(const SyncDevice& device, const QUuid& id)
{
    const std::optional<Saying> saying = device.store().saying(id);
    if (!saying)
        return std::nullopt;
    return contentOf(*saying);
}

// A shared collection of one saying, to add, choose and remove on a device.
inline SharedCollection stoicsCollection()
{
    return SharedCollection(QStringLiteral("Stoics"), QStringLiteral("Ann"), QString(),
                            {Saying(QUuid::createUuid(), QStringLiteral("Be calm."), {}, {}, {}, {}, {}, {}, 0, false,
                                    Date(1), {}, {}, 0, {})});
}

} // namespace quillet::testing
