#include "ui/accessible_help.h"

#include "ui/accessible_role.h"

#include <QAccessible>
#include <QWidget>

namespace quillet {

void setHelp(QWidget* widget, const QString& help)
{
    if (widget->toolTip() == help)
        return;
    widget->setToolTip(help);
    // Only a widget without a description of its own is described by its tooltip.
    if (widget->accessibleDescription().isEmpty()) {
        QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void makeAlert(QWidget* message)
{
    setAccessibleRole(message, QAccessible::AlertMessage);
}

void showAlert(QWidget* message)
{
    if (message->isVisible())
        message->hide();
    message->show();
}

} // namespace quillet
