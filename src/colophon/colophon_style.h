#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// The fonts and colours of the about screen. Sizes are points, drawn as logical pixels; colours
// come from the palette, so they follow the light and the dark appearance.
namespace quillet::ColophonStyle {

enum class TextStyle { caption, callout, headline, title3, title2 };

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
QFont serifFont(double size, QFont::Weight weight = QFont::Normal);

// Dark appearance: a window colour darker than middle grey.
bool isDark(const QPalette& palette);

QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor quaternary(const QPalette& palette);
QColor separator(const QPalette& palette);
QColor background(const QPalette& palette);
QColor link(const QPalette& palette);

// The maker's colours.
QColor velmoraOrange();
QColor ink();

// The colour a text is drawn in.
enum class Tone {
    primary,
    secondary,
    link,
    onServiceCard, // the service card's text: primary when dark, white otherwise
    ink,
};
QColor color(Tone tone, const QPalette& palette);

} // namespace quillet::ColophonStyle
