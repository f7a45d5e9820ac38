#pragma once

// What a user set that nothing holds any more. A list's file put back from an older copy, or a
// computer stopped while it could not save, can take away the only copy of a change that had not
// gone out yet: no computer and no server can give it back, and the checks then ask for the
// latest value still held somewhere. Marked right after such an event, from every place that can
// still give a value back: the running computers' lists, the stopped computers' files, and the
// server's files.

#include "sim_checks.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace quillet::testing {

class SimWorld;

// What every place holds at a moment.
struct SimHoldings;
std::shared_ptr<const SimHoldings> holdingsOf(const SimWorld& world);

// Marks the sayings' values, the copies of the same words, the choices, the states and the
// deletions of sayings that some place held before an event and none holds after it (a deletion
// is held by a marker on the server, or by a computer's sync state: a deletion still to go, or a
// marker it knows). What no place held already before is not
// marked: the program lost it, and the checks tell.
void markLost(const SimHoldings& before, const SimHoldings& after, SimRecord& record);
// After a computer's added collections' file was put back from a copy that knew `copyKnown`: marks
// the acts made there since that no other computer, no server file and no deletion it still has
// to send knows of.
void markLostActs(const SimWorld& world, SimRecord& record, int computer,
                  const QHash<QString, QSet<int>>& copyKnown);

} // namespace quillet::testing
