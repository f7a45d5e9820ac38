#pragma once

#include <QColor>
#include <QString>

class QPushButton;

namespace quillet::Buttons {

// A push button of the large control size whose title is shown as it stands (an ampersand is no
// mnemonic). It never becomes the default button by taking the focus.
QPushButton* large(const QString& title);

// Filled with the accent colour, like the default button of a sheet.
void makeProminent(QPushButton* button);

// The fill of a button that destroys something.
QColor destructiveColor();

// Filled with red, for a choice that destroys something: it never becomes the default button.
void makeDestructive(QPushButton* button);

} // namespace quillet::Buttons
