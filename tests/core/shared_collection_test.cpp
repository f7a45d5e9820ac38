/*
 * Covers a collection of sayings as a document to pass on. Building one from the user's sayings
 * leaves out the private fields, data() writes the readable file, and fromData() reads it back
 * with checks and a reason for refusing. toJson() and fromJson() are a second pair that keeps a
 * collection exactly as it is, without those checks. The last tests cover the file name made from
 * the collection's name, with its forbidden characters and its limit in bytes.
 */
#include "core/json.h"
#include "core/shared_collection.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace quillet;

namespace {

using Line = SharedCollection::Line;

QJsonObject lineObject(const QString& text)
{
    return QJsonObject{{"text", text}};
}

// Numbers the texts from 0, so no two lines are alike and a count is not changed by repeats.
QJsonArray lines(int count, const QString& prefix = "Saying ")
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(lineObject(prefix + QString::number(i)));
    return array;
}

// A document the reader accepts. The refusal cases change one thing in it at a time, so a refusal
// can be put down to that change.
QJsonObject document(const QJsonArray& sayings = lines(2))
{
    return QJsonObject{
        {"quillet", 1}, {"name", "Stoics"}, {"from", "Ann"}, {"about", "Old words"}, {"sayings", sayings}};
}

// Goes through bytes, so the object meets the same checks as a file would.
std::optional<SharedCollection> read(const QJsonObject& object)
{
    return SharedCollection::fromData(QJsonDocument(object).toJson());
}

// Fills the private fields, such as the note, the themes and the dates, with real values, so that
// a leak into the written document would show.
Saying saying(const QString& text, const QString& credit, std::optional<Saying::Kind> kind = std::nullopt)
{
    return Saying(QUuid::createUuid(), text, credit, kind, "Letters", "https://example.org/a/b", {"life"}, "my note", 4,
                  true, Date(700000000), Date(700000100), Date(700000200), 3, std::nullopt);
}

} // namespace

TEST(SharedCollectionTest, MadeFromSayingsKeepsOnlyThePublicPart)
{
    // The three headings are trimmed, while the text of a line keeps its spaces.
    const SharedCollection collection("  Stoics \n", " Ann ", "\tOld words ",
                                      {saying(" Be brave ", "Seneca", Saying::Kind::quote), saying("", "")});
    EXPECT_EQ(collection.quillet, 1);
    EXPECT_EQ(collection.name, "Stoics");
    EXPECT_EQ(collection.from, "Ann");
    EXPECT_EQ(collection.about, "Old words");
    ASSERT_EQ(collection.sayings.size(), 2); // nothing dropped, not even blank text
    EXPECT_EQ(collection.sayings[0],
              (Line{" Be brave ", "Seneca", "Letters", "https://example.org/a/b", Saying::Kind::quote}));

    const QByteArray data = collection.data();
    // The bare names would also match inside values, such as "my note". The id is searched with
    // its quotes, since those two letters occur in ordinary words.
    for (const char* privateKey : {"rating", "themes", "note", "addedAt", "isResting", "timesShown", "\"id\""})
        EXPECT_FALSE(data.contains(privateKey)) << privateKey;

    const auto back = SharedCollection::fromData(data);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->sayings.size(), 1); // the blank line is dropped on reading
    EXPECT_EQ(back->sayings[0], collection.sayings[0]);
    EXPECT_EQ(back->name, "Stoics");
}

TEST(SharedCollectionTest, WrittenDocumentIsSortedPrettyWithPlainSlashes)
{
    SharedCollection collection("Links", "", "", {saying("Go", "")});
    // Cleared by hand, so the check below for a missing "kind" key does not depend on what the
    // constructor put there.
    collection.sayings[0].kind = std::nullopt;
    const QByteArray data = collection.data();
    // The underscore sorts before lower-case letters, which puts the readme first for anyone
    // opening the file as text. The two-space indent and the space before the colon are not what
    // QJsonDocument writes.
    EXPECT_TRUE(data.startsWith("{\n  \"_readme\" : \"This is a collection of sayings for Quillet, the app that hands "
                                "you one of your sayings each day. To open it, get Quillet at https://"))
        << data.toStdString();
    EXPECT_TRUE(data.contains("\"link\" : \"https://example.org/a/b\""));
    // Links stay readable here, unlike in the inbox files, where slashes are escaped.
    EXPECT_FALSE(data.contains("\\/"));
    EXPECT_FALSE(data.contains("\"kind\""));
    // Keys in sorted order after the readme.
    const qsizetype about = data.indexOf("\"about\""), from = data.indexOf("\"from\""), name = data.indexOf("\"name\""),
                    version = data.indexOf("\"quillet\""), sayings = data.indexOf("\"sayings\"");
    EXPECT_TRUE(about < from && from < name && name < version && version < sayings);
}

