/*
 * Serves both for a new saying and for changing one: existing_ decides the title and whether
 * save() edits or adds. The fields read and write draft_ through a binding, and the model receives
 * the draft only in save(). The "Keep it" button and the fields' own callback both lead there, and
 * Cancel drops the draft.
 */
#include "saying_editor.h"

#include "core/clock.h"
#include "core/saying_model.h"
#include "ui/buttons.h"
#include "ui/saying_fields.h"
#include "ui/screen_fit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

// The draft is built from existing_, as the parameter has been moved from by then; existing_ must
// therefore be declared before draft_.
SayingEditor::SayingEditor(std::optional<Saying> existing, SayingModel& model, UserDefaults& standard, QWidget* parent)
    : Sheet(parent), existing_(std::move(existing)), model_(model),
      draft_(existing_ ? SayingDraft(*existing_) : SayingDraft())
{
    setObjectName(QStringLiteral("sayingEditor"));
    setWindowTitle(existing_ ? tr("Edit Saying") : tr("New Saying"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The setter uses keep_, which is created further down, so it must not be called while the
    // fields are being built.
    DraftBinding binding{
        [this] { return draft_; },
        [this](const SayingDraft& draft) {
            draft_ = draft;
            keep_->setEnabled(draft_.hasText());
        },
    };
    fields_ = new SayingFields(
        binding, model_.store().themes(), [this] { save(); }, standard);
    // Leaves room for the column's margins of 20 on each side.
    fields_->setFixedWidth(width - 40);
    // The fields scroll where the screen is too low for them and their details: "Cancel" and
    // "Keep it" stay in view.
    auto* scrolling = new ScreenFit::ScrollingPart(fields_);
    scrolling->setObjectName(QStringLiteral("fieldsScroll"));
    column->addWidget(scrolling);
    ScreenFit::keepOnScreen(this, scrolling);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton* cancel = Buttons::large(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    keep_ = Buttons::large(tr("Keep it"));
    keep_->setObjectName(QStringLiteral("keep"));
    keep_->setDefault(true);
    Buttons::makeProminent(keep_);
    keep_->setEnabled(draft_.hasText());
    connect(keep_, &QPushButton::clicked, this, &SayingEditor::save);
    buttons->addWidget(keep_);
    column->addLayout(buttons);
}

void SayingEditor::save()
{
    // The fields' callback arrives here without passing the button, so its disabled state alone
    // would not stop an empty draft.
    if (!draft_.hasText())
        return;
    const Date now = clock::now();
    if (existing_)
        model_.edit(existing_->id, draft_, now);
    else
        model_.add(draft_, now);
    accept();
}

} // namespace quillet
