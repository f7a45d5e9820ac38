#pragma once

#include <QAccessible>

class QWidget;

namespace quillet {

// Gives a widget that Qt knows only as a plain widget (a drawn text, a column of entries) the role
// assistive technology announces it by, such as a label, a list or an item of a list. Its name
// and description stay its accessible name and description; a list's items are the widgets in it,
// less the separators among them. Call it before the widget is shown.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace quillet
