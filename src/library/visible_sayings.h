#pragma once

#include "core/saying.h"

#include <QList>
#include <QString>

// Which of the user's own sayings the library lists, in which order, and what it says when it
// lists none.
namespace quillet::VisibleSayings {

// The "Show" switch of the library.
enum class Filter { all, favourites, resting };

// The search with spaces and tabs trimmed from both ends; line breaks stay.
QString query(const QString& search);

// What the search looks through: text, credit, work, note, the kind's search words (empty without
// a kind) and each theme, joined with one blank.
QString searchText(const Saying& saying);

// The sayings that pass the filter and the search (case-insensitive, anywhere in the search
// text), most loved first: rating high to low, then the later added first, store order between
// equals.
QList<Saying> visible(const QList<Saying>& sayings, Filter filter, const QString& search);

// The placeholder's title and message when nothing is listed.
QString emptyTitle(bool hasSayings, Filter filter);
QString emptyMessage(bool hasSayings, Filter filter, const QString& search);

} // namespace quillet::VisibleSayings
