#pragma once

#include "core/saying.h"

#include <QString>

namespace quillet {

// The kind as the user reads it: "Proverb", "Quote", "Verse", "Note to self", translated.
QString kindDisplayName(Saying::Kind kind);

// The words under which a search finds the kind: fixed English words, then the display name in
// the user's language ("verse poem Verse"), so both the English and the translated name match.
QString searchWord(Saying::Kind kind);

} // namespace quillet
