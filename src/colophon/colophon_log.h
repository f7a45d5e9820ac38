#pragma once

#include <QLoggingCategory>

namespace quillet {

// The about module writes under the application's category.
Q_DECLARE_LOGGING_CATEGORY(lcColophon)

} // namespace quillet
