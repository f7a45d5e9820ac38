/*
 * Defines lcSync; logging filter rules select it by the string below.
 */
#include "sync_log.h"

namespace quillet {

Q_LOGGING_CATEGORY(lcSync, "studio.velmora.quillet.sync")

} // namespace quillet
