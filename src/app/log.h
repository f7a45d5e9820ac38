#pragma once

#include <QLoggingCategory>

namespace quillet {

// The application's log: failures at error level, the one notable event at info level.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace quillet
