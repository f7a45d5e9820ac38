/*
 * Defines, once for the program, the logging category its header declares.
 */
#include "colophon_log.h"

namespace quillet {

Q_LOGGING_CATEGORY(lcColophon, "studio.velmora.quillet.app")

} // namespace quillet
