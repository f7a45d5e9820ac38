/*
 * The tests drive two operations on sayings: merging two copies of one saying, and folding
 * separate sayings whose words match once case, spacing and punctuation are set aside. A merge
 * settles content by date and showing counts on their own, and has to give the same answer
 * whichever copy comes first. A fold keeps one saying's id, gathers details from the others and
 * lists their ids as dropped. The two meet where a fold's result is merged with the unfolded copy,
 * as happens between computers that have not both seen the duplicate, and there the fold has to
 * win. Sayings are built in memory with small whole numbers as dates, so order in time can be read
 * straight from the code.
 */
#include "core/saying_merge.h"

#include "support/printers.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

using namespace quillet;

namespace {

// Without an id the saying gets a random one, so two calls give two different sayings even for
// equal text and date. Pass the same id to stand for two copies of one saying. The modification
// date is left as a new Saying has it; tests that need one set it themselves.
Saying own(const QString& text, double addedAt, const char* id = nullptr)
{
    Saying saying;
    saying.id = id ? QUuid::fromString(QLatin1String(id)) : QUuid::createUuid();
    saying.text = text;
    saying.addedAt = Date(addedAt);
    return saying;
}

} // namespace

TEST(SayingMergeTest, EqualCopiesMergeToThemselves)
{
    const Saying a = own("x", 10);
    EXPECT_EQ(SayingMerge::merged(a, a), a);
}

