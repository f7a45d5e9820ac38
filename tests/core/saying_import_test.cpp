/*
 * Checks how pasted or loaded text becomes drafts, and how drafts are weighed against the sayings
 * already there. SayingImport::drafts() takes any text and finds out whether it is a JSON list, an
 * e-reader's clippings, CSV or plain lines, while quilletFile() answers for the JSON form alone
 * and gives no value for anything else. SayingImport::plan() then splits drafts into new ones and
 * those already there, by a key made from the text. The helpers build expected drafts and known
 * sayings with just the fields a test needs.
 */
#include "core/saying_import.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// Link, themes, note and rating keep their defaults, so comparing with such a draft also checks
// that the reader did not fill them.
SayingDraft draft(const QString& text, const QString& credit = {}, const QString& work = {},
                  std::optional<Saying::Kind> kind = std::nullopt)
{
    SayingDraft d;
    d.text = text;
    d.credit = credit;
    d.work = work;
    d.kind = kind;
    return d;
}

QStringList texts(const QList<SayingDraft>& drafts)
{
    QStringList result;
    for (const SayingDraft& d : drafts)
        result.append(d.text);
    return result;
}

// Sets the text alone, since plan() compares sayings by nothing else.
Saying existing(const QString& text)
{
    Saying s;
    s.text = text;
    return s;
}

const QString bom(QChar(0xFEFF));

// Three entries as an e-reader writes them: a byte-order mark before every entry, a highlight,
// a note and a bookmark.
QString clippings()
{
    // An entry is a title line, a line of details beginning with "-", a blank line, the body and a
    // divider. The mark stands before each entry and not just at the start of the file, so it has
    // to be dropped per entry or it would end up in the title.
    return bom +
           "Meditations (Marcus Aurelius)\n"
           "- Your Highlight on page 12 | Location 180-181 | Added on Monday, 1 May 2023 07:30:00\n"
           "\n"
           "The best revenge is not to be like that.\n"
           "==========\n" +
           bom +
           "Meditations (Marcus Aurelius)\n"
           "- Your Note on page 12 | Location 181 | Added on Monday, 1 May 2023 07:31:00\n"
           "\n"
           "remember this\n"
           "==========\n" +
           bom +
           "Walden (Thoreau, Henry David)\n"
           "- Your Bookmark on page 3 | Location 40 | Added on Monday, 1 May 2023 07:32:00\n"
           "\n"
           "\n"
           "==========\n" +
           bom +
           "Walden (Thoreau, Henry David)\n"
           "- Your Highlight on page 90 | Location 1200-1202 | Added on Monday, 1 May 2023 07:33:00\n"
           "\n"
           "I went to the woods\n"
           "because I wished to live deliberately.\n"
           "==========\n";
}

} // namespace

TEST(SayingImportTest, BlankTextGivesNothing)
{
    EXPECT_TRUE(SayingImport::drafts("").isEmpty());
    // The Unicode paragraph separator counts as blank too, and so does a byte-order mark followed
    // by a line break.
    EXPECT_TRUE(SayingImport::drafts(" \n\t\r\n\u2029 ").isEmpty());
    EXPECT_TRUE(SayingImport::drafts(bom + "\n").isEmpty());
}

TEST(SayingImportTest, JsonList)
{
    // The first element carries keys that a draft does not show, such as the id and timesShown,
    // and they must do no harm. The second has its credit under "source" and a kind in the wrong
    // case, which is read as no kind instead of refusing the list.
    const QString list = R"([
        {"id":"0F6B3A4C-3F1B-4C38-9E53-8AF1D0D0A3C1","text":"Know thyself.","credit":"Delphi","kind":"proverb",
         "work":"Temple","link":"https://example.org","themes":["wisdom"],"note":"carved","rating":9,
         "isResting":true,"addedAt":"2024-05-01T07:30:00Z","timesShown":3,"collectionID":"greek"},
        {"text":"Second","source":"Old credit","kind":"Quote"}
    ])";
    SayingDraft first = draft("Know thyself.", "Delphi", "Temple", Saying::Kind::proverb);
    first.link = "https://example.org";
    first.themes = {"wisdom"};
    first.note = "carved";
    // The file says 9: a rating above the range is cut to 5.
    first.rating = 5;
    const QList<SayingDraft> expected{first, draft("Second", "Old credit")};
    EXPECT_EQ(SayingImport::drafts(list), expected);
    EXPECT_EQ(SayingImport::quilletFile(list), expected);
    // The wrapped form, with other keys beside the list.
    const QString wrapped = "{\"version\":2,\"sayings\":" + list + "}";
    EXPECT_EQ(SayingImport::drafts(wrapped), expected);
    EXPECT_EQ(SayingImport::quilletFile("\n  " + wrapped + "\n"), expected);
}