TEST(SharedCollectionTest, ReaderAcceptsAndRefusesWithTheReason)
{
    using Refusal = SharedCollection::Refusal;
    constexpr auto notOne = Refusal::notACollection;
    struct Case {
        const char* what;
        QJsonObject object;
        std::optional<Refusal> refused; // accepted when absent
    };
    // Both helpers start from a fresh document, so no case sees the change of another.
    auto without = [](const char* key) {
        QJsonObject o = document();
        o.remove(key);
        return o;
    };
    auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject o = document();
        o.insert(key, value);
        return o;
    };
    // 2001 lines of which 2000 have text. The limit applies after blank lines are dropped, so this
    // is accepted, while 2001 lines with text are too many.
    QJsonArray oneBlankOf2001 = lines(2000);
    oneBlankOf2001.append(lineObject("   "));
    QJsonArray allBlank{lineObject(" "), lineObject("\n\t")};
    QJsonArray lineTextNumber{QJsonObject{{"text", 5}}};
    QJsonArray lineKindNumber{QJsonObject{{"text", "a"}, {"kind", 2}}};
    QJsonArray lineWithoutText{QJsonObject{{"credit", "a"}}};
    QJsonArray lineNotObject{"just text"};
    // A null counts as a missing key, which is fine for the credit and the kind but would not be
    // for the text.
    QJsonArray lineNulls{QJsonObject{{"text", "a"}, {"credit", QJsonValue::Null}, {"kind", QJsonValue::Null}}};

    // The version, name and sayings are required; from and about may be missing or null, but a
    // value of the wrong type refuses the file. One bad line refuses the whole document, whereas a
    // blank line is just dropped, and a document with no line left is not a collection. Any whole
    // version number in the table passes, and unknown keys are ignored.
    const Case cases[] = {
        {"2000 lines", document(lines(2000)), std::nullopt},
        {"2001 lines", document(lines(2001)), Refusal::tooManySayings},
        {"2001 lines, one blank", document(oneBlankOf2001), std::nullopt},
        {"no lines", document(QJsonArray()), notOne},
        {"all lines blank", document(allBlank), notOne},
        {"name of spaces", with("name", "   "), notOne},
        {"no version", without("quillet"), notOne},
        {"no name", without("name"), notOne},
        {"no sayings", without("sayings"), notOne},
        {"no from", without("from"), std::nullopt},
        {"no about", without("about"), std::nullopt},
        {"null from", with("from", QJsonValue::Null), std::nullopt},
        {"version 7", with("quillet", 7), std::nullopt},
        {"version as text", with("quillet", "1"), notOne},
        {"version with a fraction", with("quillet", 1.5), notOne},
        {"name as number", with("name", 3), notOne},
        {"from as number", with("from", 3), notOne},
        {"sayings as object", with("sayings", QJsonObject{}), notOne},
        {"line text as number", document(lineTextNumber), notOne},
        {"line kind as number", document(lineKindNumber), notOne},
        {"line without text", document(lineWithoutText), notOne},
        {"line that is no object", document(lineNotObject), notOne},
        {"line with nulls", document(lineNulls), std::nullopt},
        {"readme of any type", with("_readme", 5), std::nullopt},
        {"unknown keys", with("colour", "blue"), std::nullopt},
    };
    for (const Case& c : cases) {
        // Set to the other reason first, so that only the reader can make it right.
        Refusal refusal = c.refused == notOne ? Refusal::tooManySayings : notOne;
        // The reason is written through the pointer, which callers that do not need it leave out.
        const std::optional<SharedCollection> got =
            SharedCollection::fromData(QJsonDocument(c.object).toJson(), &refusal);
        EXPECT_EQ(got.has_value(), !c.refused) << c.what;
        if (c.refused) {
            EXPECT_EQ(refusal, *c.refused) << c.what;
        }
    }

    EXPECT_EQ(read(document(oneBlankOf2001))->sayings.size(), 2000);
    // The version is kept as read and not reset to 1.
    EXPECT_EQ(read(with("quillet", 7))->quillet, 7);
}

TEST(SharedCollectionTest, ReaderRefusesWhatIsNoDocument)
{
    // Covers empty input, text that is not JSON, and JSON without an object at the top. The last
    // one would be accepted if its closing brace were there.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not json"), QByteArray("[]"), QByteArray("\"text\""),
                                    QByteArray("{\"quillet\":1,\"name\":\"a\",\"sayings\":[{\"text\":\"b\"}]")})
        EXPECT_FALSE(SharedCollection::fromData(bytes)) << bytes.toStdString();
}

