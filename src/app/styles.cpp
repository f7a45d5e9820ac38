/*
 * Supplies fonts and colours to the widgets. The font functions meet in one helper that sets pixel
 * size and weight, whether they start from the application's font or a serif one. The colour
 * functions read the palette they are given at each call, and the fainter shades are the window
 * text colour at a lower alpha.
 */
#include "styles.h"

#include <QApplication>

#include <cmath>

namespace quillet::Styles {

namespace {

// Rounds to the nearest whole pixel, so 12.5 becomes 13. The floor of 1 matters because Qt refuses
// a pixel size of zero or less.
QFont sized(QFont font, double size, QFont::Weight weight)
{
    // One point is one logical pixel, so sizes keep their meaning on every screen density.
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

double pointSize(TextStyle style)
{
    switch (style) {
    case TextStyle::callout:
        return 12;
    case TextStyle::caption:
    case TextStyle::caption2:
        return 10;
    }
    return 12;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return systemFont(pointSize(style), weight);
}

QFont systemFont(double size, QFont::Weight weight)
{
    return sized(QApplication::font(), size, weight);
}

QFont serifFont(double size, QFont::Weight weight)
{
    QFont serif(QStringLiteral("serif"));
    serif.setStyleHint(QFont::Serif);
    return sized(serif, size, weight);
}

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.55);
}

QColor separator(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.12);
}

QColor windowBackground(const QPalette& palette)
{
    return palette.color(QPalette::Window);
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

} // namespace quillet::Styles