TEST(SayingMergeTest, CopiesChangedInTheSameSecondMergeAlikeOnBothSides)
{
    // Two devices edit one saying within a second: each merges the other's copy into its own,
    // and both must end with the same saying, one of the two edits.
    Saying base = own("words", 10);
    // Every edited copy starts from this date, so no date can decide between them and the merge
    // has to choose by content. With differing dates the cases would pass without testing the tie.
    base.modifiedAt = Date(50);
    base.timesShown = 2;
    // Each call edits a fresh copy of the base, so both sides of a case share id and dates and
    // differ just in what their edit touches.
    const auto edited = [&base](const std::function<void(Saying&)>& edit) {
        Saying copy = base;
        edit(copy);
        return copy;
    };
    struct Case {
        const char* name;
        Saying a;
        Saying b;
    };
    const QList<Case> cases{
        {"text", edited([](Saying& s) { s.text = "one"; }), edited([](Saying& s) { s.text = "two"; })},
        {"rating", edited([](Saying& s) { s.rating = 5; }), edited([](Saying& s) { s.rating = 1; })},
        {"note and credit", edited([](Saying& s) { s.note = "mine"; }), edited([](Saying& s) { s.credit = "theirs"; })},
        {"resting", edited([](Saying& s) { s.isResting = true; }), base},
        {"themes", edited([](Saying& s) { s.themes = {"a"}; }), edited([](Saying& s) { s.themes = {"b"}; })},
        {"kind", edited([](Saying& s) { s.kind = Saying::Kind::verse; }), edited([](Saying& s) { s.kind = std::nullopt; })},
        {"text and showing",
         edited([](Saying& s) {
             // The two showings differ as well: one side has 9 showings, the other a last showing
             // at 70. The merge takes both, so its result equals neither side as a whole.
             s.text = "shown here";
             s.timesShown = 9;
         }),
         edited([](Saying& s) {
             s.text = "shown there";
             s.lastShownAt = Date(70);
         })},
        {"unmodified, same addedAt", own("first", 10, "{5b0c6c1e-8a51-4f5b-9a0e-0d6f3b1f2a01}"),
         own("second", 10, "{5b0c6c1e-8a51-4f5b-9a0e-0d6f3b1f2a01}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the case itself: if both sides were equal, the checks below would pass for any
        // merge that returns an argument.
        ASSERT_NE(c.a, c.b);
        const Saying ab = SayingMerge::merged(c.a, c.b);
        const Saying ba = SayingMerge::merged(c.b, c.a);
        EXPECT_EQ(ab, ba);
        // Compared as drafts because the showing statistics are merged apart from the content. In
        // the "text and showing" case the whole sayings would differ from both inputs, yet the
        // content still has to be one edit entire, not a mix of the two.
        EXPECT_TRUE(SayingDraft(ab) == SayingDraft(c.a) || SayingDraft(ab) == SayingDraft(c.b));
        // Merging again changes nothing: the two devices have settled.
        EXPECT_EQ(SayingMerge::merged(ab, c.a), ab);
        // The settled saying stands on the left in the check before and on the right here, since
        // either device may be the one that merges again.
        EXPECT_EQ(SayingMerge::merged(c.b, ab), ab);
    }
}

// Each field follows its own rule: the id comes from the first argument, the content from the copy
// changed last, and the adding date is the smaller of the two, here 5 out of 10 and 5.
TEST(SayingMergeTest, NewerRemoteKeepsLocalIdAndEarlierAddedAt)
{
    const Saying local = own("local", 10);
    // This copy gets a random id of its own, so the check on the id below can tell which argument
    // it came from.
    Saying remote = own("remote", 5);
    remote.modifiedAt = Date(20);
    remote.rating = 4;
    const Saying result = SayingMerge::merged(local, remote);
    EXPECT_EQ(result.id, local.id);
    EXPECT_EQ(result.text, "remote");
    EXPECT_EQ(result.rating, 4);
    EXPECT_EQ(result.addedAt, Date(5));
    EXPECT_EQ(result.modifiedAt, Date(20));
}

TEST(SayingMergeTest, ShowingStatsTakeTheLargerAndLater)
{
    Saying local = own("x", 10);
    local.timesShown = 3;
    // Copied after the count is set, so both sides share id, text and dates and the showing fields
    // alone tell them apart.
    Saying remote = local;
    remote.timesShown = 5;
    remote.lastShownAt = Date(99);
    const Saying result = SayingMerge::merged(local, remote);
    EXPECT_EQ(result.timesShown, 5);
    EXPECT_EQ(result.lastShownAt, Date(99));

    // Now the larger count (5) is on one side and the later showing (150 against 99) on the other.
    // The two are taken independently, not as a pair from one winning copy.
    local.lastShownAt = Date(150);
    EXPECT_EQ(SayingMerge::merged(local, remote).lastShownAt, Date(150));
}

TEST(SayingMergeTest, FoldsTextsWithTheSameKeyIntoTheEarliest)
{
    // The two texts differ in case, in a doubled space, and in the quotation marks and full stop
    // around the words, yet give one key. The text kept is the earliest copy's own, unchanged.
    const Saying later = own("Carpe  DIEM", 20);
    const Saying earlier = own("“carpe diem.”", 10);
    // The later copy stands first in the list, so keeping the first one found would fail. The
    // unrelated saying matches nothing and must not appear as a fold of one.
    const auto folds = SayingMerge::duplicates({later, own("other", 1), earlier});
    ASSERT_EQ(folds.size(), 1);
    EXPECT_EQ(folds[0].kept.id, earlier.id);
    EXPECT_EQ(folds[0].kept.text, earlier.text);
    EXPECT_EQ(folds[0].dropped, QList<QUuid>{later.id});
    // Neither copy has a modification date set, so the date each was added counts in its place:
    // the larger of 10 and 20 is 20.
    EXPECT_EQ(folds[0].kept.modifiedAt, Date(20));
}

TEST(SayingMergeTest, EqualAddedAtKeepsTheSmallerIdText)
{
    // With equal dates something else has to decide, or two computers could each drop the copy the
    // other keeps. The text of the id does it: "{aaaa" sorts before "{bbbb", though b comes first
    // in the list.
    const Saying b = own("same", 10, "{bbbbbbbb-0000-4000-8000-000000000000}");
    const Saying a = own("same", 10, "{aaaaaaaa-0000-4000-8000-000000000000}");
    const auto folds = SayingMerge::duplicates({b, a});
    ASSERT_EQ(folds.size(), 1);
    EXPECT_EQ(folds[0].kept.id, a.id);
}

TEST(SayingMergeTest, CollectionSayingsAndEmptyKeysNeverFold)
{
    // Three pairings are ruled out: an own saying with one from a collection, two from the same
    // collection, and texts made of punctuation alone. The last have an empty key, and if that
    // counted as a match "..." and "!!" would fold together.
    Saying fromCollection = own("same", 1);
    fromCollection.collectionID = "c";
    Saying otherCollection = own("same", 2);
    otherCollection.collectionID = "c";
    EXPECT_TRUE(SayingMerge::duplicates({own("same", 3), fromCollection}).isEmpty());
    EXPECT_TRUE(SayingMerge::duplicates({fromCollection, otherCollection}).isEmpty());
    EXPECT_TRUE(SayingMerge::duplicates({own("...", 1), own("!!", 2)}).isEmpty());
    // An ordinary pair with different keys, to show that no fold comes from merely being in one
    // list.
    EXPECT_TRUE(SayingMerge::duplicates({own("a", 1), own("b", 2)}).isEmpty());
}

TEST(SayingMergeTest, FoldingTakesBestValuesInSortedOrder)
{
    // The dates 1, 2 and 3 set the fold order first, second, third. Each copy is given just some
    // of the fields, so each expected value below can be traced to one source.
    Saying first = own("Same words", 1);
    Saying second = own("same words", 2);
    Saying third = own("SAME WORDS!", 3);
    second.rating = 2;
    third.rating = 4;
    third.credit = "Name";
    second.note = " ";
    third.note = "later note";
    second.lastShownAt = Date(50);
    first.timesShown = 9;
    // The modification dates in play are then 1 and 2, from the adding dates, and 40. The fold
    // ends with the largest, 40.
    third.modifiedAt = Date(40);
    // Themes join in order without repeats; credit, work, link and kind come from the first copy
    // that has one.
    first.themes = {"Calm"};
    // Themes compare without regard to case and keep the spelling met first: "calm" adds nothing
    // to "Calm", and "HOPE" nothing to "Hope", which leaves Calm, Hope, Joy.
    second.themes = {"calm", "Hope"};
    third.themes = {"Joy", "HOPE"};
    second.work = "Letters";
    third.link = "example.org/words";
    second.kind = Saying::Kind::verse;
    // The second copy already has a kind and comes earlier, so this one has to give way to verse.
    third.kind = Saying::Kind::quote;

    // Given out of order on purpose: the result has to follow the adding dates, which also set the
    // order of the dropped ids.
    const auto folds = SayingMerge::duplicates({third, first, second});
    ASSERT_EQ(folds.size(), 1);
    const Saying& kept = folds[0].kept;
    EXPECT_EQ(kept.id, first.id);
    EXPECT_EQ(kept.credit, "Name");
    EXPECT_EQ(kept.note, "later note"); // a note of white space alone gives way
    EXPECT_EQ(kept.rating, 4);
    EXPECT_EQ(kept.timesShown, 9);
    EXPECT_EQ(kept.lastShownAt, Date(50));
    EXPECT_EQ(kept.modifiedAt, Date(40));
    EXPECT_EQ(kept.addedAt, Date(1));
    EXPECT_EQ(kept.themes, QStringList({"Calm", "Hope", "Joy"}));
    EXPECT_EQ(kept.work, "Letters");
    EXPECT_EQ(kept.link, "example.org/words");
    EXPECT_EQ(kept.kind, Saying::Kind::verse);
    EXPECT_EQ(folds[0].dropped, QList<QUuid>({second.id, third.id}));
}

TEST(SayingMergeTest, GroupsComeInOrderOfFirstKey)
{
    // The key "b" is first met at date 1 and "a" at 2, so the fold for "b" leads although "a"
    // would come first by alphabet.
    const auto folds = SayingMerge::duplicates({own("b", 1), own("a", 2), own("a", 3), own("b", 4)});
    ASSERT_EQ(folds.size(), 2);
    EXPECT_EQ(folds[0].kept.text, "b");
    EXPECT_EQ(folds[1].kept.text, "a");
}

TEST(SayingMergeTest, AFoldWinsOverTheCopyItKeptOnAComputerWithoutTheDuplicate)
{
    // The kept copy was changed after its duplicate: what the fold takes from the duplicate must
    // not lose, by date or by a tie, to the kept copy as another computer still has it.
    Saying kept = own("Same words", 1);
    // The duplicate is dated 2 by its adding, so the larger of the two dates is 50, the same as
    // the kept copy's. A merge by date alone would then find a tie, and the details taken over
    // could be lost.
    kept.modifiedAt = Date(50);
    // Each entry fills one field that the kept copy lacks, so a field forgotten by the fold or by
    // the merge fails under its own index.
    const std::function<void(Saying&)> carried[] = {
        [](Saying& s) { s.themes = {"Hope"}; },
        [](Saying& s) { s.rating = 5; },
        [](Saying& s) { s.work = "Letters"; },
        [](Saying& s) { s.link = "example.org/words"; },
        [](Saying& s) { s.kind = Saying::Kind::verse; },
        [](Saying& s) { s.credit = "Name"; },
        [](Saying& s) { s.note = "A note"; },
    };
    for (qsizetype i = 0; i < std::ssize(carried); ++i) {
        SCOPED_TRACE(i);
        const auto& carry = carried[i];
        Saying duplicate = own("same words", 2);
        carry(duplicate);
        const auto folds = SayingMerge::duplicates({kept, duplicate});
        ASSERT_EQ(folds.size(), 1);
        const Saying& folded = folds[0].kept;
        // Checked with the arguments both ways round, because the computer without the duplicate
        // may hold either copy as its local one.
        EXPECT_EQ(SayingMerge::merged(kept, folded), folded);
        EXPECT_EQ(SayingMerge::merged(folded, kept), folded);
    }
}

TEST(SayingMergeTest, FoldingKeepsEveryNoteCreditWorkAndLink)
{
    // The same words added on several computers, each copy with details of its own, in the order
    // they fold (by when they were added). Each fold lists the copies it takes, the kept one
    // first, and the note it ends with; a copy in no fold stays as it is.
    const auto copy = [](double addedAt, const std::function<void(Saying&)>& details) {
        // The copy added at 1 is written differently from the rest, so the copies share a key
        // without sharing a text, and the kept text can be told from the others.
        Saying saying = own(addedAt == 1 ? "Same words." : "same  WORDS", addedAt);
        details(saying);
        return saying;
    };
    // The inner lambda holds the pointer, not the characters. That works because the arguments are
    // string literals, which last for the whole run; a temporary buffer would not do.
    const auto note = [](const char* text) { return [text](Saying& s) { s.note = text; }; };
    // The numbers are positions in the case's own list, counted from 0, while the adding dates
    // count from 1: position 0 is the copy added at 1.
    struct Fold {
        QList<int> copies;
        QString note;
    };
    struct Case {
        const char* name;
        QList<Saying> copies;
        QList<Fold> folds;
    };
    // Notes are joined with a blank line between them, and one counts as held by another just when
    // it matches whole paragraphs. "Two." is held by "One.\n\nTwo.", but "See p. 4" is not held by
    // "See p. 42", although its characters are found there. Credit, work and link cannot be
    // joined, so two different non-empty values keep copies apart, while an empty one fits any.
    const QList<Case> cases{
        {"differing notes join", {copy(1, note("Heard at a talk.")), copy(2, note("From my grandmother."))},
         {{{0, 1}, "Heard at a talk.\n\nFrom my grandmother."}}},
        {"three notes join in the fold's order",
         {copy(1, note("One.")), copy(2, note("Two.")), copy(3, note("Three."))},
         {{{0, 1, 2}, "One.\n\nTwo.\n\nThree."}}},
        {"equal notes are not repeated", {copy(1, note("Same.")), copy(2, note("Same."))}, {{{0, 1}, "Same."}}},
        {"a note the kept one holds is not repeated", {copy(1, note("One.\n\nTwo.")), copy(2, note("Two."))},
         {{{0, 1}, "One.\n\nTwo."}}},
        {"a note that holds the kept one takes its place", {copy(1, note("One.")), copy(2, note("One.\n\nTwo."))},
         {{{0, 1}, "One.\n\nTwo."}}},
        {"words inside another note are no repeat", {copy(1, note("See p. 42.")), copy(2, note("See p. 4."))},
         {{{0, 1}, "See p. 42.\n\nSee p. 4."}}},
        {"a note that begins the kept one is no repeat", {copy(1, note("See p. 42")), copy(2, note("See p. 4"))},
         {{{0, 1}, "See p. 42\n\nSee p. 4"}}},
        {"a note that begins another is not taken in by it", {copy(1, note("See p. 4")), copy(2, note("See p. 42"))},
         {{{0, 1}, "See p. 4\n\nSee p. 42"}}},
        {"a note on one copy only", {copy(1, note("")), copy(2, note("Mine."))}, {{{0, 1}, "Mine."}}},
        {"the same credit folds", {copy(1, [](Saying& s) { s.credit = "Seneca"; }), copy(2, [](Saying& s) {
             s.credit = "Seneca";
             s.note = "Letters.";
         })},
         {{{0, 1}, "Letters."}}},
        {"a credit on one copy only folds", {copy(1, note("Mine.")), copy(2, [](Saying& s) { s.credit = "Seneca"; })},
         {{{0, 1}, "Mine."}}},
        {"differing credits stay apart",
         {copy(1, [](Saying& s) { s.credit = "Seneca"; }), copy(2, [](Saying& s) { s.credit = "Epictetus"; })},
         {}},
        {"differing works stay apart",
         {copy(1, [](Saying& s) { s.work = "Letters"; }), copy(2, [](Saying& s) { s.work = "Essays"; })},
         {}},
        {"differing links stay apart",
         {copy(1, [](Saying& s) { s.link = "example.org/a"; }), copy(2, [](Saying& s) { s.link = "example.org/b"; })},
         {}},
        {"copies left apart fold among themselves",
         {copy(1, [](Saying& s) { s.credit = "Seneca"; }), copy(2, [](Saying& s) { s.credit = "Epictetus"; }),
          copy(3, note("Seen twice.")), copy(4, [](Saying& s) {
              // Position 2 has no credit and would fit either group; it goes to the earliest,
              // position 0. This copy then finds its match in position 1, so one key gives two
              // folds.
              s.credit = "Epictetus";
              s.note = "Discourses.";
          })},
         {{{0, 2}, "Seen twice."}, {{1, 3}, "Discourses."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<SayingMerge::Fold> folds = SayingMerge::duplicates(c.copies);
        EXPECT_EQ(folds.size(), c.folds.size());
        // A failed count ends this case but lets the later ones run. Going on would index one list
        // by the length of the other.
        if (folds.size() != c.folds.size())
            continue;
        for (qsizetype f = 0; f < folds.size(); ++f) {
            const Saying& first = c.copies[c.folds[f].copies.front()];
            const Saying& kept = folds[f].kept;
            EXPECT_EQ(kept.id, first.id);
            EXPECT_EQ(kept.note, c.folds[f].note);
            QList<QUuid> dropped;
            for (const int i : c.folds[f].copies.mid(1)) {
                const Saying& other = c.copies[i];
                dropped.append(other.id);
                // Nothing of the copy's credit, work or link goes.
                for (const QString Saying::*field : {&Saying::credit, &Saying::work, &Saying::link}) {
                    // An empty field is passed over because the kept copy may have a value there
                    // from elsewhere. A non-empty one has to match exactly, since a differing
                    // value would have kept the copies apart.
                    if (!(other.*field).isEmpty()) {
                        EXPECT_EQ(kept.*field, other.*field);
                    }
                }
                // Folding the result again with a copy it took changes nothing.
                const auto again = SayingMerge::duplicates({other, kept});
                EXPECT_EQ(again.size(), 1);
                // The test for an empty list keeps the index valid when the size check above has
                // already failed.
                EXPECT_TRUE(again.isEmpty() || again[0].kept == kept);
            }
            EXPECT_EQ(folds[f].dropped, dropped);
            // The fold wins over the kept copy on a computer that has only that.
            EXPECT_EQ(SayingMerge::merged(first, kept), kept);
        }
        // Every computer folds the same copies alike, whichever it held first.
        QList<int> order(c.copies.size());
        // The order starts sorted, which next_permutation needs in order to reach every
        // arrangement before it returns false. The sorted one itself was checked above, so four
        // copies give 23 more.
        std::iota(order.begin(), order.end(), 0);
        while (std::next_permutation(order.begin(), order.end())) {
            QList<Saying> shuffled;
            for (const int i : order)
                shuffled.append(c.copies[i]);
            // Compares whole folds, so the order of the folds and of the dropped ids must not
            // depend on the input either.
            EXPECT_EQ(SayingMerge::duplicates(shuffled), folds);
        }
    }
}

// A rest on either copy carries over to the fold. It gives way under two conditions together: the
// other copy is awake with a later change, and its note shows that it had already taken in the
// rested copy.
TEST(SayingMergeTest, ARestGivenEitherCopyStaysUnlessTheWordsWereWokenWithItInView)
{
    enum class Change { none, rested, woken, rated };
    struct Copy {
        Change change;
        // Not read when the change is none; the copy then keeps the dates of its adding.
        double changedAt;
        // A saying kept by an earlier fold holds the other copy's note.
        bool holdsOthersNote = false;
        // Read for the later copy alone, where 0 stands for the usual adding date of 2.
        double addedAt = 0;
    };
    struct Case {
        const char* name;
        Copy earlier;
        Copy later;
        bool rests;
        // The two copies carry the same note.
        bool alike = false;
    };
    // Against a rest given at 20, a waking at 40 lifts it if the woken copy holds the other's
    // note, but not without that note, and not if the waking was at 10. When both copies were
    // written with the same note, holding it proves nothing, so the rest stays even against a
    // change at 40.
    const Case cases[] = {
        {"the later-added copy rested", {Change::none, 1}, {Change::rested, 20}, true},
        {"the earlier-added copy rested", {Change::rested, 20}, {Change::none, 2}, true},
        {"both rested", {Change::rested, 20}, {Change::rested, 30}, true},
        {"the other copy rated later, elsewhere", {Change::rated, 40}, {Change::rested, 20}, true},
        {"the other copy woken later, elsewhere", {Change::woken, 40}, {Change::rested, 20}, true},
        {"the words woken after an earlier fold took the rest", {Change::woken, 40, true}, {Change::rested, 20}, false},
        {"the words woken before the rest was given", {Change::woken, 10, true}, {Change::rested, 20}, true},
        {"neither rested", {Change::rated, 40}, {Change::none, 2}, false},
        {"a copy alike added after the rest", {Change::rested, 20}, {Change::none, 30, false, 30}, true, true},
        {"a copy alike rated after the rest, elsewhere", {Change::rated, 40}, {Change::rested, 20}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Saying earlier = own("Zeal without knowledge is fire without light.", 1);
        Saying later = own("zeal without knowledge is fire without light", c.later.addedAt ? c.later.addedAt : 2);
        earlier.note = "From a sermon.";
        later.note = c.alike ? earlier.note : "Heard at work.";
        // As added, a copy is dated by its adding.
        if (c.later.addedAt)
            later.modifiedAt = later.addedAt;
        // The pairs hold pointers, so the changes reach the two sayings themselves and not copies
        // of them.
        for (const auto& [saying, copy] : {std::pair(&earlier, c.earlier), std::pair(&later, c.later)}) {
            if (copy.change != Change::none)
                saying->modifiedAt = Date(copy.changedAt);
            // A waking leaves no mark but a later date and a flag that is off, which is also how a
            // rated copy looks. That is why the date alone cannot lift a rest.
            saying->isResting = copy.change == Change::rested;
            if (copy.change == Change::rated)
                saying->rating = 3;
        }
        // Comes after both notes have their final text and uses the same blank line as a real
        // fold, so the paragraph is recognised as the other copy's note.
        if (c.earlier.holdsOthersNote)
            earlier.note += "\n\n" + later.note;

        for (const QList<Saying>& list : {QList<Saying>{earlier, later}, QList<Saying>{later, earlier}}) {
            const auto folds = SayingMerge::duplicates(list);
            ASSERT_EQ(folds.size(), 1);
            const Saying& kept = folds[0].kept;
            EXPECT_EQ(kept.id, earlier.id);
            EXPECT_EQ(kept.isResting, c.rests);
            // A rest the kept copy did not have is a change of it: it wins over that copy elsewhere.
            EXPECT_EQ(SayingMerge::merged(earlier, kept), kept);
            EXPECT_EQ(SayingMerge::merged(kept, earlier), kept);
        }
    }
}

TEST(SayingMergeTest, ACopyOnItsWayOutIsNeverKeptAndFoldsIntoTheEarliestCopyThatStays)
{
    // Copies 0 to 3 in the order they were added; `going` names those deleted elsewhere. Each
    // case gives the copy kept and the copies folded into it, or no fold.
    const auto copy = [](double addedAt, const char* credit = "") {
        Saying saying = own(addedAt == 1 ? "Same words." : "same  WORDS", addedAt);
        // Copies with no credit fit each other; different ones are used to keep a pair apart. The
        // note is different for each copy, so the joined note shows which copies were taken and in
        // what order.
        saying.credit = credit;
        saying.note = QStringLiteral("note %1").arg(addedAt);
        return saying;
    };
    struct Case {
        const char* name;
        QList<Saying> copies;
        QSet<int> going;
        QList<int> fold; // kept first; empty: no fold
    };
    // Copies that stay are folded first, in the order they were added, and those going come after
    // them. With 0 to 2 and 1 going, the order is 0, 2, 1; with 0 and 2 going, it is 1, 0, 2. A
    // going copy needs one that stays and fits it, or it is left out.
    const QList<Case> cases{
        {"the earliest copy going folds into the next", {copy(1), copy(2)}, {0}, {1, 0}},
        {"a later copy going folds into the earliest", {copy(1), copy(2), copy(3)}, {1}, {0, 2, 1}},
        {"two copies going fold into the one that stays", {copy(1), copy(2), copy(3)}, {0, 2}, {1, 0, 2}},
        {"copies all going fold into none", {copy(1), copy(2)}, {0, 1}, {}},
        {"a copy going that fits no copy that stays is in no fold", {copy(1, "Ann"), copy(2, "Bo")}, {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks ids up in the case's own list, not in the reversed one, because the numbers in the
        // case are positions there.
        const auto going = [&](const QUuid& id) {
            return std::ranges::any_of(c.going, [&](int i) { return c.copies.at(i).id == id; });
        };
        // The list in reverse order: the fold goes by when each copy was added.
        QList<Saying> list = c.copies;
        std::reverse(list.begin(), list.end());
        const QList<SayingMerge::Fold> folds = SayingMerge::duplicates(list, going);
        if (c.fold.isEmpty()) {
            EXPECT_TRUE(folds.isEmpty());
            continue;
        }
        ASSERT_EQ(folds.size(), 1);
        EXPECT_EQ(folds[0].kept.id, c.copies.at(c.fold.first()).id);
        QList<QUuid> dropped;
        // The notes follow the fold order, not the adding dates: for the fold 1, 0, 2 the result
        // is "note 2", "note 1", "note 3", with blank lines between.
        QStringList notes{c.copies.at(c.fold.first()).note};
        for (qsizetype i = 1; i < c.fold.size(); ++i) {
            dropped.append(c.copies.at(c.fold.at(i)).id);
            notes.append(c.copies.at(c.fold.at(i)).note);
        }
        EXPECT_EQ(folds[0].dropped, dropped);
        EXPECT_EQ(folds[0].kept.note, notes.join(QStringLiteral("\n\n")));
    }
    // Nothing going: the earliest is kept, as ever.
    const QList<Saying> two{copy(2), copy(1)};
    // A predicate that turns down every id has to give the same folds as leaving it out. The list
    // is newest first, so its last entry is the one to keep.
    EXPECT_EQ(SayingMerge::duplicates(two, [](const QUuid&) { return false; }), SayingMerge::duplicates(two));
    EXPECT_EQ(SayingMerge::duplicates(two).first().kept.id, two.last().id);
}
