/*
 * Builds a row of stacked texts beside a switch, and a removal menu for added collections. The
 * constructor lays everything out once from its own copy of the collection; afterwards only the
 * switch and the menu change. User actions leave as switched and removeRequested, while setOn()
 * brings outside changes in silently.
 */
#include "collection_row.h"

#include "library/fitted_text.h"
#include "ui/keyboard_menus.h"
#include "ui/toggle_switch.h"
#include "ui/styles.h"
#include "ui/wrapping_text.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillet {

namespace {

// Lines a row gives each text before it ends it with "…".
constexpr int nameLines = 2;
constexpr int originLines = 2;
constexpr int blurbLines = 4;
constexpr int sampleLines = 2;
constexpr int creditLines = 1;

} // namespace

CollectionRow::CollectionRow(const SayingCollection& collection, bool isOn, QWidget* parent)
    : QWidget(parent), collection_(collection)
{
    setObjectName(QStringLiteral("collectionRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    wordsBox_ = new QWidget;
    auto* column = new QVBoxLayout(wordsBox_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    row->addWidget(wordsBox_, 1);

    // The order of the addText() calls is the order on screen and in words(). wordsBox_ must
    // already have its layout, because addText() adds to it.
    addText(collection_.localizedName(), Styles::systemFont(13, QFont::DemiBold), false, nameLines,
            QStringLiteral("name"));
    if (collection_.isAdded) {
        const QString origin = collection_.from.isEmpty()
                                   ? tr("Added by you. Right-click to remove it.")
                                   : tr("From %1. Right-click to remove it.").arg(collection_.from);
        addText(origin, Styles::font(Styles::TextStyle::caption), true, originLines, QStringLiteral("origin"));
    }
    const QString blurb = collection_.localizedBlurb();
    if (!blurb.isEmpty())
        addText(blurb, Styles::font(Styles::TextStyle::caption), true, blurbLines, QStringLiteral("blurb"));
    if (!collection_.sayings.isEmpty()) {
        const Saying& first = collection_.sayings.first();
        column->addSpacing(1);
        QString sample = first.text;
        // Line breaks become spaces, so a saying written as several short lines fills the two
        // sample lines instead of being cut after its second break.
        sample.replace(QLatin1Char('\n'), QLatin1Char(' '));
        addText(sample, Styles::serifFont(13, QFont::Medium), false, sampleLines, QStringLiteral("sample"));
        // A proverb shows no credit here, even when it has one.
        if (first.kind != Saying::Kind::proverb && !first.credit.isEmpty())
            addText(first.credit, Styles::font(Styles::TextStyle::caption), true, creditLines,
                    QStringLiteral("credit"));
    }

    switch_ = new ToggleSwitch;
    switch_->setObjectName(QStringLiteral("switch"));
    switch_->setAccessibleName(clipped(collection_.localizedName(), 200));
    switch_->setChecked(isOn);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    connect(switch_, &QAbstractButton::toggled, this, &CollectionRow::switched);
}

void CollectionRow::addText(const QString& text, const QFont& font, bool secondary, int maxLines, const QString& name)
{
    WrappingText* view = fittedText(text, font, secondary ? Styles::secondary : Styles::primary, maxLines);
    view->setObjectName(name);
    wordsBox_->layout()->addWidget(view);
    words_.append(text);
}

bool CollectionRow::isOn() const
{
    return switch_->isChecked();
}

void CollectionRow::setOn(bool on)
{
    // Without the blocker the switch would emit toggled, which goes out as switched, and a change
    // coming from the store would be sent back as if the user had made it.
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(on);
}

void CollectionRow::contextMenuEvent(QContextMenuEvent* event)
{
    if (!collection_.isAdded)
        return;
    // menu_ is a QPointer and turns null by itself once a closed menu is deleted. A menu that
    // still exists here is disposed of before the pointer moves on to the new one.
    if (menu_)
        menu_->deleteLater();
    menu_ = new QMenu(this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu_->addAction(tr("Remove This Collection"));
    remove->setObjectName(QStringLiteral("remove"));
    connect(remove, &QAction::triggered, this, &CollectionRow::removeRequested);
    KeyboardMenus::startOnFirstItemFromKeys(menu_);
    // popup() returns at once, so the menu has to outlive this call; that is why it is on the heap
    // and deletes itself on closing.
    menu_->popup(event->globalPos());
    event->accept();
}

} // namespace quillet
