#pragma once

#include <QStringList>

namespace quillet::Themes {

// "Focus", "Motivation", "Wit", "Calm" in the user's language, looked up once, at first use.
const QStringList& suggested();

// The suggestions, then the known themes, then the draft's own themes, each theme once: a later
// entry that differs from an earlier one only in case is dropped, the first spelling stays.
// Nothing is sorted, trimmed or dropped for being empty.
QStringList choices(const QStringList& known, const QStringList& on);

} // namespace quillet::Themes
