#pragma once

#include <QColor>

class QPainter;

// What every picture card shares (the saying card and the collection card): a dark square of
// 540 by 540 points with a warm glow near its top right, and the colours drawn on it.
namespace quillet::CardStyle {

inline constexpr int side = 540;   // points
inline constexpr int padding = 48; // around the card's column

// sRGB colours: the ground from top to bottom, the warm glow, and the cream of the quieter texts.
QColor top();
QColor bottom();
QColor glow();
QColor cream();

// Fills the square (0, 0)-(side, side): a gradient from top to bottom, and over it the glow, a
// radial gradient centred at 80% of the width and 15% of the height that fades out by 420 points.
void paintGround(QPainter& painter);

} // namespace quillet::CardStyle
