#include "saying_model.h"

#include "clock.h"
#include "saying_import.h"

namespace quillet {

// Some changes are stamped with the clock rather than `now`: `now` is what the views pass for
// the choice of a new current saying, the clock is when the user actually changed the saying.

std::optional<Saying> SayingModel::add(const SayingDraft& draft, Date now)
{
    std::optional<Saying> added = store_->add(draft, now);
    ensureCurrent(now);
    return added;
}

std::optional<Saying> SayingModel::add(const QString& text, const QString& credit, int rating, Date now)
{
    std::optional<Saying> added = store_->add(text, credit, rating, now);
    ensureCurrent(now);
    return added;
}

int SayingModel::importSayings(const QList<SayingDraft>& drafts, Date now)
{
    const SayingImport::Plan plan = SayingImport::plan(drafts, store_->sayings());
    const int added = store_->add(plan.newDrafts, now);
    ensureCurrent(now);
    return added;
}

void SayingModel::edit(const QUuid& id, const SayingDraft& draft, Date now)
{
    store_->edit(id, draft, now);
}

void SayingModel::remove(const QUuid& id, Date now)
{
    store_->remove(id);
    ensureCurrent(now);
}

void SayingModel::setResting(bool resting, const QUuid& id, Date now)
{
    store_->setResting(resting, id, clock::now());
    ensureCurrent(now);
}

void SayingModel::setRating(int rating, const QUuid& id)
{
    if (collections_->contains(id))
        collections_->setRating(rating, id, clock::now());
    else
        store_->setRating(rating, id, clock::now());
}

void SayingModel::nudgeRating(const QUuid& id, int by)
{
    if (collections_->contains(id))
        collections_->nudgeRating(id, by, clock::now());
    else
        store_->nudgeRating(id, by, clock::now());
}

std::optional<Saying> SayingModel::keep(const QUuid& id, Date now)
{
    const std::optional<Saying> original = collections_->saying(id);
    if (!original)
        return std::nullopt;
    std::optional<Saying> copy = store_->add(SayingDraft(*original), now);
    if (!copy)
        return std::nullopt;
    collections_->hide(id, clock::now());
    // The copy takes the original's place without counting as a new showing.
    if (currentID_ == id)
        setCurrent(copy->id);
    return copy;
}

QList<QUuid> SayingModel::foldDuplicates(Date now, const std::function<bool(const QUuid&)>& going)
{
    QHash<QUuid, QUuid> keptFor;
    const QList<QUuid> dropped = store_->foldDuplicates(&keptFor, going);
    // The same words stay on screen: the copy kept takes the current one's place, as a copy
    // kept from a collection does, without counting as a new showing.
    if (currentID_) {
        if (const auto kept = keptFor.constFind(*currentID_); kept != keptFor.cend())
            setCurrent(*kept);
    }
    ensureCurrent(now);
    return dropped;
}

void SayingModel::neverShow(const QUuid& id, Date now)
{
    collections_->hide(id, clock::now());
    ensureCurrent(now);
}

void SayingModel::setCollection(const QString& id, bool enabled, Date now)
{
    collections_->setEnabled(enabled, id, clock::now());
    ensureCurrent(now);
}

bool SayingModel::addCollection(const SharedCollection& collection, Date now)
{
    const bool isNew = collections_->add(collection, now);
    ensureCurrent(now);
    return isNew;
}

void SayingModel::removeCollection(const QString& id, Date now)
{
    collections_->removeAdded(id, now);
    ensureCurrent(now);
}

void SayingModel::setMix(CollectionMix mix, Date now)
{
    collections_->setMix(mix, now);
}

void SayingModel::restoreHidden(Date now)
{
    collections_->restoreHidden(now);
}

// Shared items

int SayingModel::takeIn(const QList<ShareInbox::Item>& items, Date now)
{
    QList<SayingDraft> drafts;
    drafts.reserve(items.size());
    for (const ShareInbox::Item& item : items) {
        // One draft read from the text lets the import rules find a credit line, a bullet or
        // wrapping quotes; several mean the text was never meant as a list, so it stays whole.
        const QList<SayingDraft> read = SayingImport::drafts(item.text);
        SayingDraft draft;
        if (read.size() == 1)
            draft = read.first();
        else
            draft.text = item.text;
        if (!item.credit.isEmpty())
            draft.credit = item.credit;
        if (draft.link.isEmpty())
            draft.link = item.link;
        drafts.append(draft);
    }
    const SayingImport::Plan plan = SayingImport::plan(drafts, store_->sayings());
    const int added = store_->add(plan.newDrafts, now);
    ensureCurrent(now);
    return added;
}

int SayingModel::takeIn(const ShareInbox& inbox, Date now)
{
    int added = 0;
    inbox.drain([&](const QList<ShareInbox::Item>& items) {
        added = takeIn(items, now);
        // Until the list is on disk the item files are the only copy of those words.
        return store_->isSaved();
    });
    return added;
}

} // namespace quillet
