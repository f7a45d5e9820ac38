#include "core/saying_picker.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace quillet;

namespace {

// Hands out the words it was given, in order, and fails the test when asked for more.
class ScriptedSource final : public RandomSource {
public:
    explicit ScriptedSource(QList<quint64> words) : words_(std::move(words)) {}

    quint64 nextWord() override
    {
        if (used_ >= words_.size()) {
            ADD_FAILURE() << "more random words drawn than scripted";
            return 0;
        }
        return words_[used_++];
    }

    qsizetype used() const { return used_; }

private:
    QList<quint64> words_;
    qsizetype used_ = 0;
};

// A word whose integer draw below `total` is `roll`: the middle of that roll's share of words.
quint64 rollWord(quint64 roll, quint64 total)
{
    return quint64(((static_cast<unsigned __int128>(2 * roll + 1)) << 63) / total);
}

// A word whose double draw is exactly `value` (a multiple of 2^-53 in [0, 1)); high bits set to
// show that only the low 53 bits count.
quint64 doubleWord(double value)
{
    return (quint64(0x7ff) << 53) | quint64(value * 0x1p53);
}

Saying saying(const char* text, int rating = 0, std::optional<Date> lastShownAt = std::nullopt, bool isResting = false)
{
    Saying s;
    s.id = QUuid::createUuid();
    s.text = QString::fromLatin1(text);
    s.rating = rating;
    s.lastShownAt = lastShownAt;
    s.isResting = isResting;
    return s;
}

QString textOf(const std::optional<Saying>& s)
{
    return s ? s->text : QStringLiteral("(none)");
}

} // namespace

TEST(RandomSourceTest, DrawsFollowTheWordsExactly)
{
    ScriptedSource doubles({doubleWord(0.75), 0, ~quint64(0)});
    EXPECT_EQ(doubles.nextUnitDouble(), 0.75);
    EXPECT_EQ(doubles.nextUnitDouble(), 0.0);
    EXPECT_EQ(doubles.nextUnitDouble(), 1.0 - 0x1p-53);

    // Below 6: the high half of word * 6. Word 0 leaves a low half of 0, below 2^64 mod 6 = 4,
    // so it is thrown away and the next word is drawn.
    ScriptedSource rolls({0, ~quint64(0), (quint64(1) << 63) + 1, 3, 0});
    EXPECT_EQ(rolls.nextBelow(6), 5u);
    EXPECT_EQ(rolls.used(), 2);
    EXPECT_EQ(rolls.nextBelow(6), 3u);
    // Word 3 times 6 has a low half of 18, not below 4: roll 0 without a redraw.
    EXPECT_EQ(rolls.nextBelow(6), 0u);
    EXPECT_EQ(rolls.used(), 4);
    // A power of two never redraws.
    EXPECT_EQ(rolls.nextBelow(8), 0u);
    EXPECT_EQ(rolls.used(), 5);

    for (quint64 roll = 0; roll < 7; ++roll) {
        ScriptedSource one({rollWord(roll, 7)});
        EXPECT_EQ(one.nextBelow(7), roll);
    }
}

TEST(SayingPickerTest, RollsWalkTheCandidatesByWeight)
{
    const Saying five = saying("five", 5);
    const Saying one = saying("one", 1);
    for (quint64 roll = 0; roll < 6; ++roll) {
        ScriptedSource source({rollWord(roll, 6)});
        EXPECT_EQ(textOf(SayingPicker::pick({five, one}, std::nullopt, source)), roll < 5 ? "five" : "one") << roll;
        EXPECT_EQ(source.used(), 1);
    }
}

