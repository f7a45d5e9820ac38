#pragma once

#include "core/saying.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <vector>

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

// The search text folded for comparing without regard to letter case, in the user's language.
QString folded(const QString& text);

// The folded search texts of a whole list, side by side in one buffer, kept between listings
// while a search is on: a keystroke looks through them without making them again, and a saying
// keeps its text until one of the fields it comes from changes.
class SearchTexts {
public:
    SearchTexts();
    // Makes the texts those of `sayings`: nothing to do for the list they were made for, and
    // only the changed or new sayings folded again after a change.
    void follow(const QList<Saying>& sayings);
    // The folded search text of the saying at `index` in the list last followed.
    QStringView at(qsizetype index) const
    {
        return QStringView(folded_).sliced(starts_[size_t(index)], starts_[size_t(index) + 1] - starts_[size_t(index)]);
    }
    // Forgets the texts and gives their memory back.
    void clear();
    // The memory the texts take, in bytes.
    qsizetype bytes() const;

private:
    std::array<QString, 4> kindWords_;
    QList<Saying> made_; // the list the texts are of: it shares the caller's until that changes
    QString folded_;
    std::vector<qsizetype> starts_; // where each saying's text starts, and where the last ends
};

// The sayings that pass the filter and the search (case-insensitive, anywhere in the search
// text), most loved first: rating high to low, then the later added first, store order between
// equals. `texts` keeps the search texts for the next listing while there is a search, and lets
// them go when there is none; without it they are made afresh.
QList<Saying> visible(const QList<Saying>& sayings, Filter filter, const QString& search, SearchTexts* texts = nullptr);

// The placeholder's title and message when nothing is listed.
QString emptyTitle(bool hasSayings, Filter filter);
QString emptyMessage(bool hasSayings, Filter filter, const QString& search);

} // namespace quillet::VisibleSayings
