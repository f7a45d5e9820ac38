/*
 * Checks SayingListReader against a second reading of the same bytes, made with json::parse and
 * Saying::fromJson. expectSameReading runs both and requires that they accept or refuse alike and
 * give equal sayings. Three tests feed it documents: a hand-written list, objects that wrap the
 * list, and a real record damaged at random. The other two state their expected sayings
 * themselves, for lone surrogate escapes and for what the JSON writer produces.
 */
#include "core/json.h"
#include "core/saying_list_reader.h"
#include "core/uuid_text.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRandomGenerator>

using namespace quillet;

namespace {

// Lone surrogates read as U+FFFD; QJsonDocument on its own may keep them as they are.
QString withoutLoneSurrogates(QString text)
{
    // A high surrogate followed by a low one is a valid pair, and the extra step of the index
    // skips its second half. Any other surrogate is replaced in place, one unit for one, so the
    // size stays the same. In D83D D83D DE00 the first unit becomes U+FFFD and the pair after it
    // stays.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar(0xFFFD);
    }
    return text;
}

// What the document-based reading gives: the whole document through QJsonDocument, then every
// element through Saying::fromJson. A record without a readable "id" or "addedAt" gets a fresh
// one in both readings; those two fields are then left out of the comparison.
struct Reading {
    // No value means the bytes were refused; an empty list is a successful reading of a document
    // such as "[ ]".
    std::optional<QList<Saying>> sayings;
    // One flag for each saying, at the same index. They are meaningful only when sayings has a
    // value, because a refusal partway leaves the flags gathered so far.
    QList<bool> freshIds, freshDates;
};

Reading readWithDocument(const QByteArray& bytes, SayingListReader::Form form)
{
    Reading reading;
    const std::optional<QJsonValue> document = json::parse(bytes);
    if (!document)
        return reading;
    QJsonValue list = *document;
    // An object without "sayings" gives an undefined value here, which the array check below
    // refuses. In the list form an object reaches that check unchanged and is refused too.
    if (form == SayingListReader::Form::listOrWrapped && list.isObject())
        list = list.toObject().value(QLatin1String("sayings"));
    if (!list.isArray())
        return reading;
    // Collected apart from the result and stored at the very end, so one bad element refuses the
    // whole document instead of giving a shorter list.
    QList<Saying> sayings;
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject())
            return reading;
        const QJsonObject object = element.toObject();
        std::optional<Saying> saying = Saying::fromJson(object, json::DateCoding::iso8601);
        if (!saying)
            return reading;
        // Every string a saying takes from the document needs this, here and in the two steps
        // below; otherwise a lone surrogate kept by QJsonDocument would show up as a difference
        // between the readings.
        for (QString* text : {&saying->text, &saying->credit, &saying->work, &saying->link, &saying->note})
            *text = withoutLoneSurrogates(*text);
        for (QString& theme : saying->themes)
            theme = withoutLoneSurrogates(theme);
        if (saying->collectionID)
            saying->collectionID = withoutLoneSurrogates(*saying->collectionID);
        // A null value and a missing key are different in Qt, isNull and isUndefined, but both
        // lead to a fresh id. An id that is present but malformed does not come this far, since
        // fromJson refuses the record.
        reading.freshIds.append(object.value(QLatin1String("id")).isNull() ||
                                object.value(QLatin1String("id")).isUndefined());
        reading.freshDates.append(object.value(QLatin1String("addedAt")).isNull() ||
                                  object.value(QLatin1String("addedAt")).isUndefined());
        sayings.append(*saying);
    }
    reading.sayings = sayings;
    return reading;
}

