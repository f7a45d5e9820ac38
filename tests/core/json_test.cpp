/*
 * Checks the JSON layer from single values up to whole documents: strict conversions, ObjectReader
 * on top of them, the writer's layouts and escapes, and parse as the writer's counterpart. A value
 * of the wrong type is refused, not converted, and one bad element refuses its whole list. Most
 * text and number tests write a value, parse it and compare it with the original, so a loss on
 * either side shows. The last test holds the text form of ids to the same strictness.
 */
#include "core/json.h"
#include "core/uuid_text.h"

#include "support/printers.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <limits>

using namespace quillet;

TEST(JsonTest, StrictTypedReads)
{
    EXPECT_EQ(json::toBool(QJsonValue(true)), true);
    EXPECT_FALSE(json::toBool(QJsonValue(1)));
    EXPECT_FALSE(json::toBool(QJsonValue(QStringLiteral("true"))));

    EXPECT_EQ(json::toInteger(QJsonValue(42)), 42);
    // JSON has one number type, so -4.0 counts as the whole number -4, while 3.5 is refused and
    // not rounded.
    EXPECT_EQ(json::toInteger(QJsonValue(-4.0)), -4);
    EXPECT_FALSE(json::toInteger(QJsonValue(3.5)));
    // 1e19 is a whole number but lies above the largest 64-bit signed value, about 9.22e18.
    EXPECT_FALSE(json::toInteger(QJsonValue(1e19)));
    EXPECT_FALSE(json::toInteger(QJsonValue(QStringLiteral("3"))));
    // The int range is taken to its ends: -2^31 is the lowest int, and 2^31 in the next check is
    // one more than the highest.
    EXPECT_EQ(json::toInt(QJsonValue(-2147483648.0)), std::numeric_limits<int>::min());
    EXPECT_FALSE(json::toInt(QJsonValue(2147483648.0)));

    EXPECT_EQ(json::toStringList(QJsonArray{"a", "b"}), QStringList({"a", "b"}));
    EXPECT_FALSE(json::toStringList(QJsonArray{"a", 1}));

    EXPECT_EQ(json::toIntList(QJsonArray{7, 1, 1}), (QList<int>{7, 1, 1}));
    // An empty array is a valid empty list, to be told apart from the empty result that means
    // failure.
    EXPECT_EQ(json::toIntList(QJsonArray{}), QList<int>{});
    EXPECT_FALSE(json::toIntList(QJsonArray{2, 2.5}));
    EXPECT_FALSE(json::toIntList(QJsonArray{2, "3"}));
    // 1e10 is whole and would pass toInteger, but each element has to fit an int.
    EXPECT_FALSE(json::toIntList(QJsonArray{2, 1e10}));
    EXPECT_FALSE(json::toIntList(QJsonValue(2)));
}

TEST(JsonTest, ReaderTreatsNullAsMissingAndWrongTypeAsFailure)
{
    json::ObjectReader reader(QJsonObject{{"a", QJsonValue::Null}, {"b", "text"}, {"c", 1}});
    EXPECT_FALSE(reader.string(u"a"));
    EXPECT_FALSE(reader.string(u"missing"));
    EXPECT_FALSE(reader.failed());
    // This read succeeds before the failure below; the same key read again at the end gives
    // nothing, which shows that the failure sticks to the reader and not to one key.
    EXPECT_EQ(reader.string(u"b"), "text");
    EXPECT_FALSE(reader.boolean(u"c"));
    EXPECT_TRUE(reader.failed());
    EXPECT_TRUE(reader.error().contains("\"c\""));
    // Once failed, every later read gives nothing.
    EXPECT_FALSE(reader.string(u"b"));
}

TEST(JsonTest, ReaderTakesAListOfWholeNumbersOrFails)
{
    json::ObjectReader good(QJsonObject{{"days", QJsonArray{6, 2}}, {"none", QJsonValue::Null}});
    EXPECT_EQ(good.ints(u"days"), (QList<int>{6, 2}));
    EXPECT_FALSE(good.ints(u"none"));
    EXPECT_FALSE(good.failed());

    // The first element is good, yet nothing of the list is handed out: 6 alone would look like a
    // complete answer.
    json::ObjectReader bad(QJsonObject{{"days", QJsonArray{6, "Monday"}}});
    EXPECT_FALSE(bad.ints(u"days"));
    EXPECT_EQ(bad.error(), "The value of \"days\" is not a list of whole numbers.");
}

