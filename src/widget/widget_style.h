#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace quillet::WidgetStyle {

// Text styles in points, drawn as logical pixels.
inline constexpr double caption = 10;
inline constexpr double caption2 = 10;
inline constexpr double footnote = 10;

// The interface font at a size and weight.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
// The desktop's serif family at a size and weight.
QFont serifFont(double size, QFont::Weight weight = QFont::Normal);

// Colours of the palette, so the widgets follow light and dark.
QColor background(const QPalette& palette);
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
// The program's accent colour, the same in light and dark.
QColor tint();

// The outline of a flame filling the square, as the symbol "flame" stands for.
void drawFlame(QPainter& painter, const QRectF& square, const QColor& color, double lineWidth);

} // namespace quillet::WidgetStyle