// Both readings agree on whether the bytes are a list of sayings, and on every saying.
void expectSameReading(const QByteArray& bytes, SayingListReader::Form form = SayingListReader::Form::list)
{
    // Names the document in any failure below, cut to 400 bytes because some documents hold
    // thousands of brackets.
    SCOPED_TRACE(bytes.left(400).toStdString());
    const Reading expected = readWithDocument(bytes, form);
    QString error;
    std::optional<QList<Saying>> actual = SayingListReader::read(bytes, form, &error);
    // Has to come before the sayings are compared, as it guards the access to expected.sayings. A
    // failed ASSERT leaves this helper but not the test that called it, so callers go on to their
    // next document.
    ASSERT_EQ(actual.has_value(), expected.sayings.has_value()) << error.toStdString();
    if (!actual)
        return;
    // Equal sizes make the index of the loop valid for the expected list and for both lists of
    // flags.
    ASSERT_EQ(actual->size(), expected.sayings->size());
    for (qsizetype i = 0; i < actual->size(); ++i) {
        // Works on a copy, in which an id or date made up during reading is overwritten with the
        // expected one. Each reading makes its own, so they would differ even when everything read
        // from the bytes agrees.
        Saying mine = (*actual)[i];
        if (expected.freshIds[i])
            mine.id = (*expected.sayings)[i].id;
        if (expected.freshDates[i])
            mine.addedAt = (*expected.sayings)[i].addedAt;
        EXPECT_EQ(mine, (*expected.sayings)[i]);
    }
}

// A record that uses every key, escapes and characters beyond ASCII.
const QByteArray fullRecord = R"({
    "addedAt" : "2024-03-01T08:00:00Z",
    "collectionID" : "",
    "credit" : "Rumi \u00e9\ud83d\ude00 \"quoted\"",
    "id" : "6f1d0b2c-8c55-4e3a-9a57-2d4e7c1b9f10",
    "isResting" : true,
    "kind" : "verse",
    "lastShownAt" : "2024-03-02T09:30:00+02:00",
    "link" : "https:\/\/example.org\/a",
    "modifiedAt" : "2024-03-01T08:00:01-05:30",
    "note" : "two\nlines\twith tab \\ and caf\u00E9",
    "rating" : 4,
    "text" : "Out beyond ideas of wrongdoing — there is a field. 😀",
    "themes" : [ "love", "\u004Cife", "" ],
    "timesShown" : -4,
    "work" : "Masnavi",
    "extra" : {"nested" : [1, 2.5e3, -0, true, false, null, {"x" : "y"}]}
  })";

} // namespace

