/*
 * Checks how collections of sayings are read, written, filtered, named and given their ids. The
 * conversion tests start from a SharedCollection made by shared(), turn it into a SayingCollection
 * with collection(), and compare names, texts and ids with digests worked out by hand. The bundled
 * library is checked against the raw JSON resource it is loaded from, entry by entry in the same
 * order. Two tests change state outside their own objects, a translator installed in the
 * application and a frozen clock, and each keeps that change within its own body.
 */
#include "core/clock.h"
#include "core/collection_store.h"
#include "core/json.h"
#include "core/saying_collection.h"
#include "core/shared_collection.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTranslator>

using namespace quillet;

namespace {

using Line = SharedCollection::Line;

// The description is fixed to "Old words", which the conversion tests expect back as the blurb.
// Ids depend on name and sender alone, so tests of the collection id can pass an empty list of
// lines.
SharedCollection shared(const QString& name, const QString& from, const QList<Line>& lines)
{
    SharedCollection collection;
    collection.name = name;
    collection.from = from;
    collection.about = "Old words";
    collection.sayings = lines;
    return collection;
}

// Answers for a few keys, as a translation file would.
class FixedTranslator : public QTranslator {
public:
    explicit FixedTranslator(QHash<QString, QString> entries) : entries_(std::move(entries)) {}
    // A QTranslator that has loaded no file counts as empty, and installTranslator() returns false
    // for an empty one. Without this override the assertion on the installation would fail.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string tells Qt that this translator has no entry, so texts of other contexts
        // pass through untouched.
        if (QLatin1String(context) != QLatin1String("Collections"))
            return {};
        // value() gives a null string for an unknown key, which again means "no entry". The test
        // of the missing blurb relies on that to reach the default text.
        return entries_.value(QString::fromUtf8(source));
    }

private:
    QHash<QString, QString> entries_;
};

} // namespace

TEST(CollectionMixTest, RawValuesSharesAndOrder)
{
    // One row ties a mix to its stored name and to the share of the user's own sayings. The shares
    // 0.75, 0.5 and 0.25 are exact in binary, so they can be compared with EXPECT_EQ.
    struct Case {
        CollectionMix mix;
        const char* raw;
        double share;
    };
    const Case cases[] = {{CollectionMix::mostlyMine, "mostlyMine", 0.75},
                          {CollectionMix::halfAndHalf, "halfAndHalf", 0.5},
                          {CollectionMix::mostlyCollections, "mostlyCollections", 0.25}};
    // Collected from the table, so the order of its rows is also the order allMixes() must have. A
    // new mix needs a row at the matching place.
    QList<CollectionMix> order;
    for (const Case& c : cases) {
        EXPECT_EQ(mixRawValue(c.mix), c.raw);
        EXPECT_EQ(mixFromRawValue(c.raw), c.mix);
        EXPECT_EQ(ownShare(c.mix), c.share);
        order.append(c.mix);
    }
    EXPECT_EQ(allMixes(), order);
    // Raw names must match to the letter: another case, a leading space or an empty string gives
    // no value instead of a nearest guess.
    for (const char* wrong : {"MostlyMine", "mostlymine", "halfandhalf", " halfAndHalf", ""})
        EXPECT_FALSE(mixFromRawValue(wrong)) << wrong;
}

TEST(SayingCollectionTest, ResourceFormReadsAndWrites)
{
    const QJsonObject saying{{"id", "87200494-B830-54D4-A1B8-78AA55E2A5B4"},
                             {"text", "Slow and steady"},
                             {"addedAt", 788918400.0},
                             {"kind", "proverb"}};
    // The language is an explicit null here, which must read the same as a missing key.
    const QJsonObject object{{"id", "proverbs"},
                             {"name", "Proverbs"},
                             {"blurb", "Old"},
                             {"sayings", QJsonArray{saying}},
                             {"language", QJsonValue::Null}};

    const auto collection = SayingCollection::fromJson(object);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->id, "proverbs");
    EXPECT_FALSE(collection->language);
    EXPECT_FALSE(collection->isAdded);
    EXPECT_EQ(collection->from, "");
    ASSERT_EQ(collection->sayings.size(), 1);
    EXPECT_EQ(collection->sayings[0].id, QUuid::fromString(QStringLiteral("87200494-B830-54D4-A1B8-78AA55E2A5B4")));
    EXPECT_EQ(collection->sayings[0].addedAt, Date(788918400.0)); // seconds since 2001

    const QJsonObject written = collection->toJson();
    // QJsonObject::keys() is sorted, so the list can be compared directly. An unset language is
    // left out instead of being written as null, and the sender and the added flag are not written
    // either.
    EXPECT_EQ(written.keys(), (QStringList{"blurb", "id", "name", "sayings"}));
    SayingCollection withLanguage = *collection;
    withLanguage.language = "en";
    EXPECT_EQ(withLanguage.toJson().value("language").toString(), "en");
    EXPECT_EQ(SayingCollection::fromJson(withLanguage.toJson()), withLanguage);

    // Each round removes one key from a fresh copy, so a failure points to that key alone. An
    // absent key must refuse the whole collection and not fall back to an empty value.
    for (const char* required : {"id", "name", "blurb", "sayings"}) {
        QJsonObject missing = object;
        missing.remove(required);
        EXPECT_FALSE(SayingCollection::fromJson(missing)) << required;
    }
    QJsonObject badSaying = object;
    badSaying["sayings"] = QJsonArray{QJsonObject{{"text", "x"}, {"addedAt", "2020-01-01T00:00:00Z"}}};
    EXPECT_FALSE(SayingCollection::fromJson(badSaying)); // the resource carries numeric dates
}

