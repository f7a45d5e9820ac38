/*
 * Derives fonts from the application's font or a generic serif, and most colours from the palette
 * passed in, and keeps no state. The softer shades are the text colour with less alpha, so they
 * suit a light or a dark window without a case for each. Two brand colours are fixed and ignore
 * the palette.
 */
#include "colophon_style.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace quillet::ColophonStyle {

namespace {

QFont sized(QFont font, double size, QFont::Weight weight)
{
    // Qt wants a whole pixel size above zero: 12.5 becomes 13, and 0.3, which rounds to 0, becomes
    // 1.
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

QFont font(TextStyle style, QFont::Weight weight)
{
    switch (style) {
    case TextStyle::caption:
        return systemFont(10, weight);
    case TextStyle::callout:
        return systemFont(12, weight);
    case TextStyle::headline:
        // Bold whatever weight the caller passes.
        return systemFont(13, QFont::Bold);
    case TextStyle::title3:
        return systemFont(15, weight);
    case TextStyle::title2:
        return systemFont(17, weight);
    }
    // Reached only by a value outside the enum. Having no default case lets the compiler warn when
    // a new style is not handled.
    return systemFont(12, weight);
}

QFont systemFont(double size, QFont::Weight weight)
{
    return sized(QApplication::font(), size, weight);
}

QFont serifFont(double size, QFont::Weight weight)
{
    QFont serif(QStringLiteral("serif"));
    // Steers font matching to a serif face where no family goes by the generic name.
    serif.setStyleHint(QFont::Serif);
    return sized(serif, size, weight);
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    return withAlpha(primary(palette), 0.55);
}

QColor quaternary(const QPalette& palette)
{
    return withAlpha(primary(palette), 0.1);
}

QColor separator(const QPalette& palette)
{
    return withAlpha(primary(palette), 0.12);
}

QColor background(const QPalette& palette)
{
    return palette.color(QPalette::Window);
}

QColor link(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor velmoraOrange()
{
    return QColor::fromRgbF(1.0f, 0.42f, 0.17f);
}

QColor ink()
{
    return QColor::fromRgbF(0.08f, 0.075f, 0.06f);
}

QColor color(Tone tone, const QPalette& palette)
{
    switch (tone) {
    case Tone::primary:
        return primary(palette);
    case Tone::secondary:
        return secondary(palette);
    case Tone::link:
        return link(palette);
    case Tone::onServiceCard:
        // In the light appearance the card's ground is ink, on which the palette's usual dark text
        // would be lost.
        return isDark(palette) ? primary(palette) : QColor(Qt::white);
    case Tone::ink:
        return ink();
    }
    return primary(palette);
}

} // namespace quillet::ColophonStyle
