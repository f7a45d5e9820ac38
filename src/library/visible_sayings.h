#pragma once

#include "core/saying.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>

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

// Folded search texts kept between listings, each made again only when a field it comes from
// changed, so that a keystroke in the search field looks through the sayings without building
// their texts again.
class SearchTexts {
public:
    SearchTexts();
    const QString& of(const Saying& saying);
    // Makes room for the sayings, forgetting those gone once there are many more texts than sayings.
    void prepare(qsizetype sayingCount);

private:
    struct Entry {
        QString text, credit, work, note;
        std::optional<Saying::Kind> kind;
        QStringList themes;
        QString folded;
    };
    std::array<QString, 4> kindWords_;
    QHash<QUuid, Entry> entries_;
};

// The sayings that pass the filter and the search (case-insensitive, anywhere in the search
// text), most loved first: rating high to low, then the later added first, store order between
// equals. `texts` keeps the search texts for the next listing; without it they are made afresh.
QList<Saying> visible(const QList<Saying>& sayings, Filter filter, const QString& search, SearchTexts* texts = nullptr);

// The placeholder's title and message when nothing is listed.
QString emptyTitle(bool hasSayings, Filter filter);
QString emptyMessage(bool hasSayings, Filter filter, const QString& search);

} // namespace quillet::VisibleSayings
