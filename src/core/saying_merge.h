#pragma once

#include "saying.h"

#include <QList>
#include <QUuid>

namespace quillet::SayingMerge {

// One group of duplicates folded into its earliest-added saying.
struct Fold {
    Saying kept;
    QList<QUuid> dropped;

    friend bool operator==(const Fold&, const Fold&) = default;
};

// Two copies of one saying: the newer content wins (between copies changed at the same moment,
// the same one on every device), keeping the local id, the earlier addedAt,
// the later lastShownAt and the larger timesShown.
Saying merged(const Saying& local, const Saying& remote);

// Own sayings with the same text key, one fold per group in the order the keys first appear.
// The kept saying takes the highest rating and the most showing of the group, its themes joined
// in order, and each of credit, note, work, link and kind from the first copy that has one; it is
// dated as the latest copy, and at least a second after its own copy when it took anything.
QList<Fold> duplicates(const QList<Saying>& sayings);

} // namespace quillet::SayingMerge
