/*
 * Paints a one-line label as a filled, outlined capsule, with the size QLabel works out from the
 * text, font and margins.
 */
#include "ui/chip.h"

#include "ui/styles.h"

#include <QPainter>
#include <QPainterPath>

namespace quillet {

Chip::Chip(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Styles::font(Styles::TextStyle::caption2, QFont::Medium));
    setContentsMargins(8, 2, 8, 2);
    setAlignment(Qt::AlignCenter);
    // Fixed both ways, so a layout keeps the chip at its size hint instead of stretching the
    // capsule.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The border is drawn inside the capsule: inset by half its width.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes the ends semicircles: a chip 20 high has a capsule of 19 and a radius
    // of 9.5.
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, Styles::windowBackground(palette()));
    painter.setPen(QPen(Styles::separator(palette()), 1));
    painter.drawPath(path);

    painter.setPen(Styles::secondary(palette()));
    painter.setFont(font());
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace quillet
