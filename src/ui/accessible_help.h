#pragma once

#include <QString>

class QWidget;

namespace quillet {

// Sets the help a widget's tooltip shows, which assistive technology reads as its description,
// and tells assistive technology when it changed: a screen reader otherwise keeps the old one.
void setHelp(QWidget* widget, const QString& help);

} // namespace quillet
