#include "visible_sayings.h"

#include "ui/kind_names.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace quillet::VisibleSayings {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(LibraryView)
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool passesFilter(const Saying& saying, Filter filter)
{
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::favourites:
        return saying.rating >= 4 && !saying.isResting;
    case Filter::resting:
        return saying.isResting;
    }
    return true;
}

// The kinds' search words, looked up once per listing rather than once per saying.
using KindWords = std::array<QString, 4>;

KindWords kindWords()
{
    KindWords words;
    for (Saying::Kind kind : allKinds())
        words[size_t(kind)] = searchWord(kind);
    return words;
}

QString joined(const Saying& saying, const KindWords& kinds)
{
    const QChar blank = QLatin1Char(' ');
    QString text;
    text.reserve(saying.text.size() + saying.credit.size() + saying.work.size() + saying.note.size() + 40);
    text += saying.text;
    text += blank;
    text += saying.credit;
    text += blank;
    text += saying.work;
    text += blank;
    text += saying.note;
    text += blank;
    if (saying.kind)
        text += kinds[size_t(*saying.kind)];
    for (const QString& theme : saying.themes) {
        text += blank;
        text += theme;
    }
    return text;
}

bool matches(const Saying& saying, const QString& query, bool queryHasBlank, const KindWords& kinds)
{
    // Fields are joined by a blank, so a query without one matches within a single field; that
    // spares building the joined text for every saying as the user types a word.
    if (queryHasBlank)
        return joined(saying, kinds).contains(query, Qt::CaseInsensitive);
    const auto in = [&query](const QString& field) { return field.contains(query, Qt::CaseInsensitive); };
    if (in(saying.text) || in(saying.credit) || in(saying.work) || in(saying.note))
        return true;
    if (saying.kind && in(kinds[size_t(*saying.kind)]))
        return true;
    return std::any_of(saying.themes.cbegin(), saying.themes.cend(), in);
}

} // namespace

QString query(const QString& search)
{
    qsizetype start = 0;
    qsizetype end = search.size();
    while (start < end && isBlank(search[start]))
        ++start;
    while (end > start && isBlank(search[end - 1]))
        --end;
    return search.mid(start, end - start);
}

QString searchText(const Saying& saying)
{
    return joined(saying, kindWords());
}

QList<Saying> visible(const QList<Saying>& sayings, Filter filter, const QString& search)
{
    const QString wanted = query(search);
    const bool hasBlank = wanted.contains(QLatin1Char(' '));
    const KindWords kinds = wanted.isEmpty() ? KindWords() : kindWords();
    QList<Saying> result;
    result.reserve(sayings.size());
    for (const Saying& saying : sayings) {
        if (passesFilter(saying, filter) && (wanted.isEmpty() || matches(saying, wanted, hasBlank, kinds)))
            result.append(saying);
    }
    std::stable_sort(result.begin(), result.end(), [](const Saying& a, const Saying& b) {
        if (a.rating != b.rating)
            return a.rating > b.rating;
        return a.addedAt > b.addedAt;
    });
    return result;
}

QString emptyTitle(bool hasSayings, Filter filter)
{
    if (!hasSayings)
        return Text::tr("No sayings yet");
    switch (filter) {
    case Filter::all:
        return Text::tr("Nothing matches");
    case Filter::favourites:
        return Text::tr("No favourites yet");
    case Filter::resting:
        return Text::tr("Nothing is resting");
    }
    return {};
}

QString emptyMessage(bool hasSayings, Filter filter, const QString& search)
{
    if (!hasSayings)
        return Text::tr("Add the first one and it will be here tomorrow morning.");
    if (filter == Filter::all)
        return Text::tr("Try fewer words.");
    if (!query(search).isEmpty())
        return Text::tr("Try fewer words, or look under All.");
    if (filter == Filter::favourites)
        return Text::tr("Give a saying four or five stars and you'll find it here.");
    return Text::tr("A saying you rest stays here until you wake it.");
}

} // namespace quillet::VisibleSayings
