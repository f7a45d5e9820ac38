/*
 * Draws and hit-tests a small symbol button. frame() gives the outline for the hover fill, the
 * focus ring and the clickable area, so a new radius changes all three. The enter and leave events
 * set hovered_, refreshHover() corrects it from the cursor's real position, and paintEvent() reads
 * it.
 */
#include "header_button.h"

#include "ui/styles.h"
#include "ui/symbols.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

namespace quillet {

namespace {

constexpr double cornerRadius = 7;
constexpr double symbolSide = 16; // a 14-point symbol

QPainterPath frame(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

} // namespace

HeaderButton::HeaderButton(const QString& label, const QString& systemImage, std::function<void()> action,
                           QWidget* parent)
    : QAbstractButton(parent), systemImage_(systemImage)
{
    setAccessibleName(label);
    setFixedSize(frameWidth, frameHeight);
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // Calling an empty std::function throws, so without an action nothing is connected.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void HeaderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side: 30 by 26 becomes 29 by 25, starting at (0.5, 0.5).
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ink = palette().color(QPalette::WindowText);
    // Pressed wins over hovered, and a disabled button gets no fill even under the pointer.
    if (isEnabled() && (isDown() || hovered_))
        painter.fillPath(frame(area), Styles::withAlpha(ink, isDown() ? 0.16 : 0.08));
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // The ring along the frame's edge, on the ground around the symbol.
        painter.setPen(QPen(Styles::focusRing(palette()), 2));
        // The pen is 2 wide and reaches 1 to each side of its path, so an inset of 1 keeps the
        // ring from being cut off.
        painter.drawPath(frame(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
    const QColor color = Styles::withAlpha(ink, isEnabled() ? 0.75 : 0.25);
    const QImage symbol = Symbols::image(systemImage_, QSizeF(symbolSide, symbolSide), color, devicePixelRatioF());
    // With the fixed frame this is (30 - 16) / 2 = 7 across and (26 - 16) / 2 = 5 down.
    painter.drawImage(QPointF((width() - symbolSide) / 2, (height() - symbolSide) / 2), symbol);
}

void HeaderButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HeaderButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HeaderButton::refreshHover()
{
    const bool over = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
    if (over == hovered_)
        return;
    hovered_ = over;
    update();
}

bool HeaderButton::hitButton(const QPoint& pos) const
{
    return frame(QRectF(rect())).contains(QPointF(pos));
}

} // namespace quillet
