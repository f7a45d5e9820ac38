#include "ui/buttons.h"

#include "ui/styles.h"

#include <QPushButton>

namespace quillet::Buttons {

namespace {

constexpr int largeHeight = 28;
constexpr int largeMinimumWidth = 80;

} // namespace

QPushButton* large(const QString& title)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto* button = new QPushButton(escaped);
    button->setAccessibleName(title);
    button->setMinimumHeight(largeHeight);
    button->setMinimumWidth(largeMinimumWidth);
    button->setAutoDefault(false);
    return button;
}

namespace {

// Filled with the colour, white ink, drawn by a style sheet: the platform style lightens a
// button's colour and its gradient, which would take white text below a readable contrast.
void fill(QPushButton* button, const QColor& fill)
{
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

void makeProminent(QPushButton* button)
{
    fill(button, Styles::accent(button->palette()));
}

QColor destructiveColor()
{
    // Under white text at a contrast above 4.5:1, in the light and the dark appearance alike.
    return {0xC4, 0x2B, 0x1C};
}

void makeDestructive(QPushButton* button)
{
    fill(button, destructiveColor());
    button->setAutoDefault(false);
    button->setDefault(false);
}

} // namespace quillet::Buttons
