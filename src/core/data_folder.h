#pragma once

#include <QString>

namespace quillet {

// The folder that holds the user's data files: "Quillet" in $XDG_DATA_HOME (by default
// ~/.local/share), or in the temporary folder when the system names no data location.
QString defaultDataFolder();

} // namespace quillet
