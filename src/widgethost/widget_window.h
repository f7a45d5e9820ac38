#pragma once

#include "widget/widget_kit.h"
#include "widget_timeline.h"

#include <QImage>
#include <QPoint>
#include <QRasterWindow>

#include <optional>

namespace quillet {

// One placed widget on the desktop: a frameless window of the family's size, kept below other
// windows and out of the task bar, that draws the timeline's entry for now. Dragging it moves
// it; a click without a drag is reported.
class WidgetWindow : public QRasterWindow {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;

    WidgetWindow(const WidgetKit::Widget& widget, WidgetKit::Family family, std::function<Date()> now = {});

    const WidgetKit::Widget& widget() const { return widget_; }
    WidgetKit::Family family() const { return family_; }
    WidgetTimeline& timeline() { return timeline_; }

    // What the window shows, drawn into an image of its size.
    QImage picture(qreal devicePixelRatio = 1) const;

signals:
    void clicked();
    // The user is dragging the window: its new top left, at every step.
    void moved(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paint(QPainter& painter) const;

    const WidgetKit::Widget& widget_;
    WidgetKit::Family family_;
    WidgetTimeline timeline_;
    std::optional<QPoint> pressedAt_; // global position of the press, while the button is down
    QPoint pressedOrigin_;
    bool dragging_ = false;
    bool movedBySystem_ = false; // the window manager moves the window until the next press
};

} // namespace quillet