TEST(JsonTest, PrettyWriterSortsKeysAndIndents)
{
    // The keys are given out of order, and the empty object is there because it stays {} on one
    // line even in the pretty layout. The pretty form has a space on both sides of the colon and
    // no line break at the end.
    const QJsonObject object{{"zeta", 1}, {"alpha", QJsonArray{"x", 2.5}}, {"mid", QJsonObject{}}};
    EXPECT_EQ(json::write(object, json::Layout::pretty), QByteArray("{\n"
                                                                    "  \"alpha\" : [\n"
                                                                    "    \"x\",\n"
                                                                    "    2.5\n"
                                                                    "  ],\n"
                                                                    "  \"mid\" : {},\n"
                                                                    "  \"zeta\" : 1\n"
                                                                    "}"));
    EXPECT_EQ(json::write(object, json::Layout::compact), QByteArray(R"({"alpha":["x",2.5],"mid":{},"zeta":1})"));
}

TEST(JsonTest, SlashesAreEscapedOnlyWhenAsked)
{
    const QJsonObject object{{"link", "https://a.org/b"}};
    EXPECT_EQ(json::write(object, json::Layout::compact, json::Slashes::escaped),
              QByteArray(R"({"link":"https:\/\/a.org\/b"})"));
    EXPECT_EQ(json::write(object, json::Layout::compact, json::Slashes::plain),
              QByteArray(R"({"link":"https://a.org/b"})"));
}

TEST(JsonTest, StringsSurviveARoundTrip)
{
    // The space after \x01 matters: a hex escape in C++ takes in every hex digit that follows it.
    // The candle lies outside the 16-bit range, so it is a surrogate pair in the QString.
    const QString tricky = QString::fromUtf8("quote \" backslash \\ tab\t nl\n ctrl\x01 emoji 🕯️ é");
    const QByteArray bytes = json::write(QJsonObject{{"s", tricky}}, json::Layout::pretty);
    const auto parsed = json::parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->toObject().value("s").toString(), tricky);
}

// A byte order mark reads as any other character wherever it stands in a string, the start of a
// key or value included.
TEST(JsonTest, AByteOrderMarkSurvivesARoundTrip)
{
    const QString mark(QChar(0xFEFF));
    // The mark stands alone, first, in the middle, last and doubled, since a decoder that drops a
    // leading mark would harm only some of these.
    const QString texts[] = {mark, mark + "Be kind", "Be" + mark + "kind", "Be kind" + mark, mark + mark};
    for (const json::Layout layout : {json::Layout::compact, json::Layout::pretty}) {
        for (const QString& text : texts) {
            // Each text serves as key, as value and as array element, so all three places are
            // tried in one document.
            const QJsonObject object{{text, text}, {"list", QJsonArray{text}}};
            const auto parsed = json::parse(json::write(object, layout));
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->toObject(), object) << text.toStdString();
        }
    }
}

