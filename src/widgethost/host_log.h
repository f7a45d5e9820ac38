#pragma once

#include <QLoggingCategory>

namespace quillet {

// The widget host's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcHost)

} // namespace quillet
