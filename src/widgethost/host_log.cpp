/*
 * Defines the named category by which the host's messages can be filtered.
 */
#include "host_log.h"

namespace quillet {

Q_LOGGING_CATEGORY(lcHost, "studio.velmora.quillet.widgets")

} // namespace quillet
