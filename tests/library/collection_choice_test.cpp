/*
 * Tests the steps that turn a store of sayings into a collection to share. candidates() narrows
 * the store to one theme and sorts it, chosen() takes out the ids that were left out, and
 * readiness() judges a name and a number of sayings. The left-out ids are kept apart from the
 * filter, so a change of theme doesn't lose them.
 */
#include "library/collection_choice.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;
using Readiness = CollectionChoice::Readiness;

namespace {

Saying saying(const QString& text, double addedAt, QStringList themes = {}, bool resting = false)
{
    Saying s;
    s.id = QUuid::createUuid();
    s.text = text;
    s.addedAt = Date(addedAt);
    s.themes = std::move(themes);
    s.isResting = resting;
    return s;
}

QStringList texts(const QList<Saying>& sayings)
{
    QStringList list;
    for (const Saying& s : sayings)
        list.append(s.text);
    return list;
}

} // namespace

TEST(CollectionChoiceTest, ListsEverySayingNewestFirstKeepingTheOrderOfEqualMoments)
{
    // By moment the store reads 10, 30, 40, 30, 20. The two at 30 must come out in store order, so
    // the sort has to be stable, and the resting saying is listed like the others.
    const QList<Saying> store = {
        saying("old", 10),     saying("tie one", 30), saying("resting", 40, {}, true),
        saying("tie two", 30), saying("middle", 20),
    };
    EXPECT_EQ(texts(CollectionChoice::candidates(store, std::nullopt)),
              (QStringList{"resting", "tie one", "tie two", "middle", "old"}));
}

TEST(CollectionChoiceTest, AThemeMatchesExactlyAndLeftOutSayingsStayOutWhileHidden)
{
    const QList<Saying> store = {
        saying("garden", 30, {"Garden", "work"}),
        saying("lower case", 20, {"garden"}),
        saying("plain", 10),
    };
    const auto garden = CollectionChoice::candidates(store, QStringLiteral("Garden"));
    EXPECT_EQ(texts(garden), QStringList{"garden"});

    // Taken out, hidden by the filter, back in view: still out.
    const QSet<QUuid> leftOut = {store[0].id};
    // Only "garden" has the theme "work", and it is left out, so nothing remains; the set is
    // matched by id, whatever the filter shows.
    EXPECT_TRUE(
        CollectionChoice::chosen(CollectionChoice::candidates(store, QStringLiteral("work")), leftOut).isEmpty());
    EXPECT_EQ(texts(CollectionChoice::chosen(CollectionChoice::candidates(store, std::nullopt), leftOut)),
              (QStringList{"lower case", "plain"}));
}

TEST(CollectionChoiceTest, ReadyWithANameAndOneTo2000Sayings)
{
    // The name is judged before the count: a blank name with 0 sayings gives noName, not
    // nothingChosen. The limit itself, 2000, is still ready.
    struct Case {
        const char* what;
        QString name;
        qsizetype chosen;
        Readiness readiness;
    } cases[] = {
        {"a name and a saying", "Gran's sayings", 1, Readiness::ready},
        {"spaces around the name", "  Gran  ", 3, Readiness::ready},
        {"no name", "", 3, Readiness::noName},
        {"only spaces and tabs", " \t  ", 3, Readiness::noName},
        {"only no-break spaces", "\u00A0\u00A0\u202F", 3, Readiness::noName},
        {"only a line break", "\n", 3, Readiness::noName},
        {"nothing chosen", "Gran", 0, Readiness::nothingChosen},
        {"a name of no-break spaces and nothing chosen", "\u00A0", 0, Readiness::noName},
        {"as many as a file holds", "Gran", 2000, Readiness::ready},
        {"one more than a file holds", "Gran", 2001, Readiness::tooMany},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectionChoice::readiness(c.name, c.chosen), c.readiness) << c.what;
}
