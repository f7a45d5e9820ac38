#include "logging.h"

namespace quillet {

Q_LOGGING_CATEGORY(lcCore, "studio.velmora.quillet.core")

} // namespace quillet