TEST(SharedCollectionTest, ReaderTrimsTheNameButNotTheLines)
{
    // Kinds are matched by exact case: "verse" is known, "Verse" is not. An unknown word leaves
    // the line without a kind, while a kind of the wrong type refuses the file.
    QJsonObject object = document(QJsonArray{QJsonObject{{"text", "  Be kind  "}, {"kind", "Verse"}},
                                             QJsonObject{{"text", "Go"}, {"kind", "verse"}}});
    object.insert("name", "\n Stoics  ");
    object.remove("from");
    const auto collection = read(object);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->name, "Stoics");
    // A missing key reads as an empty string.
    EXPECT_EQ(collection->from, "");
    EXPECT_EQ(collection->sayings[0], (Line{"  Be kind  ", "", "", "", std::nullopt}));
    EXPECT_EQ(collection->sayings[1].kind, Saying::Kind::verse);
    // A kind that was not understood is not written back.
    EXPECT_FALSE(collection->sayings[0].toJson().contains("kind"));
}

TEST(SharedCollectionTest, OwnJsonFormMakesNoChecks)
{
    // Added collections are kept in this form and read back without the file reader's checks.
    SharedCollection collection;
    collection.name = "Many";
    // Makes 2002 lines, the first of them blank. That leaves 2001 with text, one over the limit,
    // so fromData refuses what fromJson gives back whole, blank line included.
    for (int i = 0; i < 2002; ++i)
        collection.sayings.append(Line{i == 0 ? QString(" ") : QString::number(i), "", "", "", std::nullopt});
    const auto back = SharedCollection::fromJson(collection.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, collection);
    EXPECT_FALSE(SharedCollection::fromData(collection.data()));
}

TEST(SharedCollectionTest, FileName)
{
    struct Case {
        QString name;
        QString fileName;
    };
    // Forbidden characters are removed, not replaced, so "Stoic / Zen" keeps both spaces around
    // the slash. The fallback name is used when nothing but spaces is left, as with " / ";
    // otherwise outer spaces stay. The null character is built from a QChar because it would end a
    // string literal.
    const Case cases[] = {
        {"Stoic / Zen", "Stoic  Zen.quillet"},
        {"Quotes: 2024?", "Quotes 2024.quillet"},
        {"/:\\?%*|\"<>", "Quillet collection.quillet"},
        {"", "Quillet collection.quillet"},
        {"Tab\there\nnew\x7f"
         "line",
         "Tabherenewline.quillet"},
        {QString(QChar(0)) + "\x1f", "Quillet collection.quillet"},
        {QString::fromUtf8("Next\u0085line\u009Fend"), "Nextlineend.quillet"}, // controls of Latin-1 too
        {" / ", "Quillet collection.quillet"},
        {"  Spaced  ", "  Spaced  .quillet"},
        {"Café ☕", "Café ☕.quillet"},
    };
    for (const Case& c : cases) {
        SharedCollection collection;
        collection.name = c.name;
        EXPECT_EQ(collection.fileName(), c.fileName) << c.name.toStdString();
    }
}

TEST(SharedCollectionTest, LongFileNamesAreCutBetweenCharacters)
{
    // Three emoji of 4 bytes and two joiners of 3 bytes make 12 + 6 = 18.
    const QString family = QString::fromUtf8("👨‍👩‍👧"); // one character of 18 bytes
    const QString accent = QString(QChar(0x0301));
    struct Case {
        QString name;
        QString base;
    };
    // The limit is 200 bytes of UTF-8 before the extension. For 195 letters and the family that
    // would be 213, so the family goes as a whole. The e with 150 accents is a single character of
    // 301 bytes, so it is cut between code points instead: 1 + 99 × 2 = 199, and one more accent
    // would make 201. Fifty emoji of 4 bytes fill the 200 exactly.
    const Case cases[] = {
        {QString(200, 'a'), QString(200, 'a')},
        {QString(201, 'a'), QString(200, 'a')},
        {QString(150, QChar(0xE9)), QString(100, QChar(0xE9))},  // 2 bytes each
        {QString(199, 'a') + QChar(0xE9), QString(199, 'a')},    // the last one would not fit
        {QString(195, 'a') + family + "b", QString(195, 'a')},   // no half family
        {"e" + accent.repeated(150), "e" + accent.repeated(99)}, // one character too long for any name
        // Surrogate pairs stay whole and are counted at 4 bytes, whatever script follows them.
        {QString::fromUtf8("😀").repeated(100) + QString::fromUtf8(" क"), QString::fromUtf8("😀").repeated(50)},
    };
    for (const Case& c : cases) {
        SharedCollection collection;
        collection.name = c.name;
        const QString fileName = collection.fileName();
        EXPECT_EQ(fileName, c.base + ".quillet") << c.name.size();
        // The extension ".quillet" is 8 characters long and does not count towards the limit.
        EXPECT_LE(fileName.chopped(8).toUtf8().size(), 200);
    }
}
