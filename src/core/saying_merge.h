#pragma once

#include "saying.h"

#include <QList>
#include <QUuid>

#include <functional>

namespace quillet::SayingMerge {

// Duplicates folded into the earliest-added of them.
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
// in order, its notes joined (each other note after a blank line, unless the note holds it
// already), and each of credit, work, link and kind from the first copy that has one; it is
// dated as the latest copy, and at least a second after its own copy when it took anything.
// The kept saying rests when a copy rested, unless an awake copy was changed after that rest and
// after its own adding, and holds all the resting copy brings and more (folded with it before, on
// its computer): that was a wake with the rest in view.
// A copy whose credit, work or link is set and differs from the kept saying's is not folded in:
// it stays, and such copies fold among themselves, each group of them into its earliest.
// A copy that `going` names (deleted elsewhere while it held a change made here since) is never
// the one kept: it folds into the earliest-added copy that stays and fits, or into none (it is
// then in no fold, for the caller to remove).
QList<Fold> duplicates(const QList<Saying>& sayings, const std::function<bool(const QUuid&)>& going = {});

} // namespace quillet::SayingMerge
