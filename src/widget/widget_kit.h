#pragma once

#include "core/date.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class QPainter;

namespace quillet::WidgetKit {

// What the widget host offers a widget extension, and what it asks of one. The host loads the
// extension as a plug-in, asks each of its widgets for entries, and draws the entry for the
// current moment in a window of the family's size.

enum class Family {
    systemSmall,
    systemMedium,
};

// A family's size in points, drawn as logical pixels.
inline QSize size(Family family)
{
    return family == Family::systemMedium ? QSize(364, 170) : QSize(170, 170);
}

// What the host tells the provider about the place an entry is for.
struct Context {
    Family family = Family::systemSmall;
    QSize displaySize;
    bool isPreview = false; // a preview in a gallery, not a placed widget
};

// One moment of a timeline; extensions derive their own entries from it.
struct Entry {
    Date date; // shown from this moment until the next entry's

    virtual ~Entry() = default;
};
using EntryPtr = std::shared_ptr<const Entry>;

enum class ReloadPolicy {
    atEnd, // ask again once the last entry's date has come
    never, // ask again only when the application asks the host to reload
};

struct Timeline {
    QList<EntryPtr> entries; // in date order; never empty
    ReloadPolicy policy = ReloadPolicy::never;
};

// One kind of widget an extension offers.
class Widget {
public:
    virtual ~Widget() = default;

    virtual QString kind() const = 0;
    virtual QString displayName() const = 0;
    virtual QString description() const = 0;
    virtual QList<Family> supportedFamilies() const = 0;

    // What to draw while nothing else is known.
    virtual EntryPtr placeholder(const Context& context) const = 0;
    // One entry for now, for previews and passing glimpses. Calls the completion once.
    virtual void getSnapshot(const Context& context, const std::function<void(EntryPtr)>& completion) const = 0;
    // The entries from now on and when to ask again. Calls the completion once.
    virtual void getTimeline(const Context& context, const std::function<void(Timeline)>& completion) const = 0;

    // Draws one of this widget's entries for the family, background included, filling bounds.
    virtual void draw(QPainter& painter, const Entry& entry, Family family, const QRectF& bounds) const = 0;
};

// The plug-in's root object: the widgets it offers, in order.
class WidgetBundle {
public:
    virtual ~WidgetBundle() = default;
    virtual QList<const Widget*> widgets() const = 0;
};

} // namespace quillet::WidgetKit

#define QuilletWidgetBundle_iid "studio.velmora.quillet.WidgetBundle/1"
Q_DECLARE_INTERFACE(quillet::WidgetKit::WidgetBundle, QuilletWidgetBundle_iid)
