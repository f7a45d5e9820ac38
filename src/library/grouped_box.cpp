/*
 * Paints a filled rounded rectangle with a thin border as the widget's background. The half-point
 * inset on each side keeps the 1-wide pen inside the widget, where it isn't clipped.
 */
#include "grouped_box.h"

#include "ui/styles.h"

#include <QPainter>
#include <QPainterPath>

namespace quillet {

GroupedBox::GroupedBox(double radius, QWidget* parent) : QWidget(parent), radius_(radius)
{}

void GroupedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(shape, Styles::windowBackground(palette()));
    painter.setPen(QPen(Styles::separator(palette()), 1));
    painter.drawPath(shape);
}

} // namespace quillet