// Names, ids and dates are handed over as Latin-1; the file is sent out in pieces. Neither may
// change a byte of what a writer given whole strings and taken at once makes.
TEST(JsonTest, StreamWriterGivesTheSameBytesInPiecesAndFromLatin1)
{
    // \xE9 is one byte in Latin-1 but two in UTF-8, so copying the bytes unchanged would give
    // broken output. \x7F is a control character that JSON does not require to be escaped; both
    // ways in must treat it alike.
    const char* const texts[] = {"plain", "", "a/b", "quote \" and \\", "tab\t nl\n ctrl\x01", "caf\xE9 \x7F"};
    for (const json::Slashes slashes : {json::Slashes::escaped, json::Slashes::plain}) {
        for (const char* text : texts) {
            const QLatin1StringView latin1(text);
            // The reference: the same calls with QString arguments, and the bytes taken once at
            // the end.
            json::StreamWriter whole(json::Layout::pretty, slashes);
            whole.beginObject();
            whole.key(QString(latin1));
            whole.beginArray();
            whole.string(QString(latin1));
            whole.integer(-42);
            whole.endArray();
            whole.endObject();
            const QByteArray expected = whole.take();

            json::StreamWriter pieces(json::Layout::pretty, slashes);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            pieces.beginObject();
            pieces.key(latin1);
            // Drained between a key and its value, when the buffer is emptied in the middle of a
            // member.
            ASSERT_TRUE(pieces.drainTo(buffer));
            pieces.beginArray();
            pieces.string(latin1);
            // Drained between two elements: the comma and indent before -42 have to come from the
            // writer's own state, as the bytes of the first element have already left the buffer.
            ASSERT_TRUE(pieces.drainTo(buffer));
            pieces.integer(-42);
            pieces.endArray();
            pieces.endObject();
            ASSERT_TRUE(pieces.drainTo(buffer));
            // After a drain nothing is left waiting, so a later one cannot send the same bytes
            // twice.
            EXPECT_EQ(pieces.size(), 0);
            EXPECT_EQ(buffer.data(), expected) << text;
        }
    }
}

// An escaped surrogate without its other half reads as U+FFFD, in values and keys alike, so that
// writing the document back and reading it again gives what was read the first time.
TEST(JsonTest, ALoneSurrogateReadsAsTheReplacementCharacter)
{
    const QString replacement(QChar::ReplacementCharacter);
    struct Case {
        QByteArray json;
        QJsonValue expected;
    };
    // The second case puts a lone half beside a proper pair, which must stay one emoji. In the
    // third the halves come in the wrong order, so they form no pair and give two replacement
    // characters.
    const Case cases[] = {
        {R"(["\ud83d"])", QJsonArray{replacement}},
        {R"(["a\uDE00b", "\ud83d\ude00"])", QJsonArray{"a" + replacement + "b", QString::fromUtf8("😀")}},
        {R"(["\ude00\ud83d"])", QJsonArray{replacement + replacement}},
        {R"({"k\udbff": ["x\ud800"]})", QJsonObject{{"k" + replacement, QJsonArray{"x" + replacement}}}},
        {R"(["\\ud83d"])", QJsonArray{"\\ud83d"}}, // an escaped backslash, no surrogate at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const std::optional<QJsonValue> read = json::parse(c.json);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.expected);
        // Both sides are optionals, so a second parse that fails counts as a difference too.
        EXPECT_EQ(json::parse(json::write(*read, json::Layout::compact)), read);
    }
}

TEST(JsonTest, NumbersKeepTheirValue)
{
    for (double d : {0.1, 736233000.25, -1e-7, 1e300, 123456789.0}) {
        const auto parsed = json::parse(json::write(QJsonArray{d}, json::Layout::compact));
        ASSERT_TRUE(parsed);
        // Compared exactly, not within a tolerance: the writer has to give enough digits for the
        // same double to come back, fractions of a second in dates included.
        EXPECT_EQ(parsed->toArray().at(0).toDouble(), d);
    }
}

TEST(UuidTextTest, WritesUpperCaseAndReadsStrictly)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_EQ(uuidText(id), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    // Either case is read, though only upper case is written.
    EXPECT_EQ(uuidFromText(u"0f8fad5b-d9cb-469f-a165-70867728950e"), id);
    EXPECT_EQ(uuidFromText(u"0F8FAD5B-D9CB-469F-A165-70867728950E"), id);
    // QUuid::fromString takes the braced form, as the first line of this test shows, so
    // uuidFromText has to be stricter than Qt. Missing hyphens, a G that is no hex digit and empty
    // text are refused as well.
    EXPECT_FALSE(uuidFromText(u"{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
    EXPECT_FALSE(uuidFromText(u"0F8FAD5BD9CB469FA16570867728950E"));
    EXPECT_FALSE(uuidFromText(u"0F8FAD5B-D9CB-469F-A165-70867728950G"));
    EXPECT_FALSE(uuidFromText(u""));
}
