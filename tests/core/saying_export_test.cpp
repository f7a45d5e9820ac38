/*
 * Checks the three forms in which sayings are exported, plain text, CSV and JSON, first against
 * exact output and then by reading it back. saying() makes the input, SayingExport turns it into
 * text or bytes, and the round trips give those bytes to SayingImport and compare the drafts with
 * what draftsOf() makes of the same input. The exact tests and the round trips guard different
 * things: the first fix the layout, the second that the importer still understands it.
 */
#include "core/saying_export.h"
#include "core/saying_import.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// The id is random, so no test may compare a complete export that contains it. The date is fixed,
// because the JSON test checks how it is written.
Saying saying(const QString& text, const QString& credit = {}, const QString& work = {})
{
    Saying s;
    s.id = QUuid::createUuid();
    s.text = text;
    s.credit = credit;
    s.work = work;
    s.addedAt = Date(700000000);
    return s;
}

// Import yields drafts, not sayings. Converting the input the same way limits the comparison to
// what a draft holds, and the random id plays no part in it.
QList<SayingDraft> draftsOf(const QList<Saying>& sayings)
{
    QList<SayingDraft> drafts;
    for (const Saying& s : sayings)
        drafts.append(SayingDraft(s));
    return drafts;
}

} // namespace

TEST(SayingExportTest, Formats)
{
    using SayingExport::Format;
    EXPECT_EQ(SayingExport::allFormats(), (QList<Format>{Format::text, Format::csv, Format::json}));
    for (Format format : SayingExport::allFormats())
        EXPECT_EQ(SayingExport::formatFromRawValue(SayingExport::rawValue(format)), format);
    EXPECT_EQ(SayingExport::fileExtension(Format::text), "txt");
    EXPECT_EQ(SayingExport::fileExtension(Format::csv), "csv");
    EXPECT_EQ(SayingExport::fileExtension(Format::json), "json");
    // The stored name is neither the label nor the file extension: "text" is known, "Text" and
    // "txt" are not.
    EXPECT_FALSE(SayingExport::formatFromRawValue("Text"));
    EXPECT_FALSE(SayingExport::formatFromRawValue("txt"));
}

TEST(SayingExportTest, Text)
{
    // Even an empty list ends in a line break.
    EXPECT_EQ(SayingExport::text({}), "\n");
    const QList<Saying> sayings{
        saying("Know thyself."),
        saying("Be brief.", "", "Sayings"),
        saying("Line one\nline two", "Seneca", "Letters"),
        saying(" spaced ", " Ann ", ""),
    };
    // A blank line parts the sayings, and a line with a dash carries credit and work, joined by a
    // comma if both are there. Nothing is trimmed: the credit " Ann " follows the dash and its
    // space, which gives two spaces.
    EXPECT_EQ(SayingExport::text(sayings), QString::fromUtf8("Know thyself.\n\n"
                                                             "Be brief.\n– Sayings\n\n"
                                                             "Line one\nline two\n– Seneca, Letters\n\n"
                                                             " spaced \n–  Ann \n"));
}

TEST(SayingExportTest, Csv)
{
    EXPECT_EQ(SayingExport::csv({}), "text,credit,work,link,kind,themes,note,rating\r\n");

    // The work holds a semicolon and outer spaces, which need no quotes in CSV and must come out
    // unchanged.
    Saying full = saying("He said \"go\", then left", "Ann", " ;  ");
    full.kind = Saying::Kind::noteToSelf;
    full.themes = {"life", "time"};
    full.note = "two\nlines";
    full.link = "https://example.org/a";
    full.rating = 5;
    Saying plain = saying("Plain", "", "");
    plain.themes = {"one"};
    // A field with a quote, comma or line break is quoted, and quotes inside it are doubled. Rows
    // end in CR LF while the note keeps its bare LF. A missing kind is an empty field, but a
    // missing rating is 0.
    EXPECT_EQ(
        SayingExport::csv({full, plain}),
        "text,credit,work,link,kind,themes,note,rating\r\n"
        "\"He said \"\"go\"\", then left\",Ann, ;  ,https://example.org/a,noteToSelf,life; time,\"two\nlines\",5\r\n"
        "Plain,,,,,one,,0\r\n");
}

