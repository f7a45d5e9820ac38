#pragma once

#include <QLoggingCategory>

namespace quillet {

// The cloud sync's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcSync)

} // namespace quillet