TEST(SayingListReaderTest, ReadsWhatTheDocumentReadingReads)
{
    // The groups below are a guide for the reader; what is checked is that both readings agree on
    // each document. The arrays with an explicit size contain zero bytes, at which a plain C
    // string would end: 18 and 15 count every byte, including the final zero of the second. The
    // runs of 1021, 1022 and 1023 brackets sit inside the list and its object, so the nesting
    // reaches 1023, 1024 and 1025 levels and tests the depth limit from both sides.
    const QList<QByteArray> documents{
        "[" + fullRecord + "]",
        "[" + fullRecord + "," + fullRecord + "]",
        "\xEF\xBB\xBF [ ]\r\n",
        R"([{"text":"only text"}])",
        R"([{"text":"a","rating":9,"timesShown":1e2},{"text":"b","rating":-2.0}])",
        R"([{"text":"a","source":"Old","credit":null}])",
        R"([{"text":"a","source":"Old","credit":""}])",
        R"([{"text":"a","source":7,"credit":"New"}])",
        R"([{"text":"a","kind":"Quote"},{"text":"b","kind":"noteToSelf"}])",
        R"([{"te\u0078t":"escaped key","\u0069d":"6F1D0B2C-8C55-4E3A-9A57-2D4E7C1B9F10"}])",
        R"([{"text":"first","text":"last","rating":"x","rating":2}])",
        R"([{"text":"a","id":null,"addedAt":null,"kind":null,"themes":null,"collectionID":null}])",
        R"([{"text":"a","rating":1.,"timesShown":.5e1}])",
        R"([{"text":"a","rating":1e-310}])",
        R"([{"text":"a","timesShown":9223372036854775807}])",
        R"([{"text":"a","timesShown":-9223372036854775808}])",
        R"([{"text":"a","unknown\u0000":"\b\f\/\x"}])",
        "[{\"text\":\"raw \x01 control and \x7f delete\"}]",
        QByteArray("[{\"text\":\"a\0b\\\0\"}]", 18),
        "[{\"text\":\"\\\xC3\x64\"}]",
        R"([{"text":"\ud83d\ude00\ude00 \ud83d\u0041 \udbff\udfff"}])",
        // Refused: syntax.
        "",
        " ",
        "[",
        "[{}",
        "[{\"text\":\"a\"},]",
        "[{\"text\":\"a\",}]",
        "[{\"text\" \"a\"}]",
        "[{text:\"a\"}]",
        "[{\"text\":\"a\"}] x",
        "[{\"text\":\"a\"}]\v",
        "\xEF\xBB\xBF\xEF\xBB\xBF[]",
        " \xEF\xBB\xBF[]",
        R"([{"text":"a","rating":01}])",
        R"([{"text":"a","rating":+1}])",
        R"([{"text":"a","rating":1e}])",
        R"([{"text":"a","rating":-}])",
        R"([{"text":"a","rating":1e400}])",
        R"([{"text":"a","rating":1e-400}])",
        R"([{"text":"a","rating":Infinity}])",
        R"([{"text":"a","x":tru}])",
        R"([{"text":"a","x":truex}])",
        R"([{"text":"\u12G4"}])",
        R"([{"text":"\u00"}])",
        "[{\"text\":\"\\\xC3\xA9\"}]",
        "[{\"text\":\"\xC3\"}]",
        "[{\"text\":\"\xC0\xAF\"}]",
        "[{\"text\":\"\xED\xA0\x80\"}]",
        "[{\"text\":\"\xF4\x90\x80\x80\"}]",
        "[{\"text\":\"\xE0\x80\x80\"}]",
        QByteArray("[{\"text\":\"a\"}]\0", 15),
        "[{\"text\":\"unterminated}]",
        "[{\"text\":\"a\",\"x\":" + QByteArray(1021, '[') + QByteArray(1021, ']') + "}]",
        "[{\"text\":\"a\",\"x\":" + QByteArray(1022, '[') + QByteArray(1022, ']') + "}]",
        "[{\"text\":\"a\",\"x\":" + QByteArray(1023, '[') + QByteArray(1023, ']') + "}]",
        // Refused: not a list of sayings.
        R"({"text":"a"})",
        R"("text")",
        "5",
        "[1]",
        R"([{"text":"a"},[]])",
        R"([{"credit":"no text"}])",
        R"([{"text":null}])",
        R"([{"text":5}])",
        R"([{"text":"a","id":"not-an-id"}])",
        R"([{"text":"a","id":"6F1D0B2C-8C55-4E3A-9A57-2D4E7C1B9F1"}])",
        R"([{"text":"a","id":7}])",
        R"([{"text":"a","kind":1}])",
        R"([{"text":"a","themes":["a",1]}])",
        R"([{"text":"a","themes":"a"}])",
        R"([{"text":"a","rating":2.5}])",
        R"([{"text":"a","rating":"3"}])",
        R"([{"text":"a","timesShown":1e19}])",
        R"([{"text":"a","isResting":1}])",
        R"([{"text":"a","addedAt":"2024-02-30T08:00:00Z"}])",
        R"([{"text":"a","addedAt":"2024-03-01T08:00:00.5Z"}])",
        R"([{"text":"a","addedAt":"2024-03-01 08:00:00Z"}])",
        R"([{"text":"a","addedAt":726220800}])",
        R"([{"text":"a","modifiedAt":"2024-03-01T24:00:00Z"}])",
        R"([{"text":"a","lastShownAt":"2024-03-01T08:00:00+24:00"}])",
        R"([{"text":"a","collectionID":false}])",
    };
    for (const QByteArray& document : documents)
        expectSameReading(document);
}

TEST(SayingListReaderTest, ReadsTheWrappedFormOnlyWhenAsked)
{
    // With "sayings" given twice the last one counts, so a reader cannot settle on the first: in
    // the second document the first list is invalid but replaced, in the third a good list is
    // replaced by an object. The last document has a complete list and then a stray comma, so the
    // text after the list must be checked as well.
    const QList<QByteArray> documents{
        R"({"version":2,"sayings":[{"text":"a"}]})",
        R"({"sayings":[{"rating":1}],"sayings":[{"text":"the last one counts"}]})",
        R"({"sayings":[{"text":"a"}],"sayings":{"text":"not a list"}})",
        R"({"other":[{"text":"a"}]})",
        R"({})",
        R"({"sayings":[{"text":"a"}],})",
    };
    for (const QByteArray& document : documents) {
        expectSameReading(document, SayingListReader::Form::listOrWrapped);
        // Each of these documents is an object at the top, which the plain list form must refuse.
        EXPECT_FALSE(SayingListReader::read(document, SayingListReader::Form::list));
    }
}

