/*
 * Defines the category behind lcPlatform, which Qt's logging rules can switch.
 */
#include "platform/log.h"

namespace quillet {

Q_LOGGING_CATEGORY(lcPlatform, "studio.velmora.quillet.platform")

} // namespace quillet
