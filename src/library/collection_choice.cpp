/*
 * Works out the content of a new collection in three steps: sayings are filtered and sorted, the
 * ids left out are dropped, and the name and final count are tested.
 */
#include "library/collection_choice.h"

#include "core/shared_collection.h"
#include "core/text_classes.h"

#include <algorithm>

namespace quillet::CollectionChoice {

QList<Saying> candidates(const QList<Saying>& sayings, const std::optional<QString>& theme)
{
    QList<Saying> listed;
    for (const Saying& saying : sayings) {
        if (!theme || saying.themes.contains(*theme))
            listed.append(saying);
    }
    // Sayings with equal times compare as neither first, so only a stable sort keeps the store's
    // order among them.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Saying& a, const Saying& b) { return a.addedAt > b.addedAt; });
    return listed;
}

QList<Saying> chosen(const QList<Saying>& candidates, const QSet<QUuid>& leftOut)
{
    QList<Saying> result;
    for (const Saying& saying : candidates) {
        if (!leftOut.contains(saying.id))
            result.append(saying);
    }
    return result;
}

Readiness readiness(const QString& name, qsizetype chosenCount)
{
    // The first failed test wins: a blank name with nothing chosen gives noName.
    if (text::trimmed(name).isEmpty())
        return Readiness::noName;
    if (chosenCount == 0)
        return Readiness::nothingChosen;
    if (chosenCount > SharedCollection::limit)
        return Readiness::tooMany;
    return Readiness::ready;
}

} // namespace quillet::CollectionChoice