TEST(SayingCollectionTest, LanguageFilterKeepsMatchingAndUnmarkedCollections)
{
    const QList<SayingCollection> all{
        SayingCollection("a", "A", "", {}, QString("en")), SayingCollection("b", "B", "", {}, std::nullopt),
        SayingCollection("c", "C", "", {}, QString("de")), SayingCollection("d", "D", "", {}, QString("EN"))};
    // Reduces a list to its ids in order, so the expectations below check the order as well as the
    // selection.
    auto ids = [](const QList<SayingCollection>& list) {
        QStringList result;
        for (const SayingCollection& c : list)
            result.append(c.id);
        return result;
    };
    // "b" has no language and passes both filters. "d" is marked "EN" and is dropped for "en",
    // because the codes are compared with their case. Without a wanted language nothing is
    // filtered out.
    EXPECT_EQ(ids(collectionsFor(QString("en"), all)), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(collectionsFor(QString("de"), all)), (QStringList{"b", "c"}));
    EXPECT_EQ(ids(collectionsFor(std::nullopt, all)), (QStringList{"a", "b", "c", "d"}));
}

TEST(SayingCollectionTest, LocalizedTextsComeFromTranslationsWithTheRecordAsDefault)
{
    const SayingCollection shipped("proverbs", "Proverbs", "Old sayings", {});
    EXPECT_EQ(shipped.localizedName(), "Proverbs");
    EXPECT_EQ(shipped.localizedBlurb(), "Old sayings");

    // The second key holds the id that the Stoics collection of Ann gets. The entry would
    // therefore be found if an added collection were looked up, which makes the check on its name
    // meaningful.
    FixedTranslator translator(
        {{"collection.proverbs.name", "Sprichwörter"}, {"collection.added-bba9e417fd9d73e3.name", "Übersetzt"}});
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const SayingCollection added = shared("Stoics", "Ann", {Line{"Be brave", "", "", "", std::nullopt}}).collection();
    // The same object gave "Proverbs" before the translator was installed. The text is looked up
    // on each call and must not be kept from an earlier one.
    EXPECT_EQ(shipped.localizedName(), "Sprichwörter");
    EXPECT_EQ(shipped.localizedBlurb(), "Old sayings"); // no entry for the blurb
    EXPECT_EQ(added.localizedName(), "Stoics");         // added collections are never translated
    EXPECT_EQ(added.localizedBlurb(), "Old words");
    QCoreApplication::removeTranslator(&translator);
}

TEST(SharedCollectionIdentityTest, IdsAreDigestsOfLowerCasedNameAndSender)
{
    // printf '%s' 'stoics|ann' | sha256sum
    //   bba9e417fd9d73e3aa1965a0b0a31fd059ed90c161c8d27790da7355b1c0563d
    EXPECT_EQ(shared("Stoics", "Ann", {}).id(), "added-bba9e417fd9d73e3");
    // Both spellings lower to "stoics|ann". The id is "added-" and the first 16 hex digits of the
    // digest, so a change to the lowering or the cut gives known collections new ids.
    EXPECT_EQ(shared("STOICS", "ann", {}).id(), "added-bba9e417fd9d73e3");
    // printf '%s' 'été|zoë' | sha256sum: 6b6b620b2fd9a4b0...
    EXPECT_EQ(shared("ÉTÉ", "ZOË", {}).id(), "added-6b6b620b2fd9a4b0");
    // Lowering must reach letters beyond ASCII: "É" becomes "é" and "Ë" becomes "ë" before the
    // text is hashed.
    EXPECT_EQ(shared("Été", "Zoë", {}).id(), "added-6b6b620b2fd9a4b0");
    EXPECT_NE(shared("Stoics", "Bob", {}).id(), shared("Stoics", "Ann", {}).id());
    // The separator keeps name and sender apart.
    EXPECT_NE(shared("ab", "c", {}).id(), shared("a", "bc", {}).id());
}

