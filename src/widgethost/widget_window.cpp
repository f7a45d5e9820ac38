/*
 * Shows one widget in a fixed-size window with rounded corners and tells dragging from clicking.
 * The screen and picture() share one paint(), which draws the timeline's current entry. A press
 * records where the pointer and the window were, the moves decide whether it has become a drag,
 * and the release reports a click only when it has not. Drags are reported through moved, either
 * by the mouse handler or, once the window manager has taken over, from the position changes.
 */
#include "widget_window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyleHints>

#include <cmath>

namespace quillet {

namespace {

// A rectangle with round corners as a window shape: whole rows, narrowed in the corners.
QRegion roundedRegion(QSize size, double radius)
{
    QRegion region;
    const int r = int(std::lround(radius));
    for (int y = 0; y < r; ++y) {
        // dy runs from the row's middle to the centre of the corner's circle. With r = 20 the
        // first row has dy 19.5 and inset 16, the last (y = 19) dy 0.5 and inset 0.
        const double dy = r - y - 0.5;
        const int inset = int(std::lround(r - std::sqrt(std::max(0.0, double(r) * r - dy * dy))));
        region += QRect(inset, y, size.width() - 2 * inset, 1);
        region += QRect(inset, size.height() - 1 - y, size.width() - 2 * inset, 1);
    }
    region += QRect(0, r, size.width(), size.height() - 2 * r);
    return region;
}

} // namespace

WidgetWindow::WidgetWindow(const WidgetKit::Widget& widget, WidgetKit::Family family, std::function<Date()> now)
    : widget_(widget), family_(family),
      timeline_(widget, WidgetKit::Context{family, WidgetKit::size(family), false}, std::move(now))
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus);
    setTitle(widget.displayName());
    const QSize size = WidgetKit::size(family);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    setMask(roundedRegion(size, cornerRadius));
    connect(&timeline_, &WidgetTimeline::entryChanged, this, [this] { update(); });
    // A window manager that moves the window reports only its new positions.
    for (auto changed : {&QWindow::xChanged, &QWindow::yChanged}) {
        connect(this, changed, this, [this] {
            if (movedBySystem_)
                emit moved(position());
        });
    }
}

QImage WidgetWindow::picture(qreal devicePixelRatio) const
{
    QImage image(WidgetKit::size(family_) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set the painter works in logical units, so at ratio 2 the same drawing fills
    // twice the pixels each way.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

void WidgetWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter);
}

void WidgetWindow::paint(QPainter& painter) const
{
    if (const WidgetKit::EntryPtr entry = timeline_.current())
        widget_.draw(painter, *entry, family_, QRectF(QPointF(0, 0), QSizeF(WidgetKit::size(family_))));
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressedAt_ = event->globalPosition().toPoint();
    pressedOrigin_ = position();
    dragging_ = false;
    movedBySystem_ = false;
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressedAt_)
        return;
    const QPoint offset = event->globalPosition().toPoint() - *pressedAt_;
    // The distance counts only until the drag has begun, so coming back near the start still moves
    // the window.
    if (!dragging_ && offset.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
        return;
    if (!dragging_) {
        dragging_ = true;
        // A window manager moves the window itself when it can; otherwise the window follows.
        if (startSystemMove()) {
            movedBySystem_ = true;
            // Without a press the later move and release events are ignored, so a system move does
            // not end as a click.
            pressedAt_.reset();
            return;
        }
    }
    // Measured from the press in global coordinates, since the window itself moves under the
    // pointer.
    setPosition(pressedOrigin_ + offset);
    emit moved(pressedOrigin_ + offset);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_)
        return;
    pressedAt_.reset();
    if (!dragging_)
        emit clicked();
    dragging_ = false;
}

} // namespace quillet
