#pragma once

// What the users did in a story, as the checks need it, and the checks of its outcome once every
// computer has synced: the same data everywhere and on the server; everything a user added and
// did not delete is there, each value as a user last set it, nothing else; nothing a user deleted
// is back; requests stop.
//
// "As a user last set it" follows the story, never a date the program wrote. Each act of a user
// that sets a value (a saying's content, the choices, a saying's state in them, the times) has a
// number and the acts its computer had seen when it was made: those whose value, or a value
// made after seeing them, its data had shown since it last started (what a computer starts from
// is what its files give back). An act supersedes every act its computer had seen. The value kept
// must be one of those no other act superseded: between acts made without seeing each other, any
// one of them, as long as every computer keeps the same; a user's deletion of a saying wins over
// any edit. An added collection is
// judged the same way, by who could have known of what: a user's add or removal on a computer
// supersedes every earlier one that the computer could have learned of (its own, and those whose
// files it read on the server, with what their writers knew), and the collection must end as one
// of the acts nothing superseded left it.
//
// Every field a saying carries is compared: its content and dates as the act that set it left
// them. The showing stamps (lastShownAt, timesShown) are the program's own, set when it shows a
// saying and merged as the later time and the larger count: no user act sets them, so they are
// only checked to be the same on every computer and on the server.

#include "sync_device.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStringList>

namespace quillet::testing {

class SimWorld;

struct SimRecord {
    // One act's value, the acts its computer had seen then, and whether it is held nowhere any
    // more (see markLost: no computer and no server can give it back).
    struct Value {
        int act = 0;
        QString value;
        QSet<int> knownBefore;
        bool lost = false;
    };
    // Every value a user gave a saying (its whole content as it stood after the act), by id.
    QMap<QUuid, QList<Value>> sayings;
    QSet<QUuid> deletedSayings;
    // Deletions no file holds any more (see markLost): the saying may come back.
    QSet<QUuid> lostDeletions;
    // The same words added on two computers, each copy as it was added, and each time a user
    // rested or woke a saying of those words, in the order of the story.
    struct SameWords {
        QString text;
        QList<Saying> copies;
        // The copies held nowhere any more, by their place in `copies`.
        QSet<qsizetype> lost;
        struct Rest {
            int act = 0;
            bool resting = false;
            // The copies the saying held then, by their place in `copies`.
            QSet<qsizetype> copies;
            // A rest that no place holds any more (see markLost).
            bool lost = false;
        };
        QList<Rest> rests;
    };
    QList<SameWords> sameWords;
    QSet<QUuid> inSameWords;
    // Each add or removal of an added collection: its number, whether it left the collection
    // there, the acts its computer knew of then, and the computer.
    struct CollectionAct {
        int act = 0;
        bool present = false;
        QSet<int> knownBefore;
        bool lost = false;
        int computer = -1;
        // An add that the sync state of its computer and the server's folder were both put back
        // past, while no other computer knew of it (see markPutBackPast): those are the only
        // places that tell an add made again from one a removal followed, so the collection may
        // end either way.
        bool stateBehind = false;
        bool folderBehind = false;
        bool eitherWay() const { return present && stateBehind && folderBehind; }
    };
    QMap<QString, QList<CollectionAct>> collections;
    // The collection choices, each saying's state in them, and the schedule times, as users set them.
    QList<Value> choices;
    QMap<QString, QList<Value>> states;
    QList<Value> times;
    // Short names for sayings in the story's lines.
    QHash<QUuid, QString> names;
};

// The key of a saying's or a state's acts in a computer's seen acts (SimComputer::seen).
QString sayingKey(const QUuid& id);
QString stateKey(const QString& key);

// The acts a value shows: the act that set it and every act that one had seen. A value that more
// than one act set shows only what each of them does; one no act set shows none.
QSet<int> actsShown(const QList<SimRecord::Value>& values, const QString& value);
// Whether a copy of the same words stands whole in a saying: its words, and its note as the note
// or as one of its paragraphs; a copy without a note by its credit, work, link and themes, and a
// kind if it had one.
bool holdsCopy(const Saying& saying, const Saying& copy);
// Whether a saying is a copy of the same words, or holds one folded in (as holdsCopy tells).
bool holdsCopyOf(const Saying& saying, const Saying& copy);
// Whether the same words may rest, from the user's rests and wakes of the sayings that held the
// copies given (by their place): a rest still held stands unless a wake came after it, which may
// have been made with it in view (then either); with no rest standing, they are awake.
QSet<bool> restingAllowed(const SimRecord::SameWords& group, const QSet<qsizetype>& copies);

// A computer's data, as comparable lines: the sayings (every field), added collections, choices
// and times.
QStringList viewOf(const SyncDevice& device, const SimRecord& record);
// The values acts set, as the checks compare them: a saying's content with its dates and
// collection, its showing stamps, the choices (the switched-on collections, the mix and their
// date), a saying's state in them, the times.
QString sayingValue(const Saying& saying);
QString showingOf(const Saying& saying);
std::optional<QString> choicesValue(const QJsonObject& choices);
QString stateValue(const QJsonObject& state);
std::optional<QString> choicesValue(const SyncDevice& device);
QMap<QString, QString> stateValues(const SyncDevice& device);
std::optional<QString> timesValue(const SyncDevice& device);

// The broken outcomes, each with what was expected and what came.
QStringList checkSame(const SimWorld& world, const SimRecord& record);
QStringList checkKept(const SimWorld& world, const SimRecord& record);
QStringList checkGone(const SimWorld& world, const SimRecord& record);
// The server's folder against what the computers hold.
QStringList checkServer(const SimWorld& world, const SimRecord& record);
// The requests after the computers were quiet for a while, beyond the periodic listing.
QStringList checkQuiet(const QStringList& requestsWhenQuiet);

} // namespace quillet::testing
