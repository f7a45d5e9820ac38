#pragma once

#include <QString>

class QWidget;

namespace quillet {

// Sets the help a widget's tooltip shows, which assistive technology reads as its description,
// and tells assistive technology when it changed: a screen reader otherwise keeps the old one.
void setHelp(QWidget* widget, const QString& help);

// Makes `message`, a text a sheet shows beside its controls (an error, what a check found), an
// alert for assistive technology: a screen reader reads it out as it shows, wherever the focus is.
void makeAlert(QWidget* message);
// Shows the alert `message` with the text it was just given, anew when it was shown already, so
// that a screen reader reads out the new text as it read the old.
void showAlert(QWidget* message);

} // namespace quillet