TEST(SayingPickerTest, UnratedAndDamagedRatingsWeighThree)
{
    // Ratings 0 and 9 both weigh 3, so with the 1-star saying the total is 7.
    Saying damaged = saying("damaged");
    damaged.rating = 9;
    Saying negative = saying("negative");
    negative.rating = -4;
    const QList<Saying> sayings{saying("unrated"), damaged, saying("one", 1)};
    const QString expected[] = {"unrated", "unrated", "unrated", "damaged", "damaged", "damaged", "one"};
    for (quint64 roll = 0; roll < 7; ++roll) {
        ScriptedSource source({rollWord(roll, 7)});
        EXPECT_EQ(textOf(SayingPicker::pick(sayings, std::nullopt, source)), expected[roll]) << roll;
    }
    // Nothing but damaged ratings still gives a positive total.
    ScriptedSource source({rollWord(5, 6)});
    EXPECT_EQ(textOf(SayingPicker::pick({negative, damaged}, std::nullopt, source)), "damaged");
}

TEST(SayingPickerTest, RecentlyShownSayingsSitOut)
{
    const Date now(700000000);
    // Two candidates: neither sits out, even when both were shown.
    {
        const QList<Saying> two{saying("a", 1, now), saying("b", 1, now.adding(-60))};
        ScriptedSource source({rollWord(0, 2), rollWord(1, 2)});
        EXPECT_EQ(textOf(SayingPicker::pick(two, std::nullopt, source)), "a");
        EXPECT_EQ(textOf(SayingPicker::pick(two, std::nullopt, source)), "b");
    }
    // Three: the one shown an hour ago sits out; A (yesterday) and C (never) share 3 + 3.
    {
        const QList<Saying> three{saying("A", 0, now.adding(-86400)), saying("B", 0, now.adding(-3600)), saying("C")};
        const char* expected[] = {"A", "A", "A", "C", "C", "C"};
        for (quint64 roll = 0; roll < 6; ++roll) {
            ScriptedSource source({rollWord(roll, 6)});
            EXPECT_EQ(textOf(SayingPicker::pick(three, std::nullopt, source)), expected[roll]) << roll;
        }
    }
    // Seven shown at the same moment: the first three in list order sit out.
    {
        QList<Saying> seven;
        for (const char* text : {"1", "2", "3", "4", "5", "6", "7"})
            seven.append(saying(text, 0, now));
        ScriptedSource source({rollWord(0, 12), rollWord(11, 12)});
        EXPECT_EQ(textOf(SayingPicker::pick(seven, std::nullopt, source)), "4");
        EXPECT_EQ(textOf(SayingPicker::pick(seven, std::nullopt, source)), "7");
    }
    // Five (two sit out), with the excluded saying not counted: of A-F without the excluded
    // E, the latest two shown (B, then D) sit out; never-shown F stays.
    {
        const QList<Saying> six{saying("A", 1, now.adding(-500)),
                                saying("B", 1, now.adding(-100)),
                                saying("C", 1, now.adding(-400)),
                                saying("D", 1, now.adding(-200)),
                                saying("E", 1, now),
                                saying("F", 1)};
        QStringList chosen;
        for (quint64 roll = 0; roll < 3; ++roll) {
            ScriptedSource source({rollWord(roll, 3)});
            chosen.append(textOf(SayingPicker::pick(six, six[4].id, source)));
        }
        EXPECT_EQ(chosen, QStringList({"A", "C", "F"}));
    }
}

TEST(SayingPickerTest, HowManyRecentlyShownSitOutFollowsTheCount)
{
    // n sayings, each shown a minute after the one before it, so the last ones in the list are
    // the most recent. Among three to six, (n - 1) / 2 of them sit out; from seven on, three.
    const Date now(700000000);
    struct Case {
        int count;
        int sitOut;
    };
    const Case cases[] = {{2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 3}, {9, 3}};
    for (const Case& c : cases) {
        QList<Saying> sayings;
        QStringList expected;
        for (int i = 0; i < c.count; ++i) {
            const QByteArray text = QByteArray::number(i + 1);
            sayings.append(saying(text.constData(), 1, now.adding(60.0 * (i - c.count))));
            if (i < c.count - c.sitOut)
                expected.append(QString::fromLatin1(text));
        }
        // Equal weights: roll k of the n - sitOut that stay draws the k-th of them.
        const quint64 total = quint64(c.count - c.sitOut);
        QStringList chosen;
        for (quint64 roll = 0; roll < total; ++roll) {
            ScriptedSource source({rollWord(roll, total)});
            chosen.append(textOf(SayingPicker::pick(sayings, std::nullopt, source)));
        }
        EXPECT_EQ(chosen, expected) << c.count;
    }
}

