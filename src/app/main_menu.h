#pragma once

class QMenuBar;
class QWidget;

namespace quillet {

class AppDelegate;

// The menu bar of the application's windows.
namespace MainMenu {

QMenuBar* make(AppDelegate& target, QWidget* window);

// The same items' keyboard shortcuts for a window that shows no menu bar (the about window).
void addShortcuts(AppDelegate& target, QWidget* window);

} // namespace MainMenu

} // namespace quillet
