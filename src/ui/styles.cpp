#include "ui/styles.h"

#include "core/accent_colour.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace quillet::Styles {

namespace {

QFont sized(QFont font, double size, QFont::Weight weight)
{
    // One point is one logical pixel, so sizes keep their meaning on every screen density.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

} // namespace

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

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

QColor accent(const QPalette&)
{
    return QColor(QRgb(accentRgb));
}

QColor onAccent()
{
    return Qt::white;
}

namespace {

// The tint of the accent that keeps 3:1 on the dark grounds (the window, the fields, the buttons).
QColor lightAccent()
{
    return {0xF0, 0xA0, 0x70};
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

QColor focusRing(const QPalette& palette)
{
    return isDark(palette) ? lightAccent() : accent(palette);
}

void drawFocusRing(QPainter& painter, const QRectF& shape, double radius, const QPalette& palette)
{
    // A solid pen two points wide whose middle runs two points outside the shape.
    constexpr double width = 2;
    constexpr double offset = focusRingMargin - width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusRing(palette), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(-offset, -offset, offset, offset), radius + offset, radius + offset);
    painter.restore();
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3d));
    palette.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xee));
    // The style draws the focus of its own controls in the highlight: the light tint keeps it
    // clear on the dark grounds, under dark text where it marks a selection.
    palette.setColor(QPalette::Highlight, lightAccent());
    palette.setColor(QPalette::HighlightedText, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    return palette;
}

} // namespace quillet::Styles
