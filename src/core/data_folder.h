#pragma once

#include <QString>

namespace quillet {

// The folder that holds the user's data files: "Quillet" in $XDG_DATA_HOME (by default
// ~/.local/share), or in the temporary folder when the system names no data location.
QString defaultDataFolder();

// Makes the data folder the user's alone (0700): created so with its missing parents, narrowed
// when it exists. On failure returns false and describes why.
bool makeDataFolder(const QString& folder, QString* error = nullptr);

// Whether a profile's name can name its folders, files and bus names: 1 to 64 letters, digits,
// '-' or '_'.
bool isValidProfileName(const QString& profile);

} // namespace quillet
