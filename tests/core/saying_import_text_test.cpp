// CSV and plain-text reading, through the import's entry point.

#include "core/saying_import.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// These tests feed whole texts to SayingImport and compare the drafts that come back, field by
// field or as complete lists. The CSV tests start at csvRows, which splits text into cells, and
// then go through drafts, which maps header names to fields. drafts also picks the reader, so the
// plain-text tests use the same call with texts whose first line is no CSV header. The plain-text
// cases cover bullets, credits, wrapping quotes and grouping into blocks. Expected values come
// from draft(), which fills text, credit and work and leaves the other fields as a new SayingDraft
// has them.
SayingDraft draft(const QString& text, const QString& credit = {}, const QString& work = {})
{
    SayingDraft d;
    d.text = text;
    d.credit = credit;
    d.work = work;
    return d;
}

} // namespace

TEST(CsvRowsTest, Table)
{
    using Rows = QList<QStringList>;
    struct Case {
        const char* what;
        QString text;
        Rows rows;
    };
    // Inside quotes a doubled quote stands for one, and commas and line breaks belong to the cell.
    // A quote opens a quoted cell at the cell's start, not in its middle. A line of nothing but
    // white space gives no row, yet a lone comma gives a row of two empty cells.
    const Case cases[] = {
        {"plain cells", "a,b\nc,d", Rows{{"a", "b"}, {"c", "d"}}},
        {"quoted comma, quote and line break", "\"x, \"\"y\"\"\nz\",w", Rows{{"x, \"y\"\nz", "w"}}},
        {"text after a closing quote", "\"a\"b,c", Rows{{"ab", "c"}}},
        {"quote inside a cell", "it's \"so\",x", Rows{{"it's \"so\"", "x"}}},
        {"trailing comma", "a,", Rows{{"a", ""}}},
        {"trailing line break", "a,b\n", Rows{{"a", "b"}}},
        {"CR LF, CR and LF", "a\r\nb\rc\nd", Rows{{"a"}, {"b"}, {"c"}, {"d"}}},
        {"blank lines", "a,b\n\n  \n\t\nc,d\n", Rows{{"a", "b"}, {"c", "d"}}},
        {"empty cells are kept", ",\n", Rows{{"", ""}}},
        {"unclosed quote takes the rest", "a,\"b\nc,d", Rows{{"a", "b\nc,d"}}},
        {"nothing", "", Rows{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SayingImport::csvRows(c.text), c.rows) << c.what;
}

TEST(CsvImportTest, HeaderNamesFieldsAndValues)
{
    // The 9 stars are capped at 5, and "life; time;;" is split at semicolons, trimmed and rid of
    // its empty pieces. The kind cell "Quote" leaves the draft's kind as it is in a new draft.
    SayingDraft carpe = draft("Carpe diem", "Horace");
    carpe.rating = 5;
    carpe.themes = {"life", "time"};
    EXPECT_EQ(SayingImport::drafts("Text,Author,Stars,Kind,Themes\nCarpe diem,Horace,9,Quote,life; time;;\n"),
              QList<SayingDraft>{carpe});

    // Header names match whatever their case and surrounding spaces, and several names lead to one
    // field, such as "WHO" for the credit. The row has nine cells under eight headings: the
    // unknown "colour" column and the surplus last cell are both ignored.
    SayingDraft full = draft("Be kind", "Ann", "Notes");
    full.link = "example.org";
    full.note = "mine";
    full.kind = Saying::Kind::noteToSelf;
    full.rating = 2;
    EXPECT_EQ(SayingImport::drafts(" Saying , WHO, book,url,notes,kind,rating,colour\n"
                                   " Be kind ,Ann,Notes,example.org, mine ,noteToSelf,+2,red,extra"),
              QList<SayingDraft>{full});
}

TEST(CsvImportTest, Rating)
{
    struct Case {
        const char* cell;
        int rating;
    };
    // Whole numbers are clamped to 0 to 5, so -1 gives 0 and 7 gives 5. A cell that is not
    // entirely such a number gives 0, and so does one too large to read, which is not capped at 5.
    // Digits outside ASCII do not count here, unlike in plain-text bullets.
    const Case cases[] = {{"3", 3},   {"+4", 4},      {"-1", 0},
                          {"7", 5},   {"", 0},        {"x", 0},
                          {"4.5", 0}, {"2 stars", 0}, {"99999999999999999999", 0},
                          {"٣", 0}};
    for (const Case& c : cases) {
        const QList<SayingDraft> drafts = SayingImport::drafts(QString("text,rating\nA,") + QString::fromUtf8(c.cell));
        // Stops the test when the row gave no draft, since the next line reads the first element.
        ASSERT_EQ(drafts.size(), 1) << c.cell;
        EXPECT_EQ(drafts[0].rating, c.rating) << c.cell;
    }
}

TEST(CsvImportTest, RowsAndColumns)
{
    // A short row is skipped, a row without text gives nothing, and of two columns for one field
    // the later wins even when empty.
    const QString text = "credit,text,author\n"
                         "Ann\n"
                         "Bob, ,Bob\n"
                         "Cy,\"Quoted, with \"\"marks\"\"\nand a break\",\n";
    // The last row ends in an empty author cell, which replaces "Cy" from the credit column.
    EXPECT_EQ(SayingImport::drafts(text), QList<SayingDraft>{draft("Quoted, with \"marks\"\nand a break", "")});
}

TEST(CsvImportTest, WhenTextIsCsv)
{
    // Only a header: an empty list, and the plain-text reader is not tried.
    EXPECT_EQ(SayingImport::drafts("text,credit\n"), QList<SayingDraft>());
    // A first line whose first piece names the text column makes the text CSV.
    EXPECT_EQ(SayingImport::drafts("quote, by heart\nAll is well, me"), QList<SayingDraft>{draft("All is well")});
    // Otherwise it is plain text.
    EXPECT_EQ(SayingImport::drafts("Hello, world\nGoodbye"),
              (QList<SayingDraft>{draft("Hello, world"), draft("Goodbye")}));
    // A header of one column is not enough: without a comma in the first line, "text" is itself a
    // saying.
    EXPECT_EQ(SayingImport::drafts("text\nOne"), (QList<SayingDraft>{draft("text"), draft("One")}));
}

TEST(CsvImportTest, UnclosedQuoteTakesTheRestIntoOneCell)
{
    // The quote before "Open quote" has no partner, so Bob's comma and the whole last line end up
    // in the text cell. That row has one cell for two columns but is kept, because the cell it has
    // is the text.
    const QString text = "text,credit\nFirst,Ann\n\"Open quote,Bob\nLast,Cy\n";
    EXPECT_EQ(SayingImport::drafts(text),
              (QList<SayingDraft>{draft("First", "Ann"), draft("Open quote,Bob\nLast,Cy")}));
}

TEST(CsvImportTest, LineEndsFromOtherSystems)
{
    // Both texts must give "Two\nlines": line ends inside a quoted cell are turned into LF too,
    // not just those between rows.
    const QList<SayingDraft> expected{draft("One", "Ann"), draft("Two\nlines", "Bob")};
    EXPECT_EQ(SayingImport::drafts("text,credit\r\nOne,Ann\r\n\"Two\r\nlines\",Bob\r\n"), expected);
    EXPECT_EQ(SayingImport::drafts("text,credit\rOne,Ann\r\"Two\rlines\",Bob\r"), expected);
}

TEST(PlainImportTest, OneLineSayings)
{
    struct Case {
        const char* line;
        // Wrapping quotes come off when both ends have one, even an unmatched pair such as “ and
        // 」. A combining accent after the opening quote goes with it, but one after the closing
        // quote keeps both quotes in place.
        const char* text;
        // A spaced hyphen is the strictest separator: the name must start with a capital and have
        // at most six words, so "A B C D E F" passes and a seventh word makes it text. An en dash
        // also takes "socrates", though eleven words are too many. The last separator or bracket
        // in the line counts, and something must remain before it.
        const char* credit;
        // The credit is split at its first comma, so "Seneca, Letters, Book I" leaves "Letters,
        // Book I" as the work.
        const char* work;
    };
    // A bullet must be followed by white space, and a number of four digits is no bullet. Bullets
    // go before credits are looked for, which is why "- Be kind - Ann" gives both a clean text and
    // a credit.
    const Case cases[] = {
        {"1. Be kind", "Be kind", "", ""},
        {"12) Be kind", "Be kind", "", ""},
        {"• Be kind", "Be kind", "", ""},
        {"* Be kind", "Be kind", "", ""},
        {"- Be kind", "Be kind", "", ""},
        {"– Be kind", "Be kind", "", ""},
        {"1999 was a year", "1999 was a year", "", ""},
        {"1234. Too many digits", "1234. Too many digits", "", ""},
        {"1.Be kind", "1.Be kind", "", ""},
        {"-Be kind", "-Be kind", "", ""},
        // Unicode digits and white space count in bullets.
        {"١. Be kind", "Be kind", "", ""},
        {"३) Be kind", "Be kind", "", ""},
        {"1.\u00a0Be kind", "Be kind", "", ""},
        {"•\u3000Be kind", "Be kind", "", ""},
        // Credits.
        {"Know thyself (Socrates)", "Know thyself", "Socrates", ""},
        {"Know thyself - socrates", "Know thyself - socrates", "", ""},
        {"Know thyself - Socrates", "Know thyself", "Socrates", ""},
        {"Know thyself ~ Socrates", "Know thyself", "Socrates", ""},
        {"Know thyself – socrates", "Know thyself", "socrates", ""},
        {"Know thyself — the oracle at Delphi", "Know thyself", "the oracle at Delphi", ""},
        {"Know thyself ― Socrates", "Know thyself", "Socrates", ""},
        {"Life is long – Seneca, Letters, Book I", "Life is long", "Seneca", "Letters, Book I"},
        {"Life is long (, Seneca, Letters)", "Life is long", "Seneca", "Letters"},
        {"Wait - A B C D E F G", "Wait - A B C D E F G", "", ""},
        {"Wait - A B C D E F", "Wait", "A B C D E F", ""},
        {"Wait – a b c d e f g h i j k", "Wait – a b c d e f g h i j k", "", ""},
        {"(Socrates) Know thyself (Plato)", "(Socrates) Know thyself", "Plato", ""},
        {"(Just brackets)", "(Just brackets)", "", ""},
        {"Rise - Fall – Ann", "Rise - Fall", "Ann", ""},
        {"- Be kind - Ann", "Be kind", "Ann", ""},
        // Wrapping quotes.
        {"“Be kind”", "Be kind", "", ""},
        {"“Be kind", "“Be kind", "", ""},
        {"“ Be kind 」", "Be kind", "", ""},
        {"'Be kind' (Ann)", "Be kind", "Ann", ""},
        {"\"\"", "", "", ""},
        {"“\u0301Be kind”", "Be kind", "", ""},
        {"“Be kind”\u0301", "“Be kind”\u0301", "", ""},
        {"“Be kind 😀”", "Be kind 😀", "", ""},
    };
    for (const Case& c : cases) {
        const QList<SayingDraft> drafts = SayingImport::drafts(QString::fromUtf8(c.line));
        // An empty expected text means no draft at all, as for a line that is just a pair of
        // quotes.
        const QList<SayingDraft> expected =
            QString::fromUtf8(c.text).isEmpty()
                ? QList<SayingDraft>()
                : QList<SayingDraft>{
                      draft(QString::fromUtf8(c.text), QString::fromUtf8(c.credit), QString::fromUtf8(c.work))};
        EXPECT_EQ(drafts, expected) << c.line;
    }
}

TEST(PlainImportTest, LongCreditNamesAreText)
{
    // One N and 80 n make 81 characters, one over the limit; chopped(1) gives the longest name
    // still taken as a credit.
    const QString name81 = "N" + QString(80, 'n');
    EXPECT_EQ(SayingImport::drafts("Know thyself (" + name81 + ")")[0].credit, "");
    EXPECT_EQ(SayingImport::drafts("Know thyself (" + name81.chopped(1) + ")")[0].credit, name81.chopped(1));
    // The empty line and "Next" are needed: without them each line would be a saying of its own
    // and the dash line would not be read as the credit of the line above.
    EXPECT_EQ(SayingImport::drafts("Know thyself\n— " + name81 + "\n\nNext")[0].credit, "");
    EXPECT_EQ(SayingImport::drafts("Know thyself\n—— — " + name81.chopped(1) + "\n\nNext")[0].credit,
              name81.chopped(1));
    // 62 characters, each emoji one of them even beside Devanagari.
    const QString emojiName = QString::fromUtf8("😀").repeated(60) + QString::fromUtf8(" क");
    // The name takes 122 UTF-16 units, so a limit counted in units instead of characters would
    // reject it.
    EXPECT_EQ(SayingImport::drafts("Know thyself (" + emojiName + ")")[0].credit, emojiName);
}

TEST(PlainImportTest, LinesAndBlocks)
{
    // Without an empty line every line is a saying; with one, lines group into blocks.
    EXPECT_EQ(SayingImport::drafts("One\nTwo\n  \nThree"), (QList<SayingDraft>{draft("One\nTwo"), draft("Three")}));
    EXPECT_EQ(SayingImport::drafts("One\nTwo\nThree"),
              (QList<SayingDraft>{draft("One"), draft("Two"), draft("Three")}));
    // A run of empty lines separates blocks just as one does and adds no empty sayings.
    EXPECT_EQ(SayingImport::drafts("  One  \n\n\n\n  Two"), (QList<SayingDraft>{draft("One"), draft("Two")}));
}

TEST(PlainImportTest, BlocksOfSeveralLines)
{
    struct Case {
        const char* block;
        const char* text;
        const char* credit;
        const char* work;
    };
    // In a block of several lines the credit needs a last line of its own that starts with a dash
    // or tilde; brackets there, or a hyphen within the line, stay text. Numbers are taken off each
    // line, while "- one" and "- two" keep their dashes. Wrapping quotes are removed around the
    // whole block once the credit line is gone.
    const Case cases[] = {
        {"The obstacle\nis the way.\n— Marcus Aurelius, Meditations", "The obstacle\nis the way.", "Marcus Aurelius",
         "Meditations"},
        {"- one\n- two\n- Ann", "- one\n- two", "Ann", ""},
        {"1. First line\n2. Second line", "First line\nSecond line", "", ""},
        {"Know thyself\n(Socrates)", "Know thyself\n(Socrates)", "", ""},
        {"Know thyself\nsaid Socrates - Plato", "Know thyself\nsaid Socrates - Plato", "", ""},
        {"“Rise\nand shine”\n~ Ann", "Rise\nand shine", "Ann", ""},
        {"Only a credit line\n—", "Only a credit line\n—", "", ""},
    };
    for (const Case& c : cases) {
        // A second block makes the text grouped into blocks.
        const QList<SayingDraft> drafts = SayingImport::drafts(QString::fromUtf8(c.block) + "\n\nEnd");
        const QList<SayingDraft> expected{
            draft(QString::fromUtf8(c.text), QString::fromUtf8(c.credit), QString::fromUtf8(c.work)), draft("End")};
        EXPECT_EQ(drafts, expected) << c.block;
    }
    // A block that is only a credit line gives no saying.
    EXPECT_EQ(SayingImport::drafts("“”\n— Ann\n\nEnd"), QList<SayingDraft>{draft("End")});
}

TEST(PlainImportTest, LineEndsFromOtherSystems)
{
    // CR LF has to count as one line end. Read as two, it would put an empty line after every line
    // and split the first block apart.
    const QList<SayingDraft> expected{draft("The obstacle\nis the way.", "Marcus Aurelius"), draft("Next")};
    EXPECT_EQ(SayingImport::drafts("The obstacle\nis the way.\n— Marcus Aurelius\n\nNext\n"), expected);
    EXPECT_EQ(SayingImport::drafts("The obstacle\r\nis the way.\r\n— Marcus Aurelius\r\n\r\nNext\r\n"), expected);
    EXPECT_EQ(SayingImport::drafts("The obstacle\ris the way.\r— Marcus Aurelius\r\rNext\r"), expected);
}
