/*
 * Builds the pane where collections are switched on, mixed with the user's own sayings and brought
 * back after hiding. Control runs in a loop: widgets call the model with the current time, and the
 * stores' signals call the show functions, which read the state afresh. The widgets therefore hold
 * no state of their own that has to be saved. A change of library replaces the whole list, while
 * other changes update the existing widgets in place.
 */
#include "collections_view.h"

#include "core/clock.h"
#include "core/logging.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "library/collection_row.h"
#include "library/grouped_box.h"
#include "library/segmented_control.h"
#include "ui/divider.h"
#include "ui/styles.h"
#include "ui/words.h"
#include "ui/wrapping_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

namespace {

constexpr double boxRadius = 10;

WrappingText* secondaryCaption(const QString& text)
{
    return new WrappingText(text, Styles::font(Styles::TextStyle::caption), Styles::secondary);
}

} // namespace

CollectionsView::CollectionsView(SayingModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("collectionsView"));
    // The padded column is at most 640 wide and sits in the middle of the width it is given.
    auto* centre = new QHBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget;
    column_->setMaximumWidth(maximumWidth);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The wrapped texts grow taller as the column narrows, so the policy has to say that its
    // height depends on its width.
    policy.setHeightForWidth(true);
    column_->setSizePolicy(policy);
    centre->addWidget(column_, 1, Qt::AlignHCenter | Qt::AlignTop);

    auto* items = new QVBoxLayout(column_);
    items->setContentsMargins(18, 16, 18, 16);
    items->setSpacing(14);
    items->addWidget(new WrappingText(tr("Turn on the kinds of saying you'd like mixed in with your own. Every line is "
                                         "old enough to be free to share, and each one says who it is credited to."),
                                      Styles::font(Styles::TextStyle::callout), Styles::primary));
    list_ = makeList();
    items->addWidget(list_);
    items->addWidget(makeMix());
    items->addWidget(secondaryCaption(tr("You rate a collection's sayings just like your own. Keep one and it joins "
                                         "your list. Tell Quillet never to show one again and it won't.")));
    items->addWidget(makeRestoreLine());
    items->addStretch(1);

    const CollectionStore& store = model_.collections();
    // Each signal refreshes only the part that depends on it. The connections use the model's
    // stores and model_ is a reference, so the model must outlive this view.
    connect(&store, &CollectionStore::libraryChanged, this, &CollectionsView::showList);
    connect(&store, &CollectionStore::enabledChanged, this, &CollectionsView::showSwitches);
    connect(&store, &CollectionStore::mixChanged, this, &CollectionsView::showMix);
    // The help text under the picker depends on whether the user has any sayings, so it has to
    // follow the user's own list as well as the mix.
    connect(&model_.store(), &SayingStore::sayingsChanged, this, &CollectionsView::showMix);
    connect(&store, &CollectionStore::statesChanged, this, &CollectionsView::showHidden);
    // The picker's help and the hidden count were created with empty texts, and these calls fill
    // them for the first time. The tab order comes last because it walks the list, the picker and
    // the restore line, which must all exist by then.
    showMix();
    showHidden();
    orderTabStops();
}

QList<CollectionRow*> CollectionsView::rows() const
{
    // The search goes through all levels below the list and leaves out dividers by type. Rows of a
    // replaced list are not found, because list_ already points to the new one.
    return list_ ? list_->findChildren<CollectionRow*>() : QList<CollectionRow*>();
}

