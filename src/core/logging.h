#pragma once

#include <QLoggingCategory>

namespace quillet {

// The core's own failure lines.
Q_DECLARE_LOGGING_CATEGORY(lcCore)

} // namespace quillet
