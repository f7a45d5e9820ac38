/*
 * Checks how a list of sayings becomes what the library shows: filtered by rest and stars, sorted,
 * searched, or replaced by a few words when nothing is left. The tests build small lists with
 * saying() and compare the texts from textsOf(), so order counts as much as membership. The last
 * test passes one SearchTexts through a chain of calls, and its steps build on one another: the
 * kept texts must reflect the edits made just before each search.
 */
#include "library/visible_sayings.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::VisibleSayings;

namespace {

// Each call draws a new random id, so two sayings built here differ even with equal text. With the
// default rating and date they tie in the sort, and their place in the list decides the order.
Saying saying(const QString& text, int rating = 0, bool resting = false, double addedAt = 0)
{
    Saying s;
    s.id = QUuid::createUuid();
    s.text = text;
    s.rating = rating;
    s.isResting = resting;
    s.addedAt = Date(addedAt);
    return s;
}

QStringList textsOf(const QList<Saying>& sayings)
{
    QStringList result;
    for (const Saying& s : sayings)
        result.append(s.text);
    return result;
}

} // namespace

TEST(VisibleSayingsTest, FiltersByRestAndStars)
{
    // The list already stands in rating order, 5 5 4 3 0 with equal dates, so a filter's result is
    // simply what remains of it.
    const QList<Saying> all = {saying("awake five", 5), saying("resting five", 5, true), saying("awake four", 4),
                               saying("awake three", 3), saying("resting unrated", 0, true)};
    EXPECT_EQ(textsOf(visible(all, Filter::all, "")),
              QStringList({"awake five", "resting five", "awake four", "awake three", "resting unrated"}));
    // Four stars are enough and three are not. Resting overrules the stars: "resting five" is
    // missing here in spite of its rating.
    EXPECT_EQ(textsOf(visible(all, Filter::favourites, "")), QStringList({"awake five", "awake four"}));
    EXPECT_EQ(textsOf(visible(all, Filter::resting, "")), QStringList({"resting five", "resting unrated"}));
}

TEST(VisibleSayingsTest, SortsByRatingThenNewestKeepingStoreOrderBetweenEquals)
{
    // Rating outweighs date: the saying dated 900 is the newest but comes last, having no stars.
    // Of the two threes, 200 goes before 100. The two ties share rating 2 and date 300, so the
    // sort has to be stable to keep them in list order.
    const QList<Saying> all = {saying("unrated newest", 0, false, 900), saying("three older", 3, false, 100),
                               saying("three newer", 3, false, 200),    saying("one", 1, false, 50),
                               saying("tie first", 2, false, 300),      saying("tie second", 2, false, 300)};
    EXPECT_EQ(textsOf(visible(all, Filter::all, "")),
              QStringList({"three newer", "three older", "tie first", "tie second", "one", "unrated newest"}));
}

TEST(VisibleSayingsTest, SearchesTheWholeSearchTextWithoutRegardToCase)
{
    Saying franklin = saying("Well done is better than well said.");
    franklin.credit = "Benjamin Franklin";
    franklin.work = "Poor Richard's Almanack";
    franklin.kind = Saying::Kind::quote;
    Saying note = saying("Call mother on Sundays.");
    note.kind = Saying::Kind::noteToSelf;
    note.note = "She likes it.";
    Saying calm = saying("Still waters run deep.");
    calm.themes = {"Patience", "Calm"};
    Saying twoLines = saying("First line\nsecond line");
    const QList<Saying> all = {franklin, note, calm, twoLines};

    struct Case {
        QString search;
        QStringList found;
    };
    // A query can span neighbouring fields because they are joined by a space. "poem" finds
    // nothing, as no saying here is a verse. If the break in "\nline" were trimmed away like
    // blanks, "line" would remain and match twoLines.
    const Case cases[] = {
        {"FRANKLIN", {franklin.text}},
        {"franklin poor", {franklin.text}}, // across the credit and the work
        {"note", {note.text}},              // the kind's search words
        {"to self", {note.text}},
        {"likes", {note.text}},    // the note
        {"patience", {calm.text}}, // a theme
        {"patience calm", {calm.text}},
        {"poem", {}},
        {"  \t ", {franklin.text, note.text, calm.text, twoLines.text}}, // blanks are no search
        {" line\nsecond ", {twoLines.text}},
        {"line\n", {twoLines.text}},
        {"\nline", {}}, // a line break stays in the query
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        EXPECT_EQ(textsOf(visible(all, Filter::all, c.search)), c.found);
    }
    // Letters beyond ASCII, one of them outside the Basic Multilingual Plane, fold as well.
    const QList<Saying> wider = {saying(QStringLiteral("abcdefg\U00010400 \u00C9COLE \u03A3\u039F\u03A6\u038A\u0391 "
                                                       "AND THEN PLAIN WORDS")),
                                 saying("Plain")};
    // U+10428 is the small form of U+10400 and each takes two UTF-16 units, so folding one unit at
    // a time would miss the match.
    const Case widerCases[] = {
        {QStringLiteral("g\U00010428 \u00E9cole"), {wider[0].text}},
        {QStringLiteral("\u03C3\u03BF\u03C6\u03AF\u03B1"), {wider[0].text}},
        {"then plain words", {wider[0].text}},
        {"plain", {wider[0].text, "Plain"}},
    };
    for (const Case& c : widerCases) {
        SCOPED_TRACE(c.search.toStdString());
        EXPECT_EQ(textsOf(visible(wider, Filter::all, c.search)), c.found);
    }
    // An empty field still leaves its separating space, hence the doubled space before "quote
    // Quote" and the five spaces before "Patience". A change in the order or joining of the fields
    // changes which queries can match across them.
    EXPECT_EQ(searchText(franklin),
              "Well done is better than well said. Benjamin Franklin Poor Richard's Almanack  quote Quote");
    EXPECT_EQ(searchText(calm), "Still waters run deep.     Patience Calm");
}