// Makes a fresh box from the library as it is now, with each switch set from the enabled ids. It
// leaves list_ alone, so the caller has to store the result and put it in the layout.
QWidget* CollectionsView::makeList()
{
    auto* box = new GroupedBox(boxRadius);
    box->setObjectName(QStringLiteral("collectionList"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QList<SayingCollection>& library = model_.collections().library();
    for (const SayingCollection& collection : library) {
        auto* row = new CollectionRow(collection, model_.collections().enabled().contains(collection.id));
        // The lambdas outlive this pass of the loop, so they capture a copy of the id instead of
        // the reference to the collection.
        const QString id = collection.id;
        connect(row, &CollectionRow::switched, this, [this, id](bool on) {
            const Date now = clock::now();
            model_.setCollection(id, on, now);
            qCDebug(lcApp, "Collection %s switched %s", qUtf8Printable(id), on ? "on" : "off");
        });
        if (collection.isAdded) {
            connect(row, &CollectionRow::removeRequested, this, [this, id] {
                model_.removeCollection(id, clock::now());
                qCDebug(lcApp, "Removed the added collection %s", qUtf8Printable(id));
            });
        }
        rows->addWidget(row);
        // Dividers go between rows only: three collections get two. last() needs a list that is
        // not empty, which is certain inside the loop.
        if (collection.id != library.last().id)
            rows->addWidget(makeDivider());
    }
    return box;
}

QWidget* CollectionsView::makeMix()
{
    auto* section = new QWidget;
    auto* items = new QVBoxLayout(section);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(6);

    // The heading's colour is taken from the palette once, here, and set on the label as its own.
    QFont headingFont = Styles::font(Styles::TextStyle::caption, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    auto* heading = new QLabel(Words::uppercased(tr("How they mix with your own")));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(headingFont);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, Styles::secondary(palette));
    heading->setPalette(palette);
    items->addWidget(heading);

    auto* box = new GroupedBox(boxRadius);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(12, 10, 12, 10);
    inside->setSpacing(8);
    // The labels must stay in the order of allMixes(), because the position of a segment is used
    // as an index into that list, here and in showMix().
    mixPicker_ = new SegmentedControl(tr("How they mix with your own"),
                                      {tr("Mostly mine"), tr("Half and half"), tr("Mostly collections")});
    mixPicker_->setObjectName(QStringLiteral("mixPicker"));
    connect(mixPicker_, &SegmentedControl::activated, this, [this](int index) {
        // An index outside the list, such as -1, falls back to mostlyMine instead of reading past
        // the end.
        const CollectionMix mix = allMixes().value(index, CollectionMix::mostlyMine);
        model_.setMix(mix, clock::now());
    });
    inside->addWidget(mixPicker_, 0, Qt::AlignLeading);
    mixHelp_ = secondaryCaption(QString());
    mixHelp_->setObjectName(QStringLiteral("mixHelp"));
    inside->addWidget(mixHelp_);
    items->addWidget(box);
    return section;
}

QWidget* CollectionsView::makeRestoreLine()
{
    restoreLine_ = new QWidget;
    restoreLine_->setObjectName(QStringLiteral("restoreLine"));
    auto* row = new QHBoxLayout(restoreLine_);
    row->setContentsMargins(0, 0, 0, 0);
    hiddenCount_ = secondaryCaption(QString());
    row->addWidget(hiddenCount_, 1, Qt::AlignVCenter);
    restoreButton_ = new QPushButton(tr("Bring them all back"));
    restoreButton_->setObjectName(QStringLiteral("restore"));
    // In a dialog, an auto-default button can be pressed by Enter from elsewhere; this one should
    // act only when it is used directly.
    restoreButton_->setAutoDefault(false);
    restoreButton_->setFont(Styles::font(Styles::TextStyle::caption));
    restoreButton_->setToolTip(tr("Lets every saying you kept or sent away be shown again"));
    connect(restoreButton_, &QPushButton::clicked, this, [this] { model_.restoreHidden(clock::now()); });
    row->addWidget(restoreButton_, 0, Qt::AlignVCenter);
    return restoreLine_;
}

QString CollectionsView::mixHelp() const
{
    // Tested before the mix: with no sayings of the user's own, a text about proportions would be
    // untrue whichever segment is chosen.
    if (model_.store().sayings().isEmpty())
        return tr("You haven't added any sayings of your own yet, so the collections you turn on fill every day.");
    switch (model_.collections().mix()) {
    case CollectionMix::mostlyMine:
        return tr("Your own sayings come round about three times as often as the collections.");
    case CollectionMix::halfAndHalf:
        return tr("About every other saying is one of your own.");
    case CollectionMix::mostlyCollections:
        return tr("The collections come round about three times as often as your own sayings.");
    }
    // Reached only if mix() holds a value outside the three cases.
    return QString();
}

void CollectionsView::showList()
{
    // The old list may be what asked for this (a row's menu): it goes once control is back.
    QWidget* old = list_;
    // The new list is made and stored first, then takes the old one's place in the layout, so it
    // keeps its position above the mix section.
    list_ = makeList();
    if (old) {
        // replaceWidget() hands back the layout item that held the old widget, and the caller owns
        // it. Deleting the item does not delete the widget.
        delete column_->layout()->replaceWidget(old, list_);
        // Deletion waits for the event loop, so without hiding, the old list would stay visible
        // over the new one until then.
        old->hide();
        old->deleteLater();
    }
    orderTabStops();
}

// A newly created widget joins the end of the tab chain, so after a rebuild the rows would come
// after the restore button. This links the focusable widgets again from top to bottom: stops A, B,
// C give the pairs A to B and B to C. With fewer than two stops nothing is linked.
void CollectionsView::orderTabStops()
{
    QList<QWidget*> stops;
    for (const QWidget* part : {static_cast<QWidget*>(list_), static_cast<QWidget*>(mixPicker_), restoreLine_}) {
        for (QWidget* widget : part->findChildren<QWidget*>()) {
            if (widget->focusPolicy() != Qt::NoFocus)
                stops.append(widget);
        }
    }
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

void CollectionsView::showSwitches()
{
    const QSet<QString>& enabled = model_.collections().enabled();
    // setOn() does not report the change, so following the store here cannot call the model again.
    for (CollectionRow* row : rows())
        row->setOn(enabled.contains(row->collection().id));
}

void CollectionsView::showMix()
{
    // The reverse of the lookup in the picker's handler: the mix's place in allMixes() is the
    // segment to mark.
    mixPicker_->setCurrentIndex(int(allMixes().indexOf(model_.collections().mix())));
    mixHelp_->setText(mixHelp());
}

void CollectionsView::showHidden()
{
    const int hidden = model_.collections().hiddenCount();
    // The number is formatted by the locale first, so 1200 reads "1,200" in American English,
    // where a bare %1 would give plain digits.
    hiddenCount_->setText(tr("%1 kept or sent away so far.").arg(QLocale().toString(hidden)));
    // At zero the whole line goes, button included, since there is nothing to bring back.
    restoreLine_->setVisible(hidden > 0);
}

} // namespace quillet