TEST(SayingPickerTest, TheExcludedAndRestingSayingsAreLeftOut)
{
    const Saying current = saying("current");
    const Saying resting = saying("resting", 5, std::nullopt, true);
    const Saying other = saying("other");
    {
        ScriptedSource source({rollWord(0, 3)});
        EXPECT_EQ(textOf(SayingPicker::pick({current, resting, other}, current.id, source)), "other");
    }
    // Only the excluded one is awake: it comes back without a draw.
    ScriptedSource none({});
    EXPECT_EQ(textOf(SayingPicker::pick({resting, current}, current.id, none)), "current");
    EXPECT_EQ(textOf(SayingPicker::pick({resting}, current.id, none)), "(none)");
    EXPECT_EQ(textOf(SayingPicker::pick(QList<Saying>{}, std::nullopt, none)), "(none)");
}

TEST(SayingPickerTest, TheMixChoosesTheList)
{
    const Saying mine = saying("mine");
    const Saying theirs = saying("theirs");
    struct Case {
        double drawn;
        const char* expected;
    } cases[] = {{0.0, "mine"}, {0.7499999999999999, "mine"}, {0.75, "theirs"}, {0.9, "theirs"}};
    for (const Case& c : cases) {
        ScriptedSource source({doubleWord(c.drawn), rollWord(0, 3)});
        EXPECT_EQ(textOf(SayingPicker::pick({mine}, {theirs}, 0.75, std::nullopt, source)), c.expected) << c.drawn;
        EXPECT_EQ(source.used(), 2);
    }
}

TEST(SayingPickerTest, OneSidedListsNeedNoDouble)
{
    const Saying current = saying("current");
    const Saying resting = saying("resting", 0, std::nullopt, true);
    const Saying theirs = saying("theirs");
    const Saying alsoResting = saying("also resting", 0, std::nullopt, true);

    // All own sayings rest: a collection saying, whatever the share, with only the roll drawn.
    ScriptedSource rollOnly({rollWord(0, 3)});
    EXPECT_EQ(textOf(SayingPicker::pick({resting}, {theirs}, 1.0, std::nullopt, rollOnly)), "theirs");
    EXPECT_EQ(rollOnly.used(), 1);
    // The current saying alone, collections off: it comes back.
    ScriptedSource none({});
    EXPECT_EQ(textOf(SayingPicker::pick({current}, {}, 0.75, current.id, none)), "current");
    // The current saying is a collection saying and every own saying rests: it comes back.
    EXPECT_EQ(textOf(SayingPicker::pick({resting}, {current}, 0.75, current.id, none)), "current");
    // Everything rests, on both sides.
    EXPECT_EQ(textOf(SayingPicker::pick({resting}, {alsoResting}, 0.75, std::nullopt, none)), "(none)");
    EXPECT_EQ(textOf(SayingPicker::pick({}, {}, 0.5, std::nullopt, none)), "(none)");
}

TEST(SayingPickerTest, RepeatedIdsNeverEmptyTheDraw)
{
    // Damaged data with one id three times: sitting out the shown one must not leave nothing.
    Saying a = saying("a", 0, Date(10));
    Saying b = a;
    b.lastShownAt.reset();
    ScriptedSource source({rollWord(4, 9)});
    EXPECT_EQ(textOf(SayingPicker::pick({a, b, b}, std::nullopt, source)), "a");
}

TEST(SayingPickerTest, SystemSourceDrawsWithinBounds)
{
    SystemRandomSource source;
    QSet<quint64> seen;
    for (int i = 0; i < 200; ++i) {
        const quint64 roll = source.nextBelow(3);
        ASSERT_LT(roll, 3u);
        seen.insert(roll);
        const double unit = source.nextUnitDouble();
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
    }
    EXPECT_EQ(seen.size(), 3);
    const Saying only = saying("only");
    EXPECT_EQ(textOf(SayingPicker::pick({only}, {}, 0.5, std::nullopt, source)), "only");
}
