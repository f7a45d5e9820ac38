#pragma once

#include <QColor>
#include <QString>

class QKeyEvent;
class QPushButton;
class QWidget;

namespace quillet::Buttons {

// A push button of the large control size whose title is shown as it stands (an ampersand is no
// mnemonic). It never becomes the default button by taking the focus.
QPushButton* large(const QString& title);

// The room a filled button leaves around its fill, on every side, for its focus ring.
inline constexpr int filledRingRoom = 3;

// Filled with the accent colour, like the default button of a sheet. The button grows by the room
// for its focus ring; its fill keeps the size it had.
void makeProminent(QPushButton* button);

// The fill of a button that destroys something.
QColor destructiveColor();

// Filled with red, for a choice that destroys something: it is never the default button, though
// Return presses it while it has the focus.
void makeDestructive(QPushButton* button);

// Return or Enter that the focused control left alone: when that control is a button within
// `holder` (a push button, not a box, switch or chip checked on and off), the button is clicked and
// true returned; otherwise false, and the holder goes on to its default action.
bool pressFocused(QWidget* holder, QKeyEvent* event);

} // namespace quillet::Buttons
