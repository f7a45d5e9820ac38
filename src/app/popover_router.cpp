/*
 * Keeps the popover's navigation state and signals only real changes; when the route leaves add,
 * routeChanged goes out before the draft is cleared, so a directly connected listener still reads
 * the old draft.
 */
#include "popover_router.h"

namespace quillet {

PopoverRouter::PopoverRouter(QObject* parent) : QObject(parent)
{}

void PopoverRouter::setRoute(Route route)
{
    if (route_ != route) {
        route_ = route;
        emit routeChanged(route);
    }
    if (route_ != Route::add)
        setDraft(SayingDraft());
}

void PopoverRouter::setDraft(const SayingDraft& draft)
{
    if (draft_ == draft)
        return;
    draft_ = draft;
    emit draftChanged();
}

void PopoverRouter::setAddShortcutText(const QString& text)
{
    if (addShortcutText_ == text)
        return;
    addShortcutText_ = text;
    emit addShortcutTextChanged();
}

} // namespace quillet
