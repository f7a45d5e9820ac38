/*
 * Paints a checkable button by hand as a capsule with a round knob, reading the checked, enabled
 * and focus states afresh at each paint. Pointer and key handling stay with QAbstractButton. The
 * size hint and the painting use the same constants and focus ring margin, so they have to change
 * together.
 */
#include "ui/toggle_switch.h"

#include "ui/styles.h"

#include <QPainter>

namespace quillet {

namespace {

constexpr int trackWidth = 32;
constexpr int trackHeight = 18;
constexpr int knobInset = 2;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    // Room for the focus ring on every side.
    const int margin = int(Styles::focusRingMargin);
    return QSize(trackWidth + 2 * margin, trackHeight + 2 * margin);
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    // The margin around the track takes clicks too.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(Styles::focusRingMargin, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const double radius = trackHeight / 2.0;
    QColor ground = isChecked() ? Styles::accent(palette()) : Styles::withAlpha(Styles::primary(palette()), 0.2);
    if (!isEnabled())
        ground = Styles::withAlpha(ground, 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(track, radius, radius);

    // The knob is 18 - 2 * 2 = 14 wide; its left edge sits 2 from the track's left when off and 32
    // - 2 - 14 = 16 when on.
    const double knob = trackHeight - 2 * knobInset;
    const double x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Styles::withAlpha(Qt::black, 0.15), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));

    // Drawn last, so that the ring lies over the track.
    if (hasFocus())
        Styles::drawFocusRing(painter, track, radius, palette());
}

} // namespace quillet
