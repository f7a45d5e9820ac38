#pragma once

#include <QProxyStyle>

namespace quillet {

// The program's style: the base style (Fusion, or the desktop's) with the keyboard focus shown on
// the style's own push buttons, text fields, drop-down lists and item views as the same ring
// every control of ours draws: two points wide in the ring colour, at 3:1 or more against the
// window in both appearances. The ring lies on the control's face inside its outer line, so no
// control changes size; an item view's frame is a little wider, to leave it room above the rows.
// Without the keyboard focus the base style draws as before.
class FocusRingStyle : public QProxyStyle {
public:
    // Takes ownership of the base; without one, the desktop's default style.
    explicit FocusRingStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace quillet