TEST(SayingImportTest, EmptyJsonListStopsThere)
{
    // An empty list is a valid answer. If it counted as "not JSON", the plain reader would take
    // "[]" itself for a saying. For quilletFile() it is a value holding an empty list, unlike the
    // missing value in the next test.
    EXPECT_EQ(SayingImport::drafts("[]"), QList<SayingDraft>());
    EXPECT_EQ(SayingImport::drafts(R"({"sayings":[]})"), QList<SayingDraft>());
    EXPECT_EQ(SayingImport::quilletFile("[]"), QList<SayingDraft>());
}

TEST(SayingImportTest, WhatIsNoJsonListGoesToTheOtherReaders)
{
    const QString cases[] = {
        R"([{"text":"a"},)",                                    // broken
        R"({"name":"x"})",                                      // object without "sayings"
        R"([{"credit":"a"}])",                                  // element without "text"
        R"([{"text":"a","addedAt":700000000}])",                // date as a number
        R"([{"text":"a","addedAt":"2024-05-01T07:30:00.5Z"}])", // fractional seconds
        R"(["a","b"])",                                         // elements that are no objects
        R"({"sayings":{"text":"a"}})",
    };
    for (const QString& text : cases) {
        EXPECT_FALSE(SayingImport::quilletFile(text)) << text.toStdString();
        // What fails as JSON is not lost: the plain reader takes the whole line, brackets
        // included, as one saying.
        EXPECT_EQ(texts(SayingImport::drafts(text)), QStringList{text}) << text.toStdString();
    }
    // An opening bracket alone does not make JSON. Without blank lines between them, the lines
    // become one saying each.
    EXPECT_EQ(texts(SayingImport::drafts("[1] First saying\n[2] Second saying")),
              (QStringList{"[1] First saying", "[2] Second saying"}));
}

TEST(SayingImportTest, ByteOrderMarkAtTheStartIsIgnored)
{
    EXPECT_EQ(texts(SayingImport::drafts(bom + R"([{"text":"a"}])")), QStringList{"a"});
    EXPECT_EQ(SayingImport::quilletFile(bom + R"([{"text":"a"}])"), QList<SayingDraft>{draft("a")});
    // If the mark stayed, the first column would not be called "text". The column "author" fills
    // the credit.
    EXPECT_EQ(SayingImport::drafts(bom + "text,author\nBe kind,Ann\n"), QList<SayingDraft>{draft("Be kind", "Ann")});
    EXPECT_EQ(SayingImport::drafts(bom + "Be kind"), QList<SayingDraft>{draft("Be kind")});
}

TEST(SayingImportTest, Clippings)
{
    // The note and the bookmark are left out. The name "Thoreau, Henry David" is turned round, and
    // the line break inside the second body is kept.
    const QList<SayingDraft> expected{
        draft("The best revenge is not to be like that.", "Marcus Aurelius", "Meditations", Saying::Kind::quote),
        draft("I went to the woods\nbecause I wished to live deliberately.", "Henry David Thoreau", "Walden",
              Saying::Kind::quote),
    };
    EXPECT_EQ(SayingImport::drafts(clippings()), expected);
    // Saved on another system: the same drafts.
    QString crlf = clippings();
    // The same expected list, with "\n" inside the second text, must come out, so line ends are
    // unified before the body is taken.
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(SayingImport::drafts(crlf), expected);
    QString cr = clippings();
    cr.replace("\n", "\r");
    EXPECT_EQ(SayingImport::drafts(cr), expected);
}

