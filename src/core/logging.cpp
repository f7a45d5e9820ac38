/*
 * Gives the core and the application log categories the names that logging filter rules match.
 */
#include "logging.h"

namespace quillet {

Q_LOGGING_CATEGORY(lcCore, "studio.velmora.quillet.core")
Q_LOGGING_CATEGORY(lcApp, "studio.velmora.quillet.app")

} // namespace quillet
