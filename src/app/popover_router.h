#pragma once

#include "core/saying.h"

#include <QObject>

#include <functional>

namespace quillet {

// The popover's page, the saying being typed into its add form, and the name of the add shortcut
// that the pages mention.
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

    // The keys that open the add form from anywhere; empty while none are known to, and then the
    // pages leave out what they say about them.
    const QString& addShortcutText() const { return addShortcutText_; }
    void setAddShortcutText(const QString& text);

signals:
    void routeChanged(quillet::PopoverRouter::Route route);
    void draftChanged();
    void addShortcutTextChanged();

private:
    Route route_ = Route::today;
    SayingDraft draft_;
    QString addShortcutText_;
};

// How the popover's views reach back into the application.
struct PopoverActions {
    std::function<void()> showWindow;      // bring up the library window; the popover closes
    std::function<void()> showCollections; // the library window on its collections section
    std::function<void()> startAdding;     // switch the popover to the add form
    std::function<void()> finishAdding;    // the add form is done
};

} // namespace quillet
