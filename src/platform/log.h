#pragma once

#include <QLoggingCategory>

namespace quillet {

// The desktop services' own lines: what the bus, the X server or the file system refused.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace quillet
