#include "sim_losses.h"

#include "sim_world.h"

#include "core/json.h"
#include "core/uuid_text.h"
#include "core/saying_list_reader.h"
#include "sync/cloud_sync.h"
#include "sync/sync_memory.h"
#include "sync/webdav_listing.h"
#include "sync/webdav_protocol.h"

#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace quillet::testing {

namespace {

// One place that can give values back.
struct Holder {
    QList<Saying> sayings;
    QJsonObject choices;
};

QByteArray fileBytes(const SimComputer& computer, const QString& name)
{
    QFile file(computer.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<Holder> holders(const SimWorld& world)
{
    QList<Holder> list;
    for (const SimComputer& computer : world.computers) {
        Holder holder;
        if (computer.running && computer.device->model) {
            holder.sayings = computer.device->store().sayings();
            if (const auto choices = computer.device->collections().choicesData())
                holder.choices = QJsonDocument::fromJson(*choices).object();
        } else {
            holder.sayings = SayingListReader::read(fileBytes(computer, QStringLiteral("sayings.json"))).value_or(QList<Saying>());
            holder.choices = QJsonDocument::fromJson(fileBytes(computer, QStringLiteral("collections.json"))).object();
        }
        list.append(holder);
    }
    Holder server;
    const auto& files = world.server.files();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QString why;
        const std::optional<webdav::RecordFile> file = webdav::decodeRecordFile(it->content, &why);
        if (!file || file->deleted)
            continue;
        const QJsonObject payload = QJsonDocument::fromJson(file->payload).object();
        if (it.key() == CloudSync::choicesName) {
            server.choices = payload;
        } else if (!QUuid::fromString(it.key()).isNull()) {
            if (const auto saying = Saying::fromJson(payload, json::DateCoding::secondsSince2001))
                server.sayings.append(*saying);
        }
    }
    list.append(server);
    return list;
}

// Marks each value that a holder showed before (it, or a value set after seeing it) and none
// does after.
void markUnheld(QList<SimRecord::Value>& values, const std::function<std::optional<QString>(const Holder&)>& valueIn,
                const QList<Holder>& before, const QList<Holder>& after)
{
    for (SimRecord::Value& value : values) {
        const auto heldIn = [&](const QList<Holder>& places) {
            return std::any_of(places.cbegin(), places.cend(), [&](const Holder& holder) {
                const std::optional<QString> held = valueIn(holder);
                return held && actsShown(values, *held).contains(value.act);
            });
        };
        if (!value.lost && heldIn(before) && !heldIn(after))
            value.lost = true;
    }
}

} // namespace

struct SimHoldings {
    QList<Holder> places;
    // Names of the records whose deletion some place holds.
    QSet<QString> deletions;
};

namespace {

// The deletions a computer's sync state holds: those still to go, and the markers its engine's
// listing knows.
void addDeletions(const SyncEngine::State::Serialization& serialization, QSet<QString>& deletions)
{
    const SyncEngine::State state(serialization);
    for (const SyncEngine::PendingRecordZoneChange& change : state.pendingRecordZoneChanges()) {
        if (change.kind == SyncEngine::PendingRecordZoneChange::Kind::deleteRecord)
            deletions.insert(change.recordID.recordName);
    }
    const QByteArray& data = state.engineData();
    const qsizetype account = data.indexOf("\naccount ");
    const qsizetype listing = account < 0 ? -1 : data.indexOf('\n', account + 1);
    if (listing < 0)
        return;
    if (const auto kept = webdav::KeptListing::decoded(data.mid(listing + 1))) {
        for (auto it = kept->records.cbegin(); it != kept->records.cend(); ++it) {
            if (it->deleted)
                deletions.insert(it.key());
        }
    }
}

} // namespace

std::shared_ptr<const SimHoldings> holdingsOf(const SimWorld& world)
{
    auto holdings = std::make_shared<SimHoldings>(SimHoldings{holders(world), {}});
    for (const SimComputer& computer : world.computers) {
        if (const auto onDisk = SyncMemory(computer.device->dir.path()).state())
            addDeletions(*onDisk, holdings->deletions);
        if (const WebDavSyncEngine* engine = computer.running ? computer.engine() : nullptr)
            addDeletions(engine->state().serialization(), holdings->deletions);
    }
    const auto& files = world.server.files();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QString why;
        const std::optional<webdav::RecordFile> file = webdav::decodeRecordFile(it->content, &why);
        if (file && file->deleted)
            holdings->deletions.insert(it.key());
    }
    return holdings;
}

void markLost(const SimHoldings& before, const SimHoldings& after, SimRecord& record)
{
    for (const QUuid& id : std::as_const(record.deletedSayings)) {
        const QString name = uuidText(id);
        if (before.deletions.contains(name) && !after.deletions.contains(name))
            record.lostDeletions.insert(id);
    }
    for (auto it = record.sayings.begin(); it != record.sayings.end(); ++it) {
        const QUuid id = it.key();
        markUnheld(*it,
                   [&](const Holder& holder) -> std::optional<QString> {
                       for (const Saying& saying : holder.sayings) {
                           if (saying.id == id)
                               return sayingValue(saying);
                       }
                       return std::nullopt;
                   },
                   before.places, after.places);
    }
    for (SimRecord::SameWords& group : record.sameWords) {
        for (qsizetype i = 0; i < group.copies.size(); ++i) {
            const Saying& copy = group.copies.at(i);
            const auto heldIn = [&](const QList<Holder>& places) {
                return std::any_of(places.cbegin(), places.cend(), [&](const Holder& holder) {
                    return std::any_of(holder.sayings.cbegin(), holder.sayings.cend(), [&](const Saying& saying) {
                        return holdsCopy(saying, copy);
                    });
                });
            };
            if (heldIn(before.places) && !heldIn(after.places))
                group.lost.insert(i);
        }
    }
    markUnheld(record.choices,
               [](const Holder& holder) { return choicesValue(holder.choices); },
               before.places, after.places);
    for (auto it = record.states.begin(); it != record.states.end(); ++it) {
        const QString key = it.key();
        markUnheld(*it,
                   [&](const Holder& holder) -> std::optional<QString> {
                       const QJsonValue state = holder.choices.value(QStringLiteral("states")).toObject().value(key);
                       if (!state.isObject())
                           return std::nullopt;
                       return stateValue(state.toObject());
                   },
                   before.places, after.places);
    }
}

void markLostActs(const SimWorld& world, SimRecord& record, int computer, const QHash<QString, QSet<int>>& copyKnown)
{
    const SimComputer& here = world.computers[computer];
    QSet<QString> deletingHere;
    if (const auto state = SyncMemory(here.device->dir.path()).state()) {
        const SyncEngine::State pending(*state);
        for (const SyncEngine::PendingRecordZoneChange& change : pending.pendingRecordZoneChanges()) {
            if (change.kind == SyncEngine::PendingRecordZoneChange::Kind::deleteRecord)
                deletingHere.insert(change.recordID.recordName);
        }
    }
    for (auto it = record.collections.begin(); it != record.collections.end(); ++it) {
        const QString& id = it.key();
        for (SimRecord::CollectionAct& act : *it) {
            if (act.lost || !here.known.value(id).contains(act.act) || copyKnown.value(id).contains(act.act))
                continue;
            if (!act.present && deletingHere.contains(id))
                continue;
            bool held = world.server.files().contains(id) && world.server.files().value(id).known.contains(act.act);
            for (const SimComputer& other : world.computers)
                held = held || (other.index != computer && other.known.value(id).contains(act.act));
            act.lost = !held;
        }
    }
}

} // namespace quillet::testing
