#include "ui/buttons.h"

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

void makeProminent(QPushButton* button)
{
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
        palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::HighlightedText));
    }
    button->setPalette(palette);
    QFont font = button->font();
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
}

} // namespace quillet::Buttons
