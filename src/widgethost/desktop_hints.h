#pragma once

class QWindow;

namespace quillet::DesktopHints {

// Asks the window manager to keep the window out of the task bar and the pager and on every
// workspace, as a desktop widget is. Call before the window is first shown. Only X11 window
// managers read these hints; elsewhere nothing happens.
void keepOnDesktop(QWindow& window);

} // namespace quillet::DesktopHints
