/*
 * Pins down how Saying records are read from JSON and written back, which values are defaulted,
 * clamped, kept or refused, and how a SayingDraft tidies its fields. Reading tests mostly go from
 * JSON text through json::parse to Saying::fromJson in one helper, so a failure at either stage
 * shows as an empty optional. Writing tests start from a fully filled record and check toJson
 * against fromJson and against the streaming writer. Dates use one of two codings, whole-second
 * ISO text or a number of seconds since 2001, and the coding limits which dates a test can use.
 */
#include "core/clock.h"
#include "core/json.h"
#include "core/saying.h"
#include "core/uuid_text.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;
using json::DateCoding;

namespace {

// Text that is not JSON and a record that fromJson refuses both give an empty optional, so a typo
// in a test's JSON looks like a refusal. Tests that use -> on the result rely on the record being
// accepted.
std::optional<Saying> decode(const QByteArray& text, DateCoding dates = DateCoding::iso8601)
{
    const auto value = json::parse(text);
    if (!value)
        return std::nullopt;
    return Saying::fromJson(value->toObject(), dates);
}

// Each call draws a new random id, so a test that needs equal records must copy one result instead
// of calling twice. The dates are whole seconds because the ISO reader refuses fractions, and they
// differ so that swapped date fields show up.
Saying fullSaying()
{
    return Saying(QUuid::createUuid(), "Know thyself.", "Inscription at Delphi", Saying::Kind::proverb, "Temple",
                  "delphi.gr/temple", {"wisdom", "self"}, "a note", 4, true, Date(700000000), Date(700000100),
                  Date(700000200), 7, QStringLiteral("greek"));
}

} // namespace

TEST(SayingTest, OnlyTextGivesTheDefaults)
{
    // A missing addedAt is filled from the clock, so the clock must be frozen before the first
    // read.
    const clock::Override frozen(Date(123456));
    const auto first = decode(R"({"text":"Hello"})");
    const auto second = decode(R"({"text":"Hello"})");
    ASSERT_TRUE(first && second);
    // A missing id is drawn anew on each read, so the same text read twice gives two different
    // records.
    EXPECT_NE(first->id, second->id);
    EXPECT_FALSE(first->id.isNull());
    EXPECT_EQ(first->id.version(), QUuid::Random);
    EXPECT_EQ(first->addedAt, Date(123456));
    EXPECT_EQ(first->text, "Hello");
    EXPECT_TRUE(first->credit.isEmpty() && first->work.isEmpty() && first->link.isEmpty() && first->note.isEmpty());
    EXPECT_TRUE(first->themes.isEmpty());
    EXPECT_FALSE(first->kind);
    EXPECT_EQ(first->rating, 0);
    EXPECT_FALSE(first->isResting);
    EXPECT_EQ(first->timesShown, 0);
    EXPECT_FALSE(first->modifiedAt || first->lastShownAt || first->collectionID);
}

TEST(SayingTest, NullReadsAsMissing)
{
    const auto saying = decode(R"({"text":"a","credit":null,"source":"Old","kind":null,"rating":null})");
    ASSERT_TRUE(saying);
    // The null credit counts as absent, which lets source step in; an empty string would not.
    EXPECT_EQ(saying->credit, "Old");
    EXPECT_FALSE(saying->kind);
}

TEST(SayingTest, ValuesAreClampedOrKept)
{
    EXPECT_EQ(decode(R"({"text":"a","rating":9})")->rating, 5);
    EXPECT_EQ(decode(R"({"text":"a","rating":-2})")->rating, 0);
    // Unlike rating, timesShown has no lower limit and stays negative.
    EXPECT_EQ(decode(R"({"text":"a","timesShown":-4})")->timesShown, -4);
    // An empty collectionID is still present: the optional holds an empty string.
    EXPECT_EQ(decode(R"({"text":"a","collectionID":""})")->collectionID, QString(""));
    // The constructor applies the same upper limit as the reader, so 12 becomes 5.
    EXPECT_EQ(Saying(QUuid(), "", "", {}, "", "", {}, "", 12, false, Date(), {}, {}, 0, {}).rating, 5);
}

TEST(SayingTest, KindReadsOnlyExactRawValues)
{
    EXPECT_EQ(decode(R"({"text":"a","kind":"noteToSelf"})")->kind, Saying::Kind::noteToSelf);
    // An unknown string loses just the kind and the record survives, whereas a kind of the wrong
    // JSON type, such as 3, fails the whole record.
    EXPECT_FALSE(decode(R"({"text":"a","kind":"Proverb"})")->kind);
    EXPECT_FALSE(decode(R"({"text":"a","kind":"saying"})")->kind);
    EXPECT_FALSE(decode(R"({"text":"a","kind":3})"));
}

