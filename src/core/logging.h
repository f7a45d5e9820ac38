#pragma once

#include <QLoggingCategory>

namespace quillet {

// The core's own failure lines.
Q_DECLARE_LOGGING_CATEGORY(lcCore)

// The application's log (the tray application and its windows): failures at error level, the one
// notable event at info level.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace quillet
