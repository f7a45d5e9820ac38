#pragma once

#include "core/saying.h"

#include <QObject>

#include <functional>

namespace quillet {

// The popover's page and the saying being typed into its add form.
class PopoverRouter : public QObject {
    Q_OBJECT
public:
    enum class Route { today, add };
    Q_ENUM(Route)

    explicit PopoverRouter(QObject* parent = nullptr);

    Route route() const { return route_; }
    // Stores the route (signalling only a change); any route but add throws the draft away,
    // so the add form, once left, reopens empty.
    void setRoute(Route route);

    const SayingDraft& draft() const { return draft_; }
    void setDraft(const SayingDraft& draft);

signals:
    void routeChanged(quillet::PopoverRouter::Route route);
    void draftChanged();

private:
    Route route_ = Route::today;
    SayingDraft draft_;
};

// How the popover's views reach back into the application.
struct PopoverActions {
    std::function<void()> showWindow;       // bring up the library window; the popover closes
    std::function<void()> showCollections;  // the library window on its collections section
    std::function<void()> startAdding;      // switch the popover to the add form
    std::function<void()> finishAdding;     // the add form is done
};

} // namespace quillet
