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
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace quillet::testing {

namespace {

// One place that can give values back.
struct Holder {
    QList<Saying> sayings;
    QJsonObject choices;
    // The added collections, by id, and the user acts known where each comes from: a list holds
    // an add only as one of the acts its computer knew of, a server file only as its writer did.
    QSet<QString> collections;
    QHash<QString, QSet<int>> known;
};

QByteArray fileBytes(const SimComputer& computer, const QString& name)
{
    QFile file(computer.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a record's file holds, the acts its writer knew with it; a marker holds no value.
void addRecordFile(Holder& holder, const QString& name, const QByteArray& content, const QSet<int>& known)
{
    QString why;
    const std::optional<webdav::RecordFile> file = webdav::decodeRecordFile(content, &why);
    if (!file || file->deleted)
        return;
    const QJsonObject payload = QJsonDocument::fromJson(file->payload).object();
    if (name.startsWith(CloudSync::addedPrefix)) {
        holder.collections.insert(name);
        holder.known.insert(name, known);
    } else if (name == CloudSync::choicesName) {
        holder.choices = payload;
    } else if (!QUuid::fromString(name).isNull()) {
        if (const auto saying = Saying::fromJson(payload, json::DateCoding::secondsSince2001))
            holder.sayings.append(*saying);
    }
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
            for (const SharedCollection& added : computer.device->collections().added())
                holder.collections.insert(added.id());
        } else {
            holder.sayings = SayingListReader::read(fileBytes(computer, QStringLiteral("sayings.json"))).value_or(QList<Saying>());
            holder.choices = QJsonDocument::fromJson(fileBytes(computer, QStringLiteral("collections.json"))).object();
            const QJsonArray added = QJsonDocument::fromJson(fileBytes(computer, QStringLiteral("added-collections.json"))).array();
            for (const QJsonValue& element : added) {
                if (const auto collection = SharedCollection::fromJson(element.toObject()))
                    holder.collections.insert(collection->id());
            }
        }
        for (const QString& id : std::as_const(holder.collections))
            holder.known.insert(id, computer.known.value(id));
        list.append(holder);
    }
    Holder server;
    const auto& files = world.server.files();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        addRecordFile(server, it.key(), it->content, it->known);
    list.append(server);
    // A file read from the server before an event and taken in after it is held by its reader
    // meanwhile, with what its writer knew.
    for (const SimComputer& computer : world.computers) {
        if (!computer.running)
            continue;
        for (const SimServer::Carried& read : world.server.carriedTo(computer.index)) {
            Holder reader;
            addRecordFile(reader, read.name, read.content, read.known);
            list.append(reader);
        }
    }
    return list;
}

// What a holder has of a value: its text in the record's form, if it has one.
using HeldValue = std::function<std::optional<QString>(const Holder&)>;

// Marks each value that a holder showed before (it, or a value set after seeing it) and none
// does after; lifts the mark of each one a holder has exactly again. Gives the losses that may
// not be excused, one line each.
QStringList markUnheld(QList<SimRecord::Value>& values, const HeldValue& valueIn, const QList<Holder>& before,
                       const QList<Holder>& after, bool excused, const QString& what)
{
    QStringList told;
    for (SimRecord::Value& value : values) {
        const auto heldIn = [&](const QList<Holder>& places) {
            return std::any_of(places.cbegin(), places.cend(), [&](const Holder& holder) {
                const std::optional<QString> held = valueIn(holder);
                return held && actsShown(values, *held).contains(value.act);
            });
        };
        const bool again = std::any_of(after.cbegin(), after.cend(), [&](const Holder& holder) {
            const std::optional<QString> held = valueIn(holder);
            return held && *held == value.value;
        });
        if (value.lost && again)
            value.lost = false;
        else if (!value.lost && heldIn(before) && !heldIn(after)) {
            if (excused)
                value.lost = true;
            else
                told.append(QStringLiteral("%1 %2 (act %3)").arg(what, value.value).arg(value.act));
        }
    }
    return told;
}

// The collection acts marked lost.
QSet<int> lostActs(const SimRecord& record)
{
    QSet<int> lost;
    for (const QList<SimRecord::CollectionAct>& acts : record.collections) {
        for (const SimRecord::CollectionAct& act : acts) {
            if (act.lost)
                lost.insert(act.act);
        }
    }
    return lost;
}

// After removals were lost (those marked now, not in `lostBefore`): an add one of them followed
// that nothing else followed and no place holds (made and removed again on the same computer
// before it went anywhere) went with it.
void markAddsOnlyUnderLost(const QList<Holder>& places, SimRecord& record, const QSet<int>& lostBefore)
{
    for (auto it = record.collections.begin(); it != record.collections.end(); ++it) {
        QList<SimRecord::CollectionAct>& acts = *it;
        const auto heldIn = [&](int act) {
            return std::any_of(places.cbegin(), places.cend(), [&](const Holder& holder) {
                return holder.collections.contains(it.key()) && holder.known.value(it.key()).contains(act);
            });
        };
        for (qsizetype i = 0; i < acts.size(); ++i) {
            const SimRecord::CollectionAct add = acts.at(i);
            if (!add.present || add.lost || heldIn(add.act))
                continue;
            const bool underLost = std::any_of(acts.cbegin(), acts.cend(), [&](const SimRecord::CollectionAct& b) {
                return !b.present && b.lost && !lostBefore.contains(b.act) && b.knownBefore.contains(add.act);
            });
            const bool followed = std::any_of(acts.cbegin(), acts.cend(), [&](const SimRecord::CollectionAct& b) {
                return !b.lost && b.act != add.act && b.knownBefore.contains(add.act);
            });
            if (underLost && !followed)
                acts[i].lost = true;
        }
    }
}

} // namespace

struct SimHoldings {
    QList<Holder> places;
    // Names of the records whose deletion some place holds, and the user acts those places know.
    QSet<QString> deletions;
    QHash<QString, QSet<int>> deletionActs;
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
    auto holdings = std::make_shared<SimHoldings>(SimHoldings{holders(world), {}, {}});
    for (const SimComputer& computer : world.computers) {
        QSet<QString> here;
        if (const auto onDisk = SyncMemory(computer.device->dir.path()).state())
            addDeletions(*onDisk, here);
        if (const WebDavSyncEngine* engine = computer.running ? computer.engine() : nullptr)
            addDeletions(engine->state().serialization(), here);
        for (const QString& name : std::as_const(here))
            holdings->deletionActs[name].unite(
                QSet<int>(computer.known.value(name)).subtract(computer.forgotten.value(name)));
        holdings->deletions.unite(here);
    }
    const auto addMarker = [&](const QString& name, const QByteArray& content, const QSet<int>& known) {
        QString why;
        const std::optional<webdav::RecordFile> file = webdav::decodeRecordFile(content, &why);
        if (file && file->deleted) {
            holdings->deletions.insert(name);
            holdings->deletionActs[name].unite(known);
        }
    };
    const auto& files = world.server.files();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        addMarker(it.key(), it->content, it->known);
    for (const SimComputer& computer : world.computers) {
        if (!computer.running)
            continue;
        for (const SimServer::Carried& read : world.server.carriedTo(computer.index))
            addMarker(read.name, read.content, read.known);
    }
    return holdings;
}

SimExcuses unsavedAtQuit(const SimWorld& world, int computer)
{
    const SimComputer& c = world.computers[computer];
    // The sync state is written at every quit: it fails only where its file cannot be saved.
    return {!c.device->store().isSaved(), !c.device->collections().choicesIsSaved(),
            c.frozen.contains(QStringLiteral("sync-state.json")), !c.device->collections().addedIsSaved(), computer};
}

QStringList markLost(const SimHoldings& held, const SimHoldings& after, SimRecord& record, const SimExcuses& excused)
{
    // A computer that quits cleanly takes away only what it held: what other places changed in the
    // meantime (a computer taking in a removal read just then) is none of its doing.
    SimHoldings quitting;
    if (excused.quitting >= 0) {
        quitting = held;
        quitting.places = {held.places.at(excused.quitting)};
    }
    const SimHoldings& before = excused.quitting >= 0 ? quitting : held;
    QStringList told;
    for (const QUuid& id : std::as_const(record.deletedSayings)) {
        const QString name = uuidText(id);
        if (after.deletions.contains(name))
            record.lostDeletions.remove(id);
        else if (before.deletions.contains(name) && !record.lostDeletions.contains(id)) {
            if (excused.deletions)
                record.lostDeletions.insert(id);
            else
                told.append(QStringLiteral("the deletion of saying %1").arg(record.names.value(id)));
        }
    }
    const QSet<int> lostBefore = lostActs(record);
    // A removal that no place holds any more: a copy of the collection that goes out may bring it
    // back. Only the removals nothing since supersedes are marked: the others decide nothing. One
    // marked that a place holds again (a marker that was on its way to a computer as the folder
    // went) counts again, as a saying's deletion does: held by a place that knows it.
    for (auto it = record.collections.begin(); it != record.collections.end(); ++it) {
        if (after.deletions.contains(it.key())) {
            for (SimRecord::CollectionAct& act : *it) {
                if (!act.present && after.deletionActs.value(it.key()).contains(act.act))
                    act.lost = false;
            }
            // A deletion of the collection still held says nothing of a later removal that only
            // the places gone knew: that removal is lost all the same.
            for (SimRecord::CollectionAct& act : *it) {
                if (act.present || act.lost || !before.deletionActs.value(it.key()).contains(act.act) ||
                    after.deletionActs.value(it.key()).contains(act.act))
                    continue;
                const bool superseded = std::any_of(it->cbegin(), it->cend(), [&](const SimRecord::CollectionAct& b) {
                    return !b.lost && b.act != act.act && b.knownBefore.contains(act.act);
                });
                if (superseded)
                    continue;
                if (excused.deletions)
                    act.lost = true;
                else
                    told.append(QStringLiteral("the removal of collection %1 (act %2)").arg(it.key()).arg(act.act));
            }
            continue;
        }
        if (!before.deletions.contains(it.key()))
            continue;
        for (SimRecord::CollectionAct& act : *it) {
            const bool superseded = std::any_of(it->cbegin(), it->cend(), [&](const SimRecord::CollectionAct& b) {
                return !b.lost && b.act != act.act && b.knownBefore.contains(act.act);
            });
            if (act.present || act.lost || superseded)
                continue;
            if (excused.deletions)
                act.lost = true;
            else
                told.append(QStringLiteral("the removal of collection %1 (act %2)").arg(it.key()).arg(act.act));
        }
    }
    markAddsOnlyUnderLost(after.places, record, lostBefore);
    // An add that no place holds any more; one that comes back with the event holds again. A list
    // or a file that holds the collection from an older add does not hold this one.
    for (auto it = record.collections.begin(); it != record.collections.end(); ++it) {
        for (SimRecord::CollectionAct& act : *it) {
            if (!act.present)
                continue;
            const auto heldIn = [&](const QList<Holder>& places) {
                return std::any_of(places.cbegin(), places.cend(), [&](const Holder& holder) {
                    return holder.collections.contains(it.key()) && holder.known.value(it.key()).contains(act.act);
                });
            };
            const bool heldBefore = heldIn(before.places);
            const bool heldAfter = heldIn(after.places);
            if (act.lost && heldAfter && !heldBefore) {
                act.lost = false;
                continue;
            }
            const bool superseded = std::any_of(it->cbegin(), it->cend(), [&](const SimRecord::CollectionAct& b) {
                return !b.lost && b.act != act.act && b.knownBefore.contains(act.act);
            });
            if (act.lost || superseded || !heldBefore || heldAfter)
                continue;
            if (excused.added)
                act.lost = true;
            else
                told.append(QStringLiteral("the add of collection %1 (act %2)").arg(it.key()).arg(act.act));
        }
    }
    for (auto it = record.sayings.begin(); it != record.sayings.end(); ++it) {
        const QUuid id = it.key();
        told += markUnheld(*it,
                           [&](const Holder& holder) -> std::optional<QString> {
                               for (const Saying& saying : holder.sayings) {
                                   if (saying.id == id)
                                       return sayingValue(saying);
                               }
                               return std::nullopt;
                           },
                           before.places, after.places, excused.sayings || record.deletedSayings.contains(id),
                           QStringLiteral("saying %1's").arg(record.names.value(id)));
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
            if (group.lost.contains(i) && heldIn(after.places))
                group.lost.remove(i);
            else if (!group.lost.contains(i) && heldIn(before.places) && !heldIn(after.places)) {
                if (excused.sayings)
                    group.lost.insert(i);
                else
                    told.append(QStringLiteral("\"%1\" with %2").arg(group.text, copy.note));
            }
        }
        // A rest is held by a saying of those words that rests and holds a copy it was given.
        for (SimRecord::SameWords::Rest& rest : group.rests) {
            if (!rest.resting)
                continue;
            const auto heldIn = [&](const QList<Holder>& places) {
                return std::any_of(places.cbegin(), places.cend(), [&](const Holder& holder) {
                    return std::any_of(holder.sayings.cbegin(), holder.sayings.cend(), [&](const Saying& saying) {
                        return saying.isResting && std::any_of(rest.copies.cbegin(), rest.copies.cend(), [&](qsizetype i) {
                                   return holdsCopyOf(saying, group.copies.at(i));
                               });
                    });
                });
            };
            if (rest.lost && heldIn(after.places))
                rest.lost = false;
            else if (!rest.lost && heldIn(before.places) && !heldIn(after.places)) {
                if (excused.sayings)
                    rest.lost = true;
                else
                    told.append(QStringLiteral("the rest of \"%1\" (act %2)").arg(group.text).arg(rest.act));
            }
        }
    }
    told += markUnheld(record.choices,
                       [](const Holder& holder) { return choicesValue(holder.choices); },
                       before.places, after.places, excused.choices, QStringLiteral("the choices"));
    for (auto it = record.states.begin(); it != record.states.end(); ++it) {
        const QString key = it.key();
        told += markUnheld(*it,
                           [&](const Holder& holder) -> std::optional<QString> {
                               const QJsonValue state = holder.choices.value(QStringLiteral("states")).toObject().value(key);
                               if (!state.isObject())
                                   return std::nullopt;
                               return stateValue(state.toObject());
                           },
                           before.places, after.places, excused.choices, QStringLiteral("the state of ") + key.left(8));
    }
    return told;
}