TEST(SayingImportTest, ClippingsWithoutHighlightsGiveAnEmptyList)
{
    const QString notes = "Book (Ann)\n- Your Note on page 1\n\nmine\n==========\n"
                          "Book (Ann)\n- your note on page 2\n\nmine too\n==========\n"
                          "Book (Ann)\n- Your Bookmark on page 3\n\n\n==========\n";
    // The text is recognised as clippings, so the empty result is final. Falling through to the
    // plain reader would import titles and notes as sayings.
    EXPECT_EQ(SayingImport::drafts(notes), QList<SayingDraft>());
}

TEST(SayingImportTest, ClippingsEntriesThatAreNotHighlightsAreSkipped)
{
    const QString text = "Too short\n- meta\n==========\n"                        // no body line at all
                         "Title\nmeta without dash\n\nText\n==========\n"         // meta must begin with "-"
                         "\n\n  Book  \n- Highlight\n\n  Kept  \n\n\n=========="; // leading blank lines are fine
    // The third entry shows the trimming: blank lines and spaces around title and body go, and the
    // last divider needs no line break after it. A title without brackets gives a work and no
    // credit.
    EXPECT_EQ(SayingImport::drafts(text), QList<SayingDraft>{draft("Kept", "", "Book", Saying::Kind::quote)});
}

TEST(SayingImportTest, ClippingsAreKnownByADividerAtTheStartOfALine)
{
    const SayingDraft kept = draft("Text", "Ann", "Book", Saying::Kind::quote);
    struct Case {
        QString text;
        bool clippings;
    };
    // A divider is a line that begins with ten equals signs. Eleven still begin with ten, nine are
    // too few, and ten at the end of a line of text do not count. A divider at the very start just
    // closes an empty entry.
    const Case cases[] = {
        {"==========\nBook (Ann)\n- Your Highlight\n\nText\n==========", true},
        {"Book (Ann)\n- Your Highlight\n\nText\n===========\n", true},
        {"Book (Ann)\n- Your Highlight =====|=\n\nText\n==========", true},
        {"Book (Ann)\n- Your Highlight\n\nText ==========", false},
        {"Book (Ann)\n- Your Highlight\n\nText\n=========", false},
    };
    for (const Case& c : cases) {
        const QList<SayingDraft> drafts = SayingImport::drafts(c.text);
        // Looks for the one draft a clippings reader would give, because a text that is not taken
        // for clippings may still yield other drafts.
        EXPECT_EQ(drafts.contains(kept), c.clippings) << c.text.toStdString();
    }
    // Only the words "Your Note" in any letter case make a note.
    const QString nearNote = QStringLiteral("Book (Ann)\n- Added on a Monday | YOUR NOTE | page 1 of the book\n\nA\n==========\n"
                                            "Book (Ann)\n- Your\u00A0Note\n\nB\n==========\n"
                                            "Book (Ann)\n- Your") +
                             QChar(0) + QStringLiteral("Note\n\nC\n==========\n");
    // "YOUR NOTE" in the middle of the details makes the first entry a note. In the others a
    // no-break space or a null character stands between the words, so they do not match and are
    // imported.
    const QList<SayingDraft> notes = SayingImport::drafts(nearNote);
    EXPECT_EQ(notes.size(), 2);
    // value() returns a default draft if the list is too short, so a wrong size above fails the
    // test without reading past the end.
    EXPECT_EQ(notes.value(0).text, "B");
    EXPECT_EQ(notes.value(1).text, "C");
}

