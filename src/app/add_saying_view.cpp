#include "add_saying_view.h"

#include "ui/saying_fields.h"
#include "ui/styles.h"
#include "core/clock.h"
#include "core/saying_model.h"
#include "core/saying_store.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

namespace {

// The larger buttons of the form's button row.
constexpr int buttonHeight = 28;
constexpr int buttonMinimumWidth = 80;

QPushButton* button(const QString& title)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto* button = new QPushButton(escaped);
    button->setMinimumHeight(buttonHeight);
    button->setMinimumWidth(buttonMinimumWidth);
    button->setAutoDefault(false);
    return button;
}

// Filled with the accent colour, like the default button of a sheet. Drawn by a style sheet:
// the platform style lightens a button's colour and its gradient, which would take white text
// below a readable contrast.
void makeProminent(QPushButton* button)
{
    const QColor fill = Styles::accent(button->palette());
    const QColor ink = Styles::onAccent();
    const QColor disabled = Styles::withAlpha(fill, 0.45);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %1; border-radius: 6px;"
                       " padding: 0 14px; font-weight: 600; }"
                       "QPushButton:hover { background: %3; border-color: %3; }"
                       "QPushButton:pressed { background: %4; border-color: %4; }"
                       "QPushButton:focus { border-color: %5; }"
                       "QPushButton:disabled { background: %6; border-color: transparent; }")
            .arg(fill.name(), ink.name(), fill.darker(108).name(), fill.darker(115).name(), fill.darker(150).name(),
                 disabled.name(QColor::HexArgb)));
}

} // namespace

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
    title->setText(QLocale().toUpper(tr("Add a saying")));
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, Styles::secondary(secondary));
    title->setPalette(secondary);
    column->addWidget(title);

    PopoverRouter* routerPointer = &router_;
    DraftBinding binding{
        [routerPointer] { return routerPointer->draft(); },
        [routerPointer](const SayingDraft& draft) { routerPointer->setDraft(draft); },
    };
    fields_ = new SayingFields(binding, model_.store().themes(), [this] { save(); }, standard);
    column->addWidget(fields_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = button(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });
    buttons->addWidget(cancel);
    keep_ = button(tr("Keep it"));
    keep_->setObjectName(QStringLiteral("keep"));
    makeProminent(keep_);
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
    if (!router_.draft().hasText())
        return;
    const Date now = clock::now();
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
    // Keys the focused control left alone: Escape cancels, Return keeps.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quillet
