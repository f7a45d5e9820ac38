/*
 * Opens a window for each pair of widget and family in the bundle and wires it up: a click calls
 * AppLink::openToday, a move restarts the save timer, and a reload request from the application
 * reaches each timeline. Positions come from the placements store in show() and go back to it in
 * savePlaces(), both under placeKey(). A window without a usable stored place goes into a column
 * down the left edge.
 */
#include "widget_host.h"

#include "app_link.h"
#include "desktop_hints.h"
#include "widget_placements.h"
#include "widget_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillet {

namespace {

constexpr int margin = 24; // between the widgets and from the screen's edge, at first

bool onSomeScreen(const QRect& frame)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(frame))
            return true;
    }
    return false;
}

} // namespace

WidgetHost::WidgetHost(const WidgetKit::WidgetBundle& bundle, WidgetPlacements& placements, AppLink& app,
                       std::function<Date()> now, QObject* parent)
    : QObject(parent), placements_(placements), app_(app)
{
    for (const WidgetKit::Widget* widget : bundle.widgets()) {
        if (!widget)
            continue;
        for (const WidgetKit::Family family : widget->supportedFamilies()) {
            auto window = std::make_unique<WidgetWindow>(*widget, family, now);
            connect(window.get(), &WidgetWindow::clicked, &app_, &AppLink::openToday);
            // Each step restarts the timer, so a drag is saved once, 500 ms after its last step,
            // and not at each one.
            connect(window.get(), &WidgetWindow::moved, &saveTimer_, qOverload<>(&QTimer::start));
            windows_.push_back(std::move(window));
        }
    }
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &WidgetHost::savePlaces);
    connect(&app_, &AppLink::reloadRequested, this, &WidgetHost::reloadAll);
}

WidgetHost::~WidgetHost()
{
    // A running timer means the last move is not saved yet; the windows still exist here, so their
    // positions can be read.
    if (saveTimer_.isActive())
        savePlaces();
}

QString WidgetHost::placeKey(const WidgetKit::Widget& widget, WidgetKit::Family family)
{
    return widget.kind() +
           (family == WidgetKit::Family::systemMedium ? QStringLiteral("/medium") : QStringLiteral("/small"));
}

QPoint WidgetHost::firstPlace(qsizetype index) const
{
    // One below the other along the left edge of the primary screen's free area.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int y = area.top() + margin;
    // Adds the heights of the windows before this one, wherever they stand. With area.top() 0 and
    // a first window 162 high, index 1 gets 24 + 162 + 24 = 210.
    for (qsizetype i = 0; i < index; ++i)
        y += windows_[size_t(i)]->height() + margin;
    return QPoint(area.left() + margin, y);
}

void WidgetHost::show()
{
    for (size_t i = 0; i < windows_.size(); ++i) {
        WidgetWindow& window = *windows_[i];
        const std::optional<QPoint> stored = placements_.position(placeKey(window.widget(), window.family()));
        // Any overlap with a screen's free area will do; a place on a screen since removed falls
        // back to the column.
        const bool usable = stored && onSomeScreen(QRect(*stored, window.size()));
        window.setPosition(usable ? *stored : firstPlace(qsizetype(i)));
        window.timeline().reload();
        DesktopHints::keepOnDesktop(window);
        window.show();
    }
}

void WidgetHost::reloadAll()
{
    for (const auto& window : windows_)
        window->timeline().reload();
}

void WidgetHost::savePlaces()
{
    saveTimer_.stop();
    for (const auto& window : windows_)
        placements_.setPosition(placeKey(window->widget(), window->family()), window->position());
}

} // namespace quillet
