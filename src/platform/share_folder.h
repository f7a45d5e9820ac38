#pragma once

#include <QString>

#include <optional>

namespace quillet {

// $XDG_CACHE_HOME/quillet: where files made to share or copy are written, never the shared /tmp.
QString privateShareFolderPath();

// The folder `name` inside the private share folder (the share folder itself for an empty name),
// created when missing, owned by the user and readable by nobody else (mode 0700). None, with the
// reason, when it cannot be made so (for example when a file or a link stands in its place).
std::optional<QString> makePrivateShareFolder(const QString& name = QString(), QString* error = nullptr);

} // namespace quillet
