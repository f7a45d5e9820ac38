/*
 * Defines the logging category for the application's messages.
 */
#include "log.h"

namespace quillet {

Q_LOGGING_CATEGORY(lcApp, "studio.velmora.quillet.app")

} // namespace quillet
