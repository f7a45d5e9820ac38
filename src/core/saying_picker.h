#pragma once

#include "random_source.h"
#include "saying.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace quillet::SayingPicker {

// Chooses between the user's own sayings and the collections' with probability ownShare for
// the own list (one double drawn only when both lists hold an eligible saying), then draws
// from the chosen list. When neither list holds a saying other than the excluded one, the first
// awake saying of both lists together comes back (normally the excluded one), or none.
std::optional<Saying> pick(const QList<Saying>& own, const QList<Saying>& collected, double ownShare,
                           const std::optional<QUuid>& excluding, RandomSource& random);

// Draws one awake saying other than the excluded one, weighted by rating (unrated, or any weight
// outside 1 to 5, counts as 3), keeping away from the few shown most recently. With nothing
// else awake, the first awake saying (the excluded one) or none; no draw is made then.
std::optional<Saying> pick(const QList<Saying>& sayings, const std::optional<QUuid>& excluding, RandomSource& random);

} // namespace quillet::SayingPicker
