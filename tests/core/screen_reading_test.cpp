/*
 * Checks how a saying is picked out of lines of text that each carry an id, a top position and a
 * height. Blank lines are dropped and the rest sorted into reading order, the tallest lines are
 * proposed as the saying, and the text of the chosen ids is joined into one string. The joining
 * and the search for an @ handle also go by position, not by the order of the list.
 */
#include "core/screen_reading.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillet;
using ScreenReading::Line;

namespace {

QList<qint64> ids(const QList<Line>& lines)
{
    QList<qint64> result;
    for (const Line& line : lines)
        result.append(line.id);
    return result;
}

} // namespace

TEST(ScreenReadingTest, Ordered)
{
    const QList<Line> lines{
        {1, "third", 30, 10}, {2, "   ", 5, 10},         {3, "first", 10, 10},
        {4, "\n", 20, 10},    {5, "also first", 10, 10}, {6, "\t\u3000", 1, 10},
    };
    // Blank lines go (spaces and tabs only: a line break stays); equal tops keep their order.
    EXPECT_EQ(ids(ScreenReading::ordered(lines)), (QList<qint64>{3, 5, 4, 1}));
    EXPECT_TRUE(ScreenReading::ordered({}).isEmpty());
}

TEST(ScreenReadingTest, OrderedWithUnknownPositions)
{
    // NaN compares false with every number, so a bare less-than on the tops would break the
    // ordering rules a sort relies on. Unknown tops go last, in list order: 4, 2, then 1, 3.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    const QList<Line> lines{{1, "a", unknown, 1}, {2, "b", 2, 1}, {3, "c", unknown, 1}, {4, "d", 1, 1}};
    EXPECT_EQ(ids(ScreenReading::ordered(lines)), (QList<qint64>{4, 2, 1, 3}));
}

TEST(ScreenReadingTest, Furniture)
{
    struct Case {
        const char* text;
        bool furniture;
    };
    // A leading @ or # decides after trimming, and a single piece is furniture too. Otherwise
    // letters are weighed against visible characters: "12:45 PM" has 2 letters in 7, "Be kind."
    // has 6 in 7.
    const Case cases[] = {
        {"@someone wrote this long line", true},
        {"#tag and more words here", true},
        {"  @handle", true},
        {"Wisdom", true},
        {"", true},
        {"   ", true},
        {"12:45 PM", true},
        {"Be kind.", false},
        {"   Be    kind.   ", false},
        {"3 likes 12 shares", false}, // 11 letters against 13 visible characters
        {"1,234 / 5,678 !", true},
        {"Ça va très bien", false},
        {"知 者 不 言", false}, // letters of any script
        {"Be\tkind", true},     // split at spaces only: one piece
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenReading::isFurniture(QString::fromUtf8(c.text)), c.furniture) << c.text;
}

TEST(ScreenReadingTest, Likely)
{
    const QList<Line> lines{
        {1, "The best revenge", 10, 30},
        {2, "is not to be like that", 50, 21},
        {3, "said the emperor once", 90, 20},
        {4, "Wisdom", 0, 60},
        {5, "12:45 PM", 0, 80},
    };
    // 0.7 × 30 is exactly 21, which counts; furniture never sets the tallest height.
    EXPECT_EQ(ScreenReading::likely(lines), (QSet<qint64>{1, 2}));
    EXPECT_TRUE(ScreenReading::likely({{1, "Wisdom", 0, 30}, {2, "@me", 0, 30}}).isEmpty());
    // With a tallest height of 0 the bar is 0 as well, and both lines would reach it, so this case
    // needs its own check.
    EXPECT_TRUE(ScreenReading::likely({{1, "Be kind.", 0, 0}, {2, "Be brave.", 0, 0}}).isEmpty());
    EXPECT_TRUE(ScreenReading::likely({}).isEmpty());
}

TEST(ScreenReadingTest, Saying)
{
    struct Case {
        const char* what;
        QList<Line> lines;
        QSet<qint64> chosen;
        QString text;
    };
    // A closing hyphen goes without a space only when it touches a word and the next line starts
    // in lower case. A hyphen standing alone is dropped, but the space stays.
    const Case cases[] = {
        {"hyphenated word joined",
         {{1, "Nothing is imposs-", 0, 1}, {2, "ible if you try", 1, 1}},
         {1, 2},
         "Nothing is impossible if you try"},
        {"upper case is not joined", {{1, "well-", 0, 1}, {2, "Known", 1, 1}}, {1, 2}, "well- Known"},
        {"spaced hyphen", {{1, "end -", 0, 1}, {2, "next", 1, 1}}, {1, 2}, "end next"},
        {"reading order and trimming",
         {{1, " second\t", 5, 1}, {2, "  first ", 1, 1}, {3, "skipped", 3, 1}},
         {1, 2},
         "first second"},
        {"unknown id", {{1, "only", 0, 1}}, {1, 9}, "only"},
        {"nothing chosen", {{1, "only", 0, 1}}, {}, ""},
        {"accented lower case joins", {{1, "cré-", 0, 1}, {2, "ée", 1, 1}}, {1, 2}, "créée"},
        {"a digit is not lower case", {{1, "page-", 0, 1}, {2, "2", 1, 1}}, {1, 2}, "page- 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenReading::saying(c.lines, c.chosen), c.text) << c.what;
}

TEST(ScreenReadingTest, Handle)
{
    struct Case {
        const char* what;
        QList<Line> lines;
        QString handle;
    };
    // A handle needs two characters after an @ that starts its piece, so the mail address gives
    // none. It runs up to the next space.
    const Case cases[] = {
        {"short handle", {{1, "by @ab", 0, 1}}, "ab"},
        {"too short is skipped", {{1, "by @a then @bob", 0, 1}}, "bob"},
        {"punctuation stays", {{1, "thanks @ann, really", 0, 1}}, "ann,"},
        {"reading order", {{1, "@lower", 9, 1}, {2, "@upper", 1, 1}}, "upper"},
        {"none", {{1, "no handle here @", 0, 1}, {2, "mail@example.org", 1, 1}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenReading::handle(c.lines), c.handle) << c.what;
}
