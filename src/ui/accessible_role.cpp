/*
 * Keeps a widget's role in a dynamic property and answers Qt's accessibility queries from it.
 * setAccessibleRole installs a factory once and sets the property; when Qt first asks about the
 * widget, the factory reads it and builds a list interface or a plain one with that role. Qt keeps
 * the interface it was given, so the property has to be there before that first query.
 */
#include "ui/accessible_role.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include <mutex>

namespace quillet {

namespace {

constexpr const char* roleProperty = "quilletAccessibleRole";

// An unset property reads as 0, which is NoRole, so ordinary widgets are not taken for separators.
bool isSeparator(const QObject* object)
{
    return object->property(roleProperty).toInt() == QAccessible::Separator;
}

// A list: its items are the widgets in it, less the separators drawn between them.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

    // Counted afresh at each call, so an index holds only until the children change.
    int childCount() const override { return int(items().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> all = items();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The widget check makes the cast valid; a widget that is not an item gives -1 too.
        return child && child->object() && child->object()->isWidgetType()
                   ? int(items().indexOf(static_cast<QWidget*>(child->object())))
                   : -1;
    }

private:
    // Direct children only, without windows such as dialogs parented here. An entry, a separator
    // and an entry give two items, the second entry at index 1.
    QList<QWidget*> items() const
    {
        QList<QWidget*> items;
        for (QObject* child : widget()->children()) {
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow() && !isSeparator(child))
                items.append(static_cast<QWidget*>(child));
        }
        return items;
    }
};

// A widget of the role it is given, even when given another after assistive technology first
// asked about it (a text that becomes a message to announce).
class RoleAccessible : public QAccessibleWidget {
public:
    explicit RoleAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override { return QAccessible::Role(widget()->property(roleProperty).toInt()); }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    // Null lets Qt go on to its other factories for widgets without a role.
    if (!role.isValid())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Decided once, when the interface is made: a later change to or from List does not swap the
    // class.
    if (role.toInt() == QAccessible::List)
        return new ListAccessible(widget);
    return new RoleAccessible(widget);
}

} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(roleFactory); });
    widget->setProperty(roleProperty, int(role));
}

} // namespace quillet