TEST(SayingImportTest, ClippingsTitleLine)
{
    struct Case {
        const char* line;
        const char* work;
        const char* author;
    };
    // The author is the last bracketed group, and only if it ends the line: "(Vol. 1)" stays in
    // the title and "Notes (draft) 2" has no author. Exactly two names around commas are swapped,
    // and an empty part is ignored, so "Smith,, Jane" gives "Jane Smith". Three parts, or none,
    // are left as they stand.
    const Case cases[] = {
        {"Meditations (Marcus Aurelius)", "Meditations", "Marcus Aurelius"},
        {"Walden (Thoreau, Henry David)", "Walden", "Henry David Thoreau"},
        {"Book (Smith, Jane)", "Book", "Jane Smith"},
        {"Book (Jane Smith)", "Book", "Jane Smith"},
        {"Letters (A, B, C)", "Letters", "A, B, C"},
        {"(Anonymous)", "", "Anonymous"},
        {"Plain title", "Plain title", ""},
        {"Notes (draft) 2", "Notes (draft) 2", ""},
        {"Essays (Vol. 1) (Montaigne, Michel de)", "Essays (Vol. 1)", "Michel de Montaigne"},
        {"Odd ( spaced )", "Odd", " spaced "},
        {"Empty ()", "Empty", ""},
        {"Book (Smith,, Jane)", "Book", "Jane Smith"},
        {"Book (, )", "Book", ", "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SayingImport::kindleBook(c.line), (SayingImport::Book{c.work, c.author})) << c.line;
}

TEST(SayingImportTest, Plan)
{
    const auto planned =
        SayingImport::plan({draft("Carpe diem."), draft("carpe  DIEM"), draft("  ")}, {existing("“Carpe diem”")});
    EXPECT_EQ(planned.newDrafts, QList<SayingDraft>());
    // Two and not three: the blank draft is dropped without being counted. The other two share the
    // key of the known saying, although quotes, spaces, case and the final mark differ.
    EXPECT_EQ(planned.alreadyThere, 2);

    // Drafts are compared with each other too. "A" and "a!" have the same key, so the first is
    // kept and the second counts as already there, though nothing was known before.
    const auto batch = SayingImport::plan({draft("A", "first"), draft("a!", "second")}, {});
    EXPECT_EQ(batch.newDrafts, QList<SayingDraft>{draft("A", "first")});
    EXPECT_EQ(batch.alreadyThere, 1);

    // Order is kept and drafts are passed on unchanged; only the key decides.
    const auto mixed = SayingImport::plan({draft(" Be kind ", "x"), draft("Old"), draft("New", "y"), draft("")},
                                          {existing("old."), existing("Other")});
    EXPECT_EQ(mixed.newDrafts, (QList<SayingDraft>{draft(" Be kind ", "x"), draft("New", "y")}));
    EXPECT_EQ(mixed.alreadyThere, 1);
}

TEST(SayingImportTest, PlanOfAnEmptyKey)
{
    // A text of punctuation alone has the empty key: new once, unless already there.
    EXPECT_EQ(SayingImport::plan({draft("..."), draft("?!")}, {}).newDrafts, QList<SayingDraft>{draft("...")});
    // "..." is not blank, so it is not dropped as a draft of spaces is. Its key is empty, the same
    // as that of a known saying without text.
    EXPECT_EQ(SayingImport::plan({draft("...")}, {existing("")}).alreadyThere, 1);
}

// A large plan keeps its keys in many blocks, and a text longer than a block apart: every key
// must still be found after later ones were added.
TEST(SayingImportTest, PlanOfManyAndLongTexts)
{
    QList<Saying> known;
    QList<SayingDraft> drafts;
    for (int i = 0; i < 4000; ++i) {
        known.append(existing(QStringLiteral("Known saying number %1, as it was typed.").arg(i)));
        // Differs from the known text in case, spaces and the final full stop, so it is found by
        // its key and not by its plain text.
        drafts.append(draft(QStringLiteral("  KNOWN saying number %1,  as it was typed  ").arg(i)));
        drafts.append(draft(QStringLiteral("Fresh saying number %1.").arg(i)));
    }
    const QString longText = QString(20000, u'w') + QStringLiteral(" end");
    known.append(existing(longText));
    // Has the key of the long known text, in capitals. It was added last, after the 4000 short
    // ones.
    drafts.append(draft(longText.toUpper()));
    // Repeats the key of the very first fresh draft, so a key stored early must still be found at
    // the end of the run.
    drafts.append(draft(QStringLiteral("Fresh saying number 0!")));
    const SayingImport::Plan result = SayingImport::plan(drafts, known);
    ASSERT_EQ(result.newDrafts.size(), 4000);
    EXPECT_EQ(result.newDrafts.first().text, "Fresh saying number 0.");
    EXPECT_EQ(result.newDrafts.last().text, "Fresh saying number 3999.");
    // 4000 known texts, the long one and the repeated "number 0" make 4002. With the 4000 new
    // drafts that accounts for the 8002 passed in.
    EXPECT_EQ(result.alreadyThere, 4002);
}
