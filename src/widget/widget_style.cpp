/*
 * Supplies the fonts, colours and flame outline that the widgets are drawn with. Both font
 * functions go through one helper that sets the size in pixels, and the background and text
 * colours come from the palette passed in.
 */
#include "widget_style.h"

#include "core/accent_colour.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quillet::WidgetStyle {

namespace {

// Rounds to a whole pixel and keeps at least one, since Qt does not accept a pixel size of zero:
// 10.5 becomes 11 and 0.3 becomes 1.
QFont sized(QFont font, double size, QFont::Weight weight)
{
    // One point is one logical pixel, as in the popover.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

QFont systemFont(double size, QFont::Weight weight)
{
    return sized(QGuiApplication::font(), size, weight);
}

QFont serifFont(double size, QFont::Weight weight)
{
    QFont serif(QStringLiteral("serif"));
    // The hint guides Qt to another serif font when no family matches the name.
    serif.setStyleHint(QFont::Serif);
    return sized(serif, size, weight);
}

QColor background(const QPalette& palette)
{
    return palette.color(QPalette::Window);
}

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    // Being partly transparent, the colour blends with whatever is already painted beneath it.
    return withAlpha(palette.color(QPalette::WindowText), 0.55);
}

QColor tint()
{
    return QColor(QRgb(accentRgb));
}

void drawFlame(QPainter& painter, const QRectF& square, const QColor& color, double lineWidth)
{
    // Drawn on a 24-unit grid: a tongue of fire leaning in from the top, with a notch at its
    // left shoulder.
    QPainterPath flame;
    flame.moveTo(12, 2);
    flame.cubicTo(13, 6, 19, 9, 19, 15);
    flame.cubicTo(19, 19, 16, 22, 12, 22);
    flame.cubicTo(8, 22, 5, 19, 5, 15);
    flame.cubicTo(5, 12.5, 6.2, 10.5, 8, 9);
    flame.cubicTo(8.2, 11, 9.2, 12.4, 10.5, 12.8);
    flame.cubicTo(9.8, 9, 10.5, 5.5, 12, 2);
    flame.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // The shorter side sets the scale, so a rectangle that is not square does not distort the
    // flame.
    const double scale = std::min(square.width(), square.height()) / 24.0;
    painter.scale(scale, scale);
    // The painter scales the pen as well, so the width is divided first: in a square of 12 the
    // scale is 0.5, and 1.4 becomes 2.8 units that show as 1.4.
    QPen pen(color, lineWidth / scale);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flame);
    painter.restore();
}

} // namespace quillet::WidgetStyle