TEST(SayingListReaderTest, LoneSurrogateEscapesReadAsReplacementCharacters)
{
    // The raw string passes the escapes on as JSON text. The expected text is written out by hand
    // because the comparison reading gets its replacement characters from a helper in these tests.
    const std::optional<QList<Saying>> sayings =
        SayingListReader::read(R"([{"text":"a\ud83db \ude00\ud83d\ude00 \ud83d\ud83d","themes":["\udfff"]}])");
    ASSERT_TRUE(sayings);
    // The high surrogate before "b" and the low one after the space stand alone and are replaced.
    // The next two escapes form U+1F600, and two high ones in a row give two replacements.
    EXPECT_EQ(sayings->at(0).text, QString::fromUtf16(u"a\uFFFDb \uFFFD\U0001F600 \uFFFD\uFFFD"));
    EXPECT_EQ(sayings->at(0).themes, QStringList{QString(QChar(0xFFFD))});
}

TEST(SayingListReaderTest, AgreesWithTheDocumentReadingOnDamagedFiles)
{
    // Every kind of small damage to a real file, at random places: a changed byte, a lost byte,
    // a doubled byte.
    const QByteArray original =
        "[" + fullRecord + ",\n" +
        R"({"text":"second","id":"6F1D0B2C-8C55-4E3A-9A57-2D4E7C1B9F11","addedAt":"2024-03-01T08:00:00Z"})" + "]";
    // Holds JSON punctuation, digits, letters used in escapes and literals, control characters,
    // and single bytes of longer UTF-8 sequences, so that a swap often hits the grammar or the
    // encoding.
    const QByteArray replacements = "\"\\{}[]:,.-+eE0123456789 \t\nxtufnl\x01\x7f\x80\xC3\xBF\xED";
    // The fixed seed gives the same 4000 damaged texts on each run, so a failure can be repeated.
    QRandomGenerator random(24);
    for (int round = 0; round < 4000; ++round) {
        QByteArray damaged = original;
        // The upper bound is excluded, so the position is a valid index for all three kinds of
        // damage.
        const qsizetype at = random.bounded(damaged.size());
        switch (random.bounded(3)) {
        case 0:
            damaged[at] = replacements[random.bounded(replacements.size())];
            break;
        case 1:
            damaged.remove(at, 1);
            break;
        case 2:
            damaged.insert(at, damaged[at]);
            break;
        }
        // Damage inside a string may leave a valid list, so no refusal is expected here, only
        // agreement.
        expectSameReading(damaged);
        // Ends the test at the first difference; an ASSERT inside the helper would not stop this
        // loop.
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(SayingListReaderTest, ReadsBackWhatTheStoreWrites)
{
    QList<Saying> sayings;
    for (int i = 0; i < 3; ++i) {
        // The optional values vary with i so that each is written both present and absent: the
        // first saying has no kind, only the second has the optional date and only the third
        // "stoics". The text needs escapes for quotes and a line break, and 0x1F is a control
        // character. The dates are whole seconds, since a time with a fraction is among the
        // refused documents above.
        Saying saying(QUuid::createUuid(), QStringLiteral("Saying %1 / \"quoted\" \u00e9 \U0001F600\n").arg(i),
                      QStringLiteral("Someone"), i == 0 ? std::nullopt : std::optional(Saying::Kind::quote), QString(),
                      QStringLiteral("https://example.org/%1").arg(i), {QStringLiteral("calm")}, QString(QChar(0x1F)),
                      i, i == 2, Date(700000000 + i), Date(700000100),
                      i == 1 ? std::optional(Date(700000200)) : std::nullopt, i * 3,
                      i == 2 ? std::optional(QStringLiteral("stoics")) : std::nullopt);
        sayings.append(saying);
    }
    // Pretty layout and escaped slashes make the reader deal with white space between tokens and
    // with "\/" in the links.
    json::StreamWriter writer(json::Layout::pretty, json::Slashes::escaped);
    writer.beginArray();
    for (const Saying& saying : sayings)
        saying.writeJson(writer, json::DateCoding::iso8601);
    writer.endArray();
    // Compares the optional itself with the list, so a refusal fails as well. Ids and dates are
    // all written, so nothing has to be left out of the comparison.
    EXPECT_EQ(SayingListReader::read(writer.take()), sayings);
}
