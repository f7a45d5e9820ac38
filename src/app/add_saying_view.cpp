/*
 * Builds the quick-add form and ends it in one of two ways. Edits go through a binding straight
 * into the router's draft, and the draft's change signal comes back to refresh the fields and the
 * "Keep it" button. The button, the Return key and the fields' own callback all lead to save(),
 * which files the draft and then calls finishAdding; cancelling calls finishAdding alone.
 */
#include "add_saying_view.h"

#include "platform/hot_key.h"
#include "ui/buttons.h"
#include "ui/saying_fields.h"
#include "ui/styles.h"
#include "ui/words.h"
#include "core/clock.h"
#include "core/saying_model.h"
#include "core/saying_store.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

AddSayingView::AddSayingView(SayingModel& model, PopoverRouter& router, PopoverActions actions, UserDefaults& standard,
                             QWidget* parent)
    : QWidget(parent), model_(model), router_(router), actions_(std::move(actions))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* title = new QLabel;
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = Styles::font(Styles::TextStyle::caption, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(titleFont);
    title->setText(Words::uppercased(tr("Add a saying")));
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, Styles::secondary(secondary));
    title->setPalette(secondary);
    column->addWidget(title);

    // The binding captures the router and not the form, so reading or writing the draft through it
    // needs only the router to be alive.
    PopoverRouter* routerPointer = &router_;
    DraftBinding binding{
        [routerPointer] { return routerPointer->draft(); },
        [routerPointer](const SayingDraft& draft) { routerPointer->setDraft(draft); },
    };
    fields_ = new SayingFields(
        binding, model_.store().themes(), [this] { save(); }, standard);
    column->addWidget(fields_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = Buttons::large(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Inside the constructor the local button hides the method of the same name, hence the
    // explicit this->.
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });
    buttons->addWidget(cancel);
    keep_ = Buttons::large(tr("Keep it"));
    keep_->setObjectName(QStringLiteral("keep"));
    Buttons::makeProminent(keep_);
    connect(keep_, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(keep_);
    column->addLayout(buttons);

    // The shortcut's name is shown as it stands, never translated; without one there is no hint.
    auto* hint = new QLabel;
    hint->setObjectName(QStringLiteral("hint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(Styles::font(Styles::TextStyle::caption));
    hint->setPalette(secondary);
    column->addWidget(hint);
    const auto nameShortcut = [this, hint] {
        const QString keys = router_.addShortcutText();
        hint->setText(keys.isEmpty() ? QString()
                                     : tr("Press %1 anywhere on your computer to catch a saying the moment you hear "
                                          "it. The saying alone is enough.")
                                           .arg(keys));
        hint->setVisible(!keys.isEmpty());
    };
    // The label is the connection's context, so the lambda that captured it is dropped when the
    // label goes. The signal tells of changes only, so the direct call below fills in the text
    // known by now.
    connect(&router_, &PopoverRouter::addShortcutTextChanged, hint, nameShortcut);
    nameShortcut();

    // Someone else may write the draft while the form is open (text handed over from another program).
    const auto follow = [this] {
        fields_->showDraft();
        keep_->setEnabled(router_.draft().hasText());
    };
    connect(&router_, &PopoverRouter::draftChanged, this, follow);
    follow();
}

void AddSayingView::save()
{
    // The button is disabled for a draft without text, but Return and the fields' callback come
    // here past it, so the check is repeated.
    if (!router_.draft().hasText())
        return;
    const Date now = clock::now();
    // The draft is filed before finishAdding, which may close the popover or change the route.
    model_.add(router_.draft(), now);
    if (actions_.finishAdding)
        actions_.finishAdding();
}

void AddSayingView::cancel()
{
    if (actions_.finishAdding)
        actions_.finishAdding();
}

void AddSayingView::keyPressEvent(QKeyEvent* event)
{
    // Keys the focused control left alone: Escape cancels, Return presses the focused button or
    // else keeps.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        return;
    }
    // Must come before the Return branch: with "Cancel" focused, Return has to press that button
    // and not keep the saying.
    if (Buttons::pressFocused(this, event))
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quillet
