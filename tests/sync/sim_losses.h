#pragma once

// What a user set that nothing holds any more. A list's file put back from an older copy, a
// computer killed, or one that quits after a save of its list really failed, can take away the
// only copy of a change that had not gone out yet: no computer and no server can give it back,
// and the checks then ask for the latest value still held somewhere. Marked right after such an
// event, from every place that can still give a value back: the running computers' lists, the
// stopped computers' files, the server's files, and the files a running computer has read from
// the server and not taken in yet. A clean quit that loses anything else is a
// failure of its own: the program writes everything it holds as it goes.

#include "sim_checks.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace quillet::testing {

class SimWorld;

// What every place holds at a moment.
struct SimHoldings;
std::shared_ptr<const SimHoldings> holdingsOf(const SimWorld& world);

// What an event may take away for good. A kill, a file put back or the server's folder lost may
// take anything; a computer that quits cleanly has nothing of its own to lose but what a save
// that really failed left in its memory alone.
struct SimExcuses {
    // A value of a saying or of the same words (sayings.json).
    bool sayings = true;
    // The choices and the sayings' states in them (collections.json).
    bool choices = true;
    // A deletion, of a saying or an added collection (sync-state.json).
    bool deletions = true;
    // An add of a collection (added-collections.json).
    bool added = true;
    // The computer that quits cleanly, when the event is such a quit: only what it held counts.
    int quitting = -1;
};
// What a clean quit of the computer, running now, may lose: only lists whose last save failed.
SimExcuses unsavedAtQuit(const SimWorld& world, int computer);

// Marks the sayings' values, the copies of the same words, the choices, the states, the
// deletions of sayings and the adds and removals of added collections that some place held
// before an event and none holds after it (a deletion is held by a marker on the server, or by
// a computer's sync state: a deletion still to go, or a marker it knows). What no place held
// already before is not marked: the program lost it, and the checks tell. What is marked and
// held again after (a copy put back that holds it) is no longer lost. A loss of a kind the event
// does not excuse is not marked: it is told, one line each.
QStringList markLost(const SimHoldings& before, const SimHoldings& after, SimRecord& record,
                     const SimExcuses& excused = {});
// After a computer's added collections' file was put back from a copy that knew `copyKnown`: marks
// the acts made there since that no other computer, no server file and no deletion it still has
// to send knows of.
void markLostActs(const SimWorld& world, SimRecord& record, int computer,
                  const QHash<QString, QSet<int>>& copyKnown);

// After a computer's sync state was put back from a copy that knew `copyKnown`: marks the removals
// made there since that no other computer and no marker on the server knows of (the deletion
// still to go went with the state).
void markLostRemovals(const SimWorld& world, SimRecord& record, int computer,
                      const QHash<QString, QSet<int>>& copyKnown);
// After a computer's sync state was put back from a copy that knew `copyKnown` (a computer given),
// or the server's folder from its copy (none given): marks the adds of a collection that the
// place put back no longer knows of (made on that computer, for a sync state), while no other
// computer knows of them. An add both are put back past may end either way (see
// SimRecord::CollectionAct).
void markPutBackPast(const SimWorld& world, SimRecord& record, std::optional<int> computer = std::nullopt,
                     const QHash<QString, QSet<int>>& copyKnown = {});

} // namespace quillet::testing
