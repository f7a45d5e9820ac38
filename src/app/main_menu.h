#pragma once

class QMenuBar;
class QWidget;

namespace quillet {

class AppDelegate;

// The menu bar of the application's windows.
namespace MainMenu {

QMenuBar* make(AppDelegate& target, QWidget* window);

} // namespace MainMenu

} // namespace quillet
