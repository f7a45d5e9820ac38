/*
 * Checks how the list of themes to choose from is put together, and which words stand for each
 * kind of saying. The list starts with the four suggestions, followed by the known themes and then
 * those already on; a name that differs from an earlier one only in case is left out.
 */
#include "ui/kind_names.h"
#include "ui/themes.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(ThemesTest, SuggestsFourThemesInOrder)
{
    EXPECT_EQ(Themes::suggested(), (QStringList{"Focus", "Motivation", "Wit", "Calm"}));
}

TEST(ThemesTest, ChoicesPutSuggestionsFirstAndKeepTheFirstSpellingOfEachTheme)
{
    // In the second case "calm" repeats the suggestion "Calm" and "hope" repeats the known "Hope",
    // so only "Hope" and "Joy" are added, each as first spelled.
    struct Case {
        const char* what;
        QStringList known;
        QStringList on;
        QStringList choices;
    } cases[] = {
        {"nothing else", {}, {}, {"Focus", "Motivation", "Wit", "Calm"}},
        {"repeats in another case are dropped",
         {"calm", "Hope"},
         {"hope", "Joy"},
         {"Focus", "Motivation", "Wit", "Calm", "Hope", "Joy"}},
        {"the draft's theme comes after the known ones",
         {"Zeal"},
         {"Awe", "ZEAL"},
         {"Focus", "Motivation", "Wit", "Calm", "Zeal", "Awe"}},
        {"nothing is trimmed, sorted or dropped for being empty",
         {" Focus", ""},
         {"", "b", "a"},
         {"Focus", "Motivation", "Wit", "Calm", " Focus", "", "b", "a"}},
        {"case folding beyond ASCII",
         {"ÉTÉ"},
         {"été", "Straße"},
         {"Focus", "Motivation", "Wit", "Calm", "ÉTÉ", "Straße"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Themes::choices(c.known, c.on), c.choices) << c.what;
}

TEST(KindNamesTest, SearchWordsHoldTheFixedWordsAndTheDisplayName)
{
    // The display name is appended even where it repeats the fixed word, and a verse can also be
    // found as "poem".
    struct Case {
        Saying::Kind kind;
        QString name;
        QString searchWord;
    } cases[] = {
        {Saying::Kind::proverb, "Proverb", "proverb Proverb"},
        {Saying::Kind::quote, "Quote", "quote Quote"},
        {Saying::Kind::verse, "Verse", "verse poem Verse"},
        {Saying::Kind::noteToSelf, "Note to self", "note to self Note to self"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindDisplayName(c.kind), c.name);
        EXPECT_EQ(searchWord(c.kind), c.searchWord);
    }
}
