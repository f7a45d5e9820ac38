/*
 * Draws the next saying by a weighted lottery. The two-list overload settles which list to use and
 * hands over to the one-list overload, which leaves out resting and excluded sayings, sets the
 * latest shown aside and lets ratings weight the draw. Nothing is kept between calls: recency is
 * read from lastShownAt and chance comes from the caller's random source.
 */
#include "saying_picker.h"

#include <QSet>

#include <algorithm>

namespace quillet::SayingPicker {

namespace {

bool isEligible(const Saying& saying, const std::optional<QUuid>& excluding)
{
    return !saying.isResting && (!excluding || saying.id != *excluding);
}

bool hasEligible(const QList<Saying>& sayings, const std::optional<QUuid>& excluding)
{
    return std::any_of(sayings.begin(), sayings.end(),
                       [&](const Saying& saying) { return isEligible(saying, excluding); });
}

// A damaged rating must never make the total zero or negative.
int weightOf(const Saying& saying)
{
    return saying.rating >= 1 && saying.rating <= 5 ? saying.rating : Saying::unratedWeight;
}

// How many of the most recently shown sayings sit out a draw among n eligible ones.
qsizetype recentToSkip(qsizetype n)
{
    // Gives 1 for 3 or 4 sayings, 2 for 5 or 6, and 3 from 7 on. With distinct ids at least two
    // candidates therefore remain, so the draw never becomes a fixed rotation.
    if (n < 3)
        return 0;
    if (n <= 6)
        return (n - 1) / 2;
    return 3;
}

} // namespace

std::optional<Saying> pick(const QList<Saying>& own, const QList<Saying>& collected, double ownShare,
                           const std::optional<QUuid>& excluding, RandomSource& random)
{
    const bool ownHas = hasEligible(own, excluding);
    const bool collectedHas = hasEligible(collected, excluding);
    if (ownHas && collectedHas)
        return pick(ownShare > random.nextUnitDouble() ? own : collected, excluding, random);
    if (ownHas)
        return pick(own, excluding, random);
    if (collectedHas)
        return pick(collected, excluding, random);
    // Own sayings come first in the joined list, so an awake one of them wins the fallback over a
    // collected one.
    return pick(own + collected, excluding, random);
}

std::optional<Saying> pick(const QList<Saying>& sayings, const std::optional<QUuid>& excluding, RandomSource& random)
{
    QList<const Saying*> eligible;
    const Saying* firstAwake = nullptr;
    for (const Saying& saying : sayings) {
        if (saying.isResting)
            continue;
        if (!firstAwake)
            firstAwake = &saying;
        if (isEligible(saying, excluding))
            eligible.append(&saying);
    }
    if (eligible.isEmpty()) {
        if (!firstAwake)
            return std::nullopt;
        return *firstAwake;
    }

    QList<const Saying*> candidates = eligible;
    if (const qsizetype skip = recentToSkip(eligible.size()); skip > 0) {
        QList<const Saying*> shown;
        for (const Saying* saying : eligible) {
            // A saying never shown cannot be recent, so it always stays in the draw.
            if (saying->lastShownAt)
                shown.append(saying);
        }
        // Latest first; among equal moments the one earlier in the list counts as more recent.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const Saying* a, const Saying* b) { return *a->lastShownAt > *b->lastShownAt; });
        QSet<QUuid> recent;
        for (qsizetype i = 0; i < std::min(skip, shown.size()); ++i)
            recent.insert(shown[i]->id);
        candidates.removeIf([&](const Saying* saying) { return recent.contains(saying->id); });
        // Only repeated ids can empty the list; draw from every eligible saying then.
        if (candidates.isEmpty())
            candidates = eligible;
    }

    quint64 total = 0;
    for (const Saying* saying : candidates)
        total += quint64(weightOf(*saying));
    // Each saying owns a stretch of the range as long as its weight. With weights 5, 3 and 2 the
    // total is 10; a roll of 6 becomes 1, then -2, and picks the second.
    qint64 roll = qint64(random.nextBelow(total));
    for (const Saying* saying : candidates) {
        roll -= weightOf(*saying);
        if (roll < 0)
            return *saying;
    }
    return *candidates.last();
}

} // namespace quillet::SayingPicker
