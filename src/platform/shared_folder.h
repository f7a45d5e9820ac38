#pragma once

#include <QString>

#include <optional>

namespace quillet {

// The folder the application and the widget host share: the application writes the widget
// snapshot there, the widget host reads it. Compiled into both programs.
namespace SharedFolder {

// The application group both programs name.
inline constexpr QLatin1StringView groupName{"group.studio.velmora.quillet"};

// $XDG_DATA_HOME/group.studio.velmora.quillet, or nothing when there is no data location.
std::optional<QString> url();

// Creates the folder, readable by this user only; false when it cannot be made.
bool create(const QString& folder);

} // namespace SharedFolder

} // namespace quillet
