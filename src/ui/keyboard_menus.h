#pragma once

class QMenu;

// Menus for the keyboard: a menu that a key opened starts on its first item, so a screen reader
// says where the keys are and Return chooses at once; one the pointer opened starts on nothing.
namespace quillet::KeyboardMenus {

// Whether the last press the program had was of a key rather than of a pointer's button.
bool lastPressWasKey();

// From now on, whenever `menu` opens after a key press, its first item is the active one.
void startOnFirstItemFromKeys(QMenu* menu);

} // namespace quillet::KeyboardMenus