void markLostActs(const SimWorld& world, SimRecord& record, int computer, const QHash<QString, QSet<int>>& copyKnown)
{
    const SimComputer& here = world.computers[computer];
    // A deletion still to go from here, or a marker its listing knows, holds a removal; a save
    // still to go holds an add, with the collection the list put back holds.
    QSet<QString> deletingHere;
    QSet<QString> savingHere;
    if (const auto state = SyncMemory(here.device->dir.path()).state()) {
        addDeletions(*state, deletingHere);
        const SyncEngine::State pending(*state);
        for (const SyncEngine::PendingRecordZoneChange& change : pending.pendingRecordZoneChanges()) {
            if (change.kind == SyncEngine::PendingRecordZoneChange::Kind::saveRecord)
                savingHere.insert(change.recordID.recordName);
        }
    }
    QSet<QString> listed;
    for (const QJsonValue& element :
         QJsonDocument::fromJson(fileBytes(here, QStringLiteral("added-collections.json"))).array()) {
        if (const auto collection = SharedCollection::fromJson(element.toObject()))
            listed.insert(collection->id());
    }
    for (auto it = record.collections.begin(); it != record.collections.end(); ++it) {
        const QString& id = it.key();
        for (SimRecord::CollectionAct& act : *it) {
            if (act.lost || !here.known.value(id).contains(act.act) || copyKnown.value(id).contains(act.act))
                continue;
            if (!act.present && deletingHere.contains(id))
                continue;
            if (act.present && savingHere.contains(id) && listed.contains(id))
                continue;
            bool held = world.server.files().contains(id) && world.server.files().value(id).known.contains(act.act);
            for (const SimComputer& other : world.computers)
                held = held || (other.index != computer && other.known.value(id).contains(act.act));
            act.lost = !held;
        }
    }
}