TEST(SayingTest, WrongTypesFailTheRecord)
{
    // The empty object fails because text is required. QUuid itself would parse the braced id, but
    // the reader refuses it. A credit of the wrong type fails even with a usable source beside it,
    // so the fallback does not hide type errors.
    const char* failing[] = {
        R"({})",
        R"({"text":5})",
        R"({"text":null})",
        R"({"text":"a","isResting":1})",
        R"({"text":"a","id":"not-a-uuid"})",
        R"({"text":"a","id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}"})",
        R"({"text":"a","addedAt":"2024-01-01"})",
        R"({"text":"a","addedAt":"2024-01-01T00:00:00.250Z"})",
        R"({"text":"a","addedAt":736233000})",
        R"({"text":"a","rating":2.5})",
        R"({"text":"a","themes":["a",1]})",
        R"({"text":"a","credit":7,"source":"x"})",
        R"({"text":"a","lastShownAt":false})",
    };
    for (const char* text : failing)
        EXPECT_FALSE(decode(text)) << text;

    // The other file coding refuses ISO strings and far dates.
    EXPECT_FALSE(decode(R"({"text":"a","addedAt":"2024-01-01T00:00:00Z"})", DateCoding::secondsSince2001));
    // 1e300 is valid JSON and a finite double, so the reader itself has to refuse it as out of
    // range.
    EXPECT_FALSE(decode(R"({"text":"a","addedAt":1e300})", DateCoding::secondsSince2001));
    EXPECT_EQ(decode(R"({"text":"a","addedAt":736233000.5})", DateCoding::secondsSince2001)->addedAt,
              Date(736233000.5));
}

TEST(SayingTest, SourceIsAFallbackForCreditOnly)
{
    const auto fromSource = decode(R"({"text":"a","source":"Seneca"})");
    const auto emptyCredit = decode(R"({"text":"a","credit":"","source":"Seneca"})");
    ASSERT_TRUE(fromSource && emptyCredit);
    EXPECT_EQ(fromSource->credit, "Seneca");
    EXPECT_EQ(emptyCredit->credit, "");
    // Writing moves the fallback value to credit for good: the source key does not come back.
    const QJsonObject written = fromSource->toJson(DateCoding::iso8601);
    EXPECT_EQ(written.value("credit").toString(), "Seneca");
    EXPECT_FALSE(written.contains("source"));
}

TEST(SayingTest, RoundTripsInBothCodings)
{
    Saying bare = fullSaying();
    bare.kind.reset();
    bare.modifiedAt.reset();
    bare.lastShownAt.reset();
    bare.collectionID.reset();
    const QJsonObject written = bare.toJson(DateCoding::iso8601);
    // Empty optionals must leave their key out, not write null.
    for (const char* key : {"kind", "modifiedAt", "lastShownAt", "collectionID"})
        EXPECT_FALSE(written.contains(key)) << key;
    EXPECT_EQ(written.value("id").toString(), uuidText(bare.id));
    EXPECT_EQ(Saying::fromJson(written, DateCoding::iso8601), bare);

    const Saying full = fullSaying();
    EXPECT_EQ(Saying::fromJson(full.toJson(DateCoding::iso8601), DateCoding::iso8601), full);
    Saying fractional = full;
    // 0.75 is exact in a double, so the number coding must return it unchanged; the ISO reader
    // would refuse a fraction.
    fractional.addedAt = Date(700000000.75);
    EXPECT_EQ(Saying::fromJson(fractional.toJson(DateCoding::secondsSince2001), DateCoding::secondsSince2001),
              fractional);
}

TEST(SayingTest, StreamedJsonIsTheSameAsTheObjectForm)
{
    Saying bare = fullSaying();
    bare.kind.reset();
    bare.modifiedAt.reset();
    bare.lastShownAt.reset();
    bare.collectionID.reset();
    bare.themes.clear();
    Saying tricky = fullSaying();
    // Covers short escapes, a bare control character, a slash that the Slashes setting affects,
    // and UTF-8 of two and four bytes. The space after \x01 is needed, since the hex escape would
    // otherwise swallow the letters that follow.
    tricky.text = QString::fromUtf8("Tabs\tquotes \" back\\slash / \x01 caf\xC3\xA9 \xF0\x9F\x94\xA5");
    tricky.addedAt = Date(-0.5);
    // The optional holds a null string here, which is not the same as the missing value in bare.
    tricky.collectionID = QString();
    for (const Saying& saying : {fullSaying(), bare, tricky}) {
        for (const DateCoding dates : {DateCoding::iso8601, DateCoding::secondsSince2001}) {
            for (const json::Layout layout : {json::Layout::pretty, json::Layout::compact}) {
                for (const json::Slashes slashes : {json::Slashes::escaped, json::Slashes::plain}) {
                    json::StreamWriter writer(layout, slashes);
                    // Two records in one array also test the separator between them and the
                    // indentation one level down, which a single top-level object would not.
                    writer.beginArray();
                    saying.writeJson(writer, dates);
                    saying.writeJson(writer, dates);
                    writer.endArray();
                    EXPECT_EQ(writer.take(),
                              json::write(QJsonArray{saying.toJson(dates), saying.toJson(dates)}, layout, slashes));
                }
            }
        }
    }
}

