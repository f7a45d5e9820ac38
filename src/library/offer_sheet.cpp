#include "offer_sheet.h"

#include "core/clock.h"
#include "core/saying_model.h"
#include "ui/buttons.h"
#include "ui/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

OfferSheet::OfferSheet(SayingModel& model, const SharedCollection& collection, QWidget* parent)
    : Sheet(parent), model_(model), collection_(collection)
{
    setObjectName(QStringLiteral("offerSheet"));
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    rebuild();
    // The store may gain the same collection meanwhile: the texts then say so.
    connect(&model_.collections(), &CollectionStore::addedChanged, this, &OfferSheet::rebuild);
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
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    content_->setFixedWidth(width);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* name = new QLabel(collection_.name);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setFont(Styles::serifFont(22, QFont::Medium));
    column->addWidget(name);

    bool isHereAlready = false;
    for (const SharedCollection& added : model_.collections().added())
        isHereAlready = isHereAlready || added.id() == collection_.id();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* notNow = Buttons::large(tr("Not Now"));
    notNow->setObjectName(QStringLiteral("notNow"));
    connect(notNow, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(notNow);
    QPushButton* confirm = Buttons::large(isHereAlready ? tr("Update Collection") : tr("Add Collection"));
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setDefault(true);
    Buttons::makeProminent(confirm);
    connect(confirm, &QPushButton::clicked, this, &OfferSheet::add);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    layout()->addWidget(content_);
}

void OfferSheet::add()
{
    model_.addCollection(collection_, clock::now());
    accept();
}

} // namespace quillet
