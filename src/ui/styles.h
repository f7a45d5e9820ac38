#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace quillet::Styles {

// The text styles the views are described in. Sizes are points, drawn as logical pixels.
enum class TextStyle {
    callout,  // 12
    caption,  // 10
    caption2, // 10
};

double pointSize(TextStyle style);

// The interface font at the style's size.
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
// The interface font at any size.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
// The closest serif face at the given size, for sayings.
QFont serifFont(double size, QFont::Weight weight = QFont::Normal);

// Hierarchical colours taken from the palette, so they follow light and dark appearance.
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor separator(const QPalette& palette);
QColor windowBackground(const QPalette& palette);
// The accent (tint) colour of prominent buttons and links: the same in light and dark mode.
QColor accent(const QPalette& palette);
// Text and symbols on the accent colour, at a contrast of at least 4.5:1. A pressed or hovered
// prominent button darkens its fill, never lightens it.
QColor onAccent();

// The colour of the keyboard focus ring: the accent, or a lighter tint of it in the dark
// appearance, at a contrast of at least 3:1 against the window and the fields on it.
QColor focusRing(const QPalette& palette);
// The keyboard focus ring around a rounded shape: an unbroken band two points wide in the ring
// colour, drawn outside the shape with a gap of one point, so that it touches only the ground
// around the shape, never the shape's own fill. It needs focusRingMargin points of room around it.
inline constexpr double focusRingMargin = 3;
void drawFocusRing(QPainter& painter, const QRectF& shape, double radius, const QPalette& palette);

// The colour at the given opacity (0 to 1).
QColor withAlpha(QColor color, double alpha);

// The palette of the dark appearance (the Fusion style has no dark scheme of its own).
QPalette darkPalette();

} // namespace quillet::Styles
