#pragma once

// What the users did in a story, as the checks need it, and the checks of its outcome once every
// computer has synced: the same data everywhere; everything a user added and did not delete is
// there, each value as a user last set it; nothing a user deleted is back; requests stop.
//
// "As a user last set it": each value carries the date its computer stamped it with (a change
// is dated after the copy it changed, so a change made after another computer's wins wherever it
// goes), and the value kept must be one of those with the latest date: the one, or, between
// changes made in the same second, one of them, as long as every computer keeps the same. An
// added collection carries no date: what counts there is who could have known of what. A
// user's add or removal on a computer supersedes every earlier one that the computer could have
// learned of (its own, and those whose files it read on the server, with what their writers
// knew), and the collection must end as one of the acts nothing superseded left it.

#include "sync_device.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStringList>

namespace quillet::testing {

class SimWorld;

struct SimRecord {
    struct Value {
        QString date;
        QString value;
        // Held nowhere any more (see markLost): no computer and no server can give it back.
        bool lost = false;
    };
    // Every value a user gave a saying (its whole content as it stood after the act), by id.
    QMap<QUuid, QList<Value>> sayings;
    QSet<QUuid> deletedSayings;
    // Deletions no file holds any more (see markLost): the saying may come back.
    QSet<QUuid> lostDeletions;
    // The same words added on two computers, each with its own details.
    struct SameWords {
        QString text;
        QList<SayingDraft> copies;
        // The copies held nowhere any more, by their place in `copies`.
        QSet<qsizetype> lost;
    };
    QList<SameWords> sameWords;
    QSet<QUuid> inSameWords;
    // Each add or removal of an added collection: its number, whether it left the collection
    // there, and the acts its computer knew of then.
    struct CollectionAct {
        int act = 0;
        bool present = false;
        QSet<int> knownBefore;
        bool lost = false;
    };
    QMap<QString, QList<CollectionAct>> collections;
    // The collection choices, each saying's state in them, and the schedule times, as a user set them.
    QList<Value> choices;
    QMap<QString, QList<Value>> states;
    QList<Value> times;
    // Short names for sayings in the story's lines.
    QHash<QUuid, QString> names;
};

// A computer's data, as comparable lines: the sayings (every field), added collections, choices
// and times.
QStringList viewOf(const SyncDevice& device, const SimRecord& record);
// Value and date of a saying, the choices, a state, the times on one computer.
SimRecord::Value sayingValue(const Saying& saying);
std::optional<SimRecord::Value> choicesValue(const SyncDevice& device);
QMap<QString, SimRecord::Value> stateValues(const SyncDevice& device);
std::optional<SimRecord::Value> timesValue(const SyncDevice& device);

// The broken outcomes, each with what was expected and what came.
QStringList checkSame(const SimWorld& world, const SimRecord& record);
QStringList checkKept(const SimWorld& world, const SimRecord& record);
QStringList checkGone(const SimWorld& world, const SimRecord& record);
// The requests after the computers were quiet for a while, beyond the periodic listing.
QStringList checkQuiet(const QStringList& requestsWhenQuiet);

} // namespace quillet::testing
