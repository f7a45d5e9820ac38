#pragma once

// How clearly a control shows that it has the keyboard focus, measured from two pictures of it:
// with the focus and without.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quillet::testing {

// The contrast ratio of two colours as WCAG defines it, from 1 to 21.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The control with the focus given from the keyboard, and without it.
struct FocusPictures {
    QImage focused;
    QImage plain;
};

// Taken from the window, as it is seen: what lies around the control's face shows the ground.
inline FocusPictures focusPictures(QWidget* control)
{
    QWidget* window = control->window();
    const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
    const auto picture = [&] { return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32); };
    control->setFocus(Qt::TabFocusReason);
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    QCoreApplication::processEvents();
    FocusPictures pictures;
    pictures.focused = picture();
    control->clearFocus();
    QCoreApplication::processEvents();
    pictures.plain = picture();
    return pictures;
}

// The ring's contrast on the weakest of the four sides. On each side the pictures are walked from
// the edge inwards along the middle line, over the first `depth` pixels; a side counts the best
// band of `thickness` neighbouring pixels, each pixel taken with the focus against the same pixel
// without it (what the ring is drawn over, and so what it touches). WCAG's focus appearance asks
// for 3:1 over a band at least two pixels thick.
inline double weakestRingSide(const FocusPictures& pictures, int thickness = 2, int depth = 6)
{
    const QImage& focused = pictures.focused;
    const QImage& plain = pictures.plain;
    const int w = focused.width();
    const int h = focused.height();
    const auto at = [&](int x, int y) { return contrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y)); };
    const struct {
        int x, y, dx, dy;
    } sides[] = {{0, h / 2, 1, 0}, {w - 1, h / 2, -1, 0}, {w / 2, 0, 0, 1}, {w / 2, h - 1, 0, -1}};
    double weakest = 21;
    for (const auto& side : sides) {
        double best = 1;
        for (int i = 0; i + thickness <= depth; ++i) {
            double band = 21;
            for (int j = i; j < i + thickness; ++j)
                band = std::min(band, at(side.x + j * side.dx, side.y + j * side.dy));
            best = std::max(best, band);
        }
        weakest = std::min(weakest, best);
    }
    return weakest;
}

} // namespace quillet::testing