TEST(SayingTest, EqualityComparesEveryField)
{
    Saying a = fullSaying();
    Saying b = a;
    EXPECT_EQ(a, b);
    b.lastShownAt = Date(1);
    EXPECT_NE(a, b);
}

TEST(SayingTest, LinkRule)
{
    struct Case {
        const char* link;
        const char* url; // nullptr: no address
    };
    // A link without a scheme gets https after trimming, and an upper-case scheme and host come
    // out in lower case. Inner spaces, other schemes and a scheme without a host give no address.
    const Case cases[] = {
        {"  example.com/path  ", "https://example.com/path"},
        {"http://example.org", "http://example.org"},
        {"HTTPS://Example.org/a", "https://example.org/a"},
        {"example.com/a b", nullptr},
        {"localhost", nullptr},
        {"ftp://example.com", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"https://", nullptr},
    };
    for (const Case& c : cases) {
        Saying saying;
        saying.link = QString::fromUtf8(c.link);
        const auto url = saying.linkURL();
        if (c.url) {
            ASSERT_TRUE(url) << c.link;
            EXPECT_EQ(url->toString(), QString::fromUtf8(c.url)) << c.link;
        } else {
            EXPECT_FALSE(url) << c.link;
        }
    }
}

TEST(SayingTest, WeightAndChangedAt)
{
    Saying saying = fullSaying();
    saying.rating = 0;
    // A rating of 0 maps to a named constant, while 5 weighs 5.
    EXPECT_EQ(saying.weight(), Saying::unratedWeight);
    saying.rating = 5;
    EXPECT_EQ(saying.weight(), 5);
    EXPECT_EQ(saying.changedAt(), Date(700000100));
    // Without modifiedAt, changedAt falls back to addedAt.
    saying.modifiedAt.reset();
    EXPECT_EQ(saying.changedAt(), Date(700000000));
}

TEST(SayingDraftTest, TidiedTrimsClampsAndFoldsThemes)
{
    SayingDraft draft;
    draft.text = "  ";
    draft.credit = " Seneca\n";
    draft.rating = 7;
    draft.themes = {" Love", "love ", "", "Hope", "HOPE", "\t"};
    const SayingDraft tidy = draft.tidied();
    // Themes are trimmed first, blanks are dropped, and then spellings that differ only in case
    // are merged. The first spelling and the order stay: " Love" wins over "love ", and "Hope"
    // over "HOPE".
    EXPECT_EQ(tidy.themes, QStringList({"Love", "Hope"}));
    EXPECT_EQ(tidy.rating, 5);
    EXPECT_EQ(tidy.text, "");
    EXPECT_EQ(tidy.credit, "Seneca");
    EXPECT_FALSE(tidy.hasText());

    SayingDraft negative;
    negative.rating = -3;
    EXPECT_EQ(negative.tidied().rating, 0);
}

TEST(SayingDraftTest, TextOfTabsIsBlank)
{
    SayingDraft draft;
    draft.text = "\t\t";
    // hasText ignores white space by itself, so callers need not tidy the draft first.
    EXPECT_FALSE(draft.hasText());
    draft.text = "\tx";
    EXPECT_TRUE(draft.hasText());
}

TEST(SayingDraftTest, HasDetails)
{
    SayingDraft draft;
    draft.credit = "Someone";
    draft.rating = 4;
    // Credit and rating do not count as details, but a theme does, and so does a note of one
    // space, because hasDetails does not trim.
    EXPECT_FALSE(draft.hasDetails());
    SayingDraft withTheme;
    withTheme.themes = {"hope"};
    EXPECT_TRUE(withTheme.hasDetails());
    SayingDraft withSpaceNote;
    withSpaceNote.note = " ";
    EXPECT_TRUE(withSpaceNote.hasDetails());
}

TEST(SayingDraftTest, CopiesTheEditableFieldsOfASaying)
{
    const Saying saying = fullSaying();
    const SayingDraft draft(saying);
    EXPECT_EQ(draft.text, saying.text);
    EXPECT_EQ(draft.rating, saying.rating);
    EXPECT_EQ(draft.kind, saying.kind);
    EXPECT_EQ(draft.themes, saying.themes);
    EXPECT_EQ(draft.note, saying.note);
}
