#include "offer_sheet.h"

#include "library/add_collection_view.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

OfferSheet::OfferSheet(SayingModel& model, const SharedCollection& collection, QWidget* parent)
    : Sheet(parent), model_(model), collection_(collection)
{
    setObjectName(QStringLiteral("offerSheet"));
    setWindowTitle(tr("Shared Collection"));
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    rebuild();
}

void OfferSheet::setCollection(const SharedCollection& collection)
{
    if (collection == collection_)
        return;
    collection_ = collection;
    rebuild();
}

void OfferSheet::rebuild()
{
    if (view_) {
        view_->hide();
        view_->deleteLater();
    }
    view_ = new AddCollectionView(
        model_, collection_, [this] { accept(); }, this);
    view_->setFixedWidth(width);
    layout()->addWidget(view_);
    // The new view's confirm button answers Return, and has the keyboard focus first: a named
    // control, which a screen reader reads as the sheet opens.
    view_->confirmButton()->setDefault(true);
    view_->confirmButton()->setFocus(Qt::OtherFocusReason);
}

} // namespace quillet