TEST(SharedCollectionIdentityTest, ConversionGivesStableSayingsAndDropsRepeatedLines)
{
    // Converted sayings take their addedAt from the clock. Freezing it lets the whole saying be
    // compared with an expected one further down.
    const clock::Override frozen(Date(740000000));
    const SharedCollection source =
        shared("Stoics", "Ann",
               {Line{"  Be brave\n", "Seneca", "Letters", "https://example.org", Saying::Kind::quote},
                Line{"Endure", "", "", "", std::nullopt},
                Line{"\u201CBE   brave!\u201D", "Someone else", "", "", std::nullopt}, // the same text key
                Line{"", "", "", "", std::nullopt}});
    const SayingCollection collection = source.collection();

    EXPECT_EQ(collection.id, "added-bba9e417fd9d73e3");
    EXPECT_EQ(collection.name, "Stoics");
    EXPECT_EQ(collection.blurb, "Old words");
    EXPECT_EQ(collection.from, "Ann");
    EXPECT_TRUE(collection.isAdded);
    EXPECT_FALSE(collection.language);
    // Four lines give three sayings. The third line has the key "be brave" once quotes, case,
    // repeated spaces and the final mark are ignored, so the first line wins and "Someone else" is
    // lost.
    ASSERT_EQ(collection.sayings.size(), 3);

    // printf '%s' 'added-bba9e417fd9d73e3|be brave' | sha256sum
    //   77d027b100e8c98320512dd7f9510f1c33ed87bb790207c3c9fd9ef12ee0d265
    const Saying expected(QUuid::fromString(QStringLiteral("77D027B1-00E8-C983-2051-2DD7F9510F1C")), "Be brave",
                          "Seneca", Saying::Kind::quote, "Letters", "https://example.org", {"Stoics"}, "", 0, false,
                          Date(740000000), std::nullopt, std::nullopt, 0, QString("added-bba9e417fd9d73e3"));
    // The id is the first 16 bytes of the digest over the collection id, "|" and the text key,
    // laid out as a UUID. The text is trimmed, the collection's name becomes the theme, and the
    // collection's id is kept in the saying.
    EXPECT_EQ(collection.sayings[0], expected);
    EXPECT_EQ(collection.sayings[1].text, "Endure");
    EXPECT_EQ(collection.sayings[2].text, ""); // the store's own file keeps blank lines

    // Every start and every device derives the same ids.
    EXPECT_EQ(source.collection().sayings[1].id, collection.sayings[1].id);
    // The same line in another collection is another saying.
    const SayingCollection other = shared("Cynics", "Ann", source.sayings).collection();
    EXPECT_NE(other.sayings[0].id, collection.sayings[0].id);
    EXPECT_EQ(other.sayings[0].text, "Be brave");
}

TEST(BundledLibraryTest, ResourceLoadsAndEverySayingHasAFixedId)
{
    const QList<SayingCollection> library = CollectionStore::bundledLibrary(std::nullopt);
    QFile file(":/quillet/core/collections.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto document = json::parse(file.readAll());
    ASSERT_TRUE(document && document->isArray());
    const QJsonArray raw = document->toArray();

    ASSERT_GE(library.size(), 4);
    // Fatal on purpose: the loop pairs library[c] with raw[c], and a shorter list would be read
    // past its end.
    ASSERT_EQ(library.size(), raw.size());
    QSet<QString> collectionIDs;
    // Kept outside the loop over collections, so an id used in two different collections is found
    // too.
    QSet<QUuid> sayingIDs;
    for (qsizetype c = 0; c < library.size(); ++c) {
        const SayingCollection& collection = library[c];
        SCOPED_TRACE(collection.id.toStdString());
        EXPECT_FALSE(collectionIDs.contains(collection.id));
        collectionIDs.insert(collection.id);
        EXPECT_EQ(collection.language, QString("en"));
        EXPECT_FALSE(collection.name.isEmpty());
        EXPECT_FALSE(collection.blurb.isEmpty());
        EXPECT_GE(collection.sayings.size(), 30);
        EXPECT_LE(collection.sayings.size(), 80);
        const QJsonArray rawSayings = raw[c].toObject().value("sayings").toArray();
        ASSERT_EQ(rawSayings.size(), collection.sayings.size());
        for (qsizetype s = 0; s < rawSayings.size(); ++s) {
            // A saying without an id would get a fresh one at every start and lose its state.
            const QString id = rawSayings[s].toObject().value("id").toString();
            ASSERT_FALSE(id.isEmpty()) << collection.sayings[s].text.toStdString();
            EXPECT_EQ(collection.sayings[s].id, QUuid::fromString(id));
            EXPECT_FALSE(sayingIDs.contains(collection.sayings[s].id)) << id.toStdString();
            sayingIDs.insert(collection.sayings[s].id);
            EXPECT_FALSE(collection.sayings[s].text.trimmed().isEmpty());
        }
    }

    // Each collection was checked above to be marked "en", so this filter must keep the whole
    // library and "de" must leave nothing.
    EXPECT_EQ(CollectionStore::bundledLibrary(QString("en")), library);
    EXPECT_TRUE(CollectionStore::bundledLibrary(QString("de")).isEmpty());
}