TEST(SayingExportTest, CsvQuotesEveryLineBreakCharacter)
{
    // LF is covered by the test above. These are the other characters that count as line breaks,
    // among them the Unicode line and paragraph separators.
    for (const char16_t lineBreak : {u'\r', u'\x0b', u'\x0c', u'\x85', u'\x2028', u'\x2029'}) {
        const QString text = QString("a") + QChar(lineBreak) + "b";
        EXPECT_TRUE(SayingExport::csv({saying(text)}).contains("\"" + text + "\"")) << int(lineBreak);
    }
}

TEST(SayingExportTest, Json)
{
    EXPECT_EQ(SayingExport::json({}), "[]");
    Saying s = saying("Go", "Ann");
    s.link = "https://example.org/a";
    const QByteArray json = SayingExport::json({s});
    // Keys are sorted, so addedAt comes first and the prefix stops before the random id. Dates
    // count from 2001: 978307200 + 700000000 = 1678307200 in Unix time, the moment written here.
    EXPECT_TRUE(json.startsWith("[\n  {\n    \"addedAt\" : \"2023-03-08T20:26:40Z\",")) << json.toStdString();
    EXPECT_TRUE(json.contains(R"("link" : "https:\/\/example.org\/a")"));
}

TEST(SayingExportTest, DataIsUtf8WithoutByteOrderMark)
{
    const QList<Saying> sayings{saying("Café", "Zoë")};
    const QByteArray text = SayingExport::data(sayings, SayingExport::Format::text);
    EXPECT_EQ(text, QString::fromUtf8("Café\n– Zoë\n").toUtf8());
    // A byte-order mark would stand before the header and make this fail.
    EXPECT_TRUE(SayingExport::data(sayings, SayingExport::Format::csv).startsWith("text,"));
    EXPECT_EQ(SayingExport::data(sayings, SayingExport::Format::json), SayingExport::json(sayings));
}

// Export then import gives the sayings back, in each format.

TEST(SayingExportTest, JsonRoundTrip)
{
    Saying a = saying("Know thyself.", "Delphi", "Temple");
    a.kind = Saying::Kind::proverb;
    a.link = "https://example.org/x";
    a.themes = {"wisdom", "self"};
    a.note = "carved";
    a.rating = 4;
    Saying b = saying("Second\nline", "");
    const QList<Saying> sayings{a, b};
    // Goes through data() and back from UTF-8, so the encoding is part of the round trip.
    const QString exported = QString::fromUtf8(SayingExport::data(sayings, SayingExport::Format::json));
    EXPECT_EQ(SayingImport::drafts(exported), draftsOf(sayings));
}

TEST(SayingExportTest, CsvRoundTripKeepsThemesAndQuoting)
{
    // The credit, link and note contain commas, quotes or a line break, so each survives only if
    // writer and reader agree on the quoting.
    Saying a = saying("He said \"go\", then left", "Ann, the elder", "Notes");
    a.kind = Saying::Kind::verse;
    a.themes = {"life", "time"};
    a.note = "two\nlines, \"quoted\"";
    a.link = "https://example.org/a?b=c,d";
    a.rating = 3;
    Saying b = saying("Plain", "");
    // The text looks like the start of a JSON list but stands inside a CSV file, and must come
    // back as plain text.
    Saying c = saying("[not json]", "x");
    const QList<Saying> sayings{a, b, c};
    const QString exported = QString::fromUtf8(SayingExport::data(sayings, SayingExport::Format::csv));
    EXPECT_EQ(SayingImport::drafts(exported), draftsOf(sayings));
}

TEST(SayingExportTest, TextRoundTripKeepsCredits)
{
    const QList<Saying> sayings{
        saying("Know thyself.", "Socrates"),
        saying("Life is long\nif you know how to use it.", "Seneca", "On the Shortness of Life"),
        saying("Be brief.", "", "Sayings"),
        saying("Unattributed."),
    };
    const QString exported = QString::fromUtf8(SayingExport::data(sayings, SayingExport::Format::text));
    const QList<SayingDraft> drafts = SayingImport::drafts(exported);
    // Fatal, because the loop indexes the drafts, the sayings and the credits by the same
    // position.
    ASSERT_EQ(drafts.size(), 4);
    // A work alone comes back as the credit: the text form does not say which it was.
    const QStringList credits{"Socrates", "Seneca", "Sayings", ""};
    for (qsizetype i = 0; i < drafts.size(); ++i) {
        EXPECT_EQ(drafts[i].text, sayings[i].text);
        EXPECT_EQ(drafts[i].credit, credits[i]);
    }
    // "Seneca, On the Shortness of Life" is split at the comma into credit and work again.
    EXPECT_EQ(drafts[1].work, "On the Shortness of Life");
}
