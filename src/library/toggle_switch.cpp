/*
 * Paints a checkable button as a sliding switch. QAbstractButton keeps the checked state and flips
 * it on a click, so painting only reads that state, with the enabled and focus states, and works
 * out every position from the track.
 */
#include "toggle_switch.h"

#include "ui/styles.h"

#include <QPainter>
#include <QPainterPath>

namespace quillet {

namespace {

constexpr int switchWidth = 32;
constexpr int switchHeight = 18;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return {switchWidth, switchHeight};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the widget, then drawn in by half a pixel so that the 1-wide outline stays
    // inside: at the hinted size of 32 by 18 the track is 31 by 17, from 0.5 to 31.5 across.
    const QRectF track = QRectF(0, 0, switchWidth, switchHeight)
                             .translated((width() - switchWidth) / 2.0, (height() - switchHeight) / 2.0)
                             .adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(track, radius, radius);
    const QPalette& colours = palette();
    QColor fill = isChecked() ? Styles::accent(colours) : Styles::withAlpha(colours.color(QPalette::WindowText), 0.15);
    if (!isEnabled())
        fill = Styles::withAlpha(fill, 0.4);
    painter.fillPath(pill, fill);
    painter.setPen(QPen(Styles::withAlpha(colours.color(QPalette::WindowText), 0.2), 1));
    painter.drawPath(pill);

    const double knob = track.height() - 3;
    // The knob keeps a gap of 1.5 to the track: at the hinted size it is 14 wide and starts at 2
    // when off and at 16 when on, ending at 30.
    const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setPen(QPen(Styles::withAlpha(Qt::black, 0.2), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(Styles::withAlpha(Styles::accent(colours), 0.5), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace quillet