TEST(VisibleSayingsTest, ThePlaceholderSaysWhyNothingIsListed)
{
    struct Case {
        bool hasSayings;
        Filter filter;
        QString search;
        QString title;
        QString message;
    };
    const QString first = "Add the first one and it will be here tomorrow morning.";
    // Without any sayings, filter and search make no difference to the words. Otherwise the filter
    // picks the title, and a search that isn't blank turns the message into advice; "look under
    // All" is left out when All is already chosen.
    const Case cases[] = {
        {false, Filter::all, "", "No sayings yet", first},
        {false, Filter::favourites, "x", "No sayings yet", first},
        {false, Filter::resting, "", "No sayings yet", first},
        {true, Filter::all, "zebra", "Nothing matches", "Try fewer words."},
        {true, Filter::favourites, "zebra", "No favourites yet", "Try fewer words, or look under All."},
        {true, Filter::favourites, " ", "No favourites yet",
         "Give a saying four or five stars and you'll find it here."},
        {true, Filter::resting, "", "Nothing is resting", "A saying you rest stays here until you wake it."},
        {true, Filter::resting, "zebra", "Nothing is resting", "Try fewer words, or look under All."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " / " + c.search.toStdString());
        EXPECT_EQ(emptyTitle(c.hasSayings, c.filter), c.title);
        EXPECT_EQ(emptyMessage(c.hasSayings, c.filter, c.search), c.message);
    }
}

TEST(VisibleSayingsTest, KeptSearchTextsFollowEveryChangeOfTheirFields)
{
    SearchTexts texts;
    QList<Saying> all = {saying("Old words"), saying("Other")};
    EXPECT_EQ(textsOf(visible(all, Filter::all, "old", &texts)), QStringList{"Old words"});

    // The id stays the same while the text changes, so a text kept by id alone would still match
    // "old" here.
    all[0].text = "New words";
    EXPECT_EQ(textsOf(visible(all, Filter::all, "old", &texts)), QStringList());
    all[1].themes.append("Oldies");
    all[0].kind = Saying::Kind::verse;
    EXPECT_EQ(textsOf(visible(all, Filter::all, "old", &texts)), QStringList{"Other"});
    EXPECT_EQ(textsOf(visible(all, Filter::all, "POEM", &texts)), QStringList{"New words"});
    all[1].credit = "Ann";
    all[1].credit.append(" Smith"); // changed in place
    EXPECT_EQ(textsOf(visible(all, Filter::all, "ann smith", &texts)), QStringList{"Other"});

    // Sayings come and go around the kept ones, and two copies can share an id.
    all.prepend(saying("Ann's first"));
    // The copy keeps the id, theme and credit of "Other" and differs only in its text. Both must
    // be found by "ann" through the credit, each with its own text in the result.
    Saying copy = all[2];
    copy.text = "Smith's copy";
    all.append(copy);
    EXPECT_EQ(textsOf(visible(all, Filter::all, "ann", &texts)), QStringList({"Ann's first", "Other", "Smith's copy"}));
    // This drops "New words" and moves the later sayings up one place, so texts kept by position
    // would now belong to the wrong sayings.
    all.removeAt(1);
    EXPECT_EQ(textsOf(visible(all, Filter::all, "smith", &texts)), QStringList({"Other", "Smith's copy"}));
    EXPECT_EQ(textsOf(visible(all, Filter::all, "new", &texts)), QStringList());

    // Without a search the texts are let go.
    EXPECT_GT(texts.bytes(), 0);
    EXPECT_EQ(visible(all, Filter::all, " ", &texts).size(), 3);
    EXPECT_EQ(texts.bytes(), 0);
    // Letting the texts go isn't final: the next search with the same object builds them again.
    EXPECT_EQ(textsOf(visible(all, Filter::all, "FIRST", &texts)), QStringList{"Ann's first"});
}
