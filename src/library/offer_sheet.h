#pragma once

#include "core/shared_collection.h"

#include "library/sheet.h"

namespace quillet {

class AddCollectionView;
class SayingModel;

// The sheet over the library window that offers a shared collection: window-modal, at a fixed
// width, its height following its content. "Not Now" (Escape) closes it; the confirm button
// (Return) adds the collection, or updates the earlier copy, and closes it.
class OfferSheet : public Sheet {
    Q_OBJECT
public:
    static constexpr int width = 460;

    OfferSheet(SayingModel& model, const SharedCollection& collection, QWidget* parent);

    const SharedCollection& collection() const { return collection_; }
    // Shows another collection in place (a new one was placed while the sheet was up); confirming
    // then adds the one shown.
    void setCollection(const SharedCollection& collection);
    AddCollectionView* view() const { return view_; }

private:
    void rebuild();

    SayingModel& model_;
    SharedCollection collection_;
    AddCollectionView* view_ = nullptr;
};

} // namespace quillet