void markLostRemovals(const SimWorld& world, SimRecord& record, int computer,
                      const QHash<QString, QSet<int>>& copyKnown)
{
    const SimComputer& here = world.computers[computer];
    const QSet<int> lostBefore = lostActs(record);
    for (auto it = record.collections.begin(); it != record.collections.end(); ++it) {
        const QString& id = it.key();
        for (SimRecord::CollectionAct& act : *it) {
            if (act.present || act.lost || !here.known.value(id).contains(act.act) ||
                copyKnown.value(id).contains(act.act))
                continue;
            bool held = world.server.files().contains(id) && world.server.files().value(id).known.contains(act.act);
            for (const SimComputer& other : world.computers)
                held = held || (other.index != computer && other.known.value(id).contains(act.act));
            act.lost = !held;
        }
    }
    markAddsOnlyUnderLost(holders(world), record, lostBefore);
}

void markPutBackPast(const SimWorld& world, SimRecord& record, std::optional<int> computer,
                     const QHash<QString, QSet<int>>& copyKnown)
{
    for (auto it = record.collections.begin(); it != record.collections.end(); ++it) {
        const QString& id = it.key();
        for (SimRecord::CollectionAct& act : *it) {
            if (!act.present)
                continue;
            const bool knownElsewhere = std::any_of(std::begin(world.computers), std::end(world.computers),
                                                    [&](const SimComputer& other) {
                                                        return other.index != act.computer &&
                                                               other.known.value(id).contains(act.act);
                                                    });
            if (knownElsewhere)
                continue;
            if (computer) {
                if (act.computer == *computer && !copyKnown.value(id).contains(act.act))
                    act.stateBehind = true;
            } else if (!world.server.files().value(id).known.contains(act.act)) {
                act.folderBehind = true;
            }
        }
    }
}

} // namespace quillet::testing
