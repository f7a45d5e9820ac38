/*
 * Paints a card's ground in two passes, an opaque linear gradient and then a translucent radial
 * one, from the colours defined here.
 */
#include "ui/card_style.h"

#include "ui/styles.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace quillet::CardStyle {

QColor top()
{
    return QColor::fromRgbF(0.145f, 0.208f, 0.282f);
}
QColor bottom()
{
    return QColor::fromRgbF(0.071f, 0.102f, 0.141f);
}
QColor glow()
{
    return QColor::fromRgbF(0.87f, 0.45f, 0.2f);
}
QColor cream()
{
    return QColor::fromRgbF(1.0f, 0.914f, 0.812f);
}

void paintGround(QPainter& painter)
{
    const QRectF card(0, 0, side, side);
    QLinearGradient ground(card.topLeft(), card.bottomLeft());
    ground.setColorAt(0, top());
    ground.setColorAt(1, bottom());
    painter.fillRect(card, ground);
    QRadialGradient warmth(QPointF(0.8 * side, 0.15 * side), 420);
    warmth.setColorAt(0, Styles::withAlpha(glow(), 0.42));
    // Ends on the glow's own colour at zero alpha, so only the opacity fades; past this last stop
    // the ground shows unchanged.
    warmth.setColorAt(1, Styles::withAlpha(glow(), 0));
    painter.fillRect(card, warmth);
}

} // namespace quillet::CardStyle
