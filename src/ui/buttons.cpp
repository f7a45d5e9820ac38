#include "ui/buttons.h"

#include "ui/styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace quillet::Buttons {

namespace {

constexpr int largeHeight = 28;
constexpr int largeMinimumWidth = 80;
constexpr double cornerRadius = 6;
static_assert(filledRingRoom == Styles::focusRingMargin);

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

// Draws the focus ring of a filled button in the room its style sheet leaves around the fill, once
// the button has drawn itself: on the ground around the fill, as every other control's ring is.
class FilledButtonRing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        // The button's own handling first (event filters are not run again by this call).
        static_cast<QObject*>(button)->event(event);
        if (button->hasFocus()) {
            QPainter painter(button);
            const QRectF fill =
                QRectF(button->rect()).adjusted(filledRingRoom, filledRingRoom, -filledRingRoom, -filledRingRoom);
            // The ground's palette: the style sheet gave the button's own the fill's colours.
            const QWidget* ground = button->parentWidget();
            Styles::drawFocusRing(painter, fill, cornerRadius, ground ? ground->palette() : QApplication::palette());
        }
        return true;
    }
};

// Filled with the colour, white ink, drawn by a style sheet: the platform style lightens a
// button's colour and its gradient, which would take white text below a readable contrast.
void fill(QPushButton* button, const QColor& fill)
{
    const QColor ink = Styles::onAccent();
    const QColor disabled = Styles::withAlpha(fill, 0.45);
    button->setStyleSheet(QStringLiteral("QPushButton { margin: %7px; background: %1; color: %2; border: 2px solid %1;"
                                         " border-radius: %6px; padding: 0 14px; font-weight: 600; outline: none; }"
                                         "QPushButton:hover { background: %3; border-color: %3; }"
                                         "QPushButton:pressed { background: %4; border-color: %4; }"
                                         "QPushButton:disabled { background: %5; border-color: transparent; }")
                              .arg(fill.name(), ink.name(), fill.darker(108).name(), fill.darker(115).name(),
                                   disabled.name(QColor::HexArgb))
                              .arg(int(cornerRadius))
                              .arg(filledRingRoom));
    // The fill keeps the size it had; the room for the ring comes on top.
    if (button->minimumHeight() > 0)
        button->setMinimumHeight(button->minimumHeight() + 2 * filledRingRoom);
    if (button->minimumWidth() > 0)
        button->setMinimumWidth(button->minimumWidth() + 2 * filledRingRoom);
    if (!button->findChild<FilledButtonRing*>(QString(), Qt::FindDirectChildrenOnly))
        button->installEventFilter(new FilledButtonRing(button));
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
    button->setDefault(false);
    button->setAutoDefault(true);
}

bool pressFocused(QWidget* holder, QKeyEvent* event)
{
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!button || button->isCheckable() || !button->isEnabled() || !holder->isAncestorOf(button))
        return false;
    event->accept();
    button->click();
    return true;
}

} // namespace quillet::Buttons
