/*
 * Converts collections of sayings to and from JSON, picks the name and blurb to show, filters
 * collections by language, and maps a mix to its share and raw name. Reading gathers fields and
 * failures in one ObjectReader, and a collection is built after its fields and sayings have all
 * been accepted. Display texts are looked up at each call, so they follow the translators
 * installed at that moment while the fields keep their own text.
 */
#include "saying_collection.h"

#include "json.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace quillet {

namespace {

// The translation of a shipped collection's text, or the text itself when there is none
// (translate() hands the key back unchanged then).
QString translated(const QString& id, QLatin1StringView field, const QString& fallback)
{
    // With id "sea" and field "name" the key is "collection.sea.name". It stays in a named
    // variable because translate() takes a bare pointer into it and the comparison below needs the
    // same bytes.
    const QByteArray key = QStringLiteral("collection.%1.%2").arg(id, field).toUtf8();
    const QString result = QCoreApplication::translate("Collections", key.constData());
    if (result == QString::fromUtf8(key))
        return fallback;
    return result;
}

} // namespace

SayingCollection::SayingCollection(QString id, QString name, QString blurb, QList<Saying> sayings,
                                   std::optional<QString> language)
    : id(std::move(id)), name(std::move(name)), blurb(std::move(blurb)), sayings(std::move(sayings)),
      language(std::move(language))
{}

QString SayingCollection::localizedName() const
{
    return isAdded ? name : translated(id, QLatin1StringView("name"), name);
}

QString SayingCollection::localizedBlurb() const
{
    return isAdded ? blurb : translated(id, QLatin1StringView("blurb"), blurb);
}

std::optional<SayingCollection> SayingCollection::fromJson(const QJsonObject& object, QString* error)
{
    json::ObjectReader reader(object);
    const std::optional<QString> id = reader.string(u"id");
    const std::optional<QString> name = reader.string(u"name");
    const std::optional<QString> blurb = reader.string(u"blurb");
    const std::optional<QJsonArray> sayings = reader.array(u"sayings");
    const std::optional<QString> language = reader.string(u"language");
    // A field of the wrong type also comes back empty, so each check first asks whether the reader
    // has failed. That keeps the earlier, more exact error from being replaced by "has no ...".
    if (!reader.failed() && !id)
        reader.fail(QStringLiteral("The collection has no \"id\"."));
    if (!reader.failed() && !name)
        reader.fail(QStringLiteral("The collection has no \"name\"."));
    if (!reader.failed() && !blurb)
        reader.fail(QStringLiteral("The collection has no \"blurb\"."));
    if (!reader.failed() && !sayings)
        reader.fail(QStringLiteral("The collection has no \"sayings\"."));
    QList<Saying> list;
    // Past this test the sayings array is known to be present, so dereferencing it is valid.
    if (!reader.failed()) {
        list.reserve(sayings->size());
        for (const QJsonValue& value : *sayings) {
            if (!value.isObject()) {
                reader.fail(QStringLiteral("A saying is not an object."));
                break;
            }
            QString sayingError;
            std::optional<Saying> saying =
                Saying::fromJson(value.toObject(), json::DateCoding::secondsSince2001, &sayingError);
            // One unreadable saying rejects the whole collection, so a caller gets the full list
            // or nothing.
            if (!saying) {
                reader.fail(sayingError);
                break;
            }
            list.append(std::move(*saying));
        }
    }
    if (reader.failed()) {
        // The caller's string is written on failure alone; after a success it still holds whatever
        // it held before.
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return SayingCollection(*id, *name, *blurb, std::move(list), language);
}

QJsonObject SayingCollection::toJson() const
{
    QJsonArray list;
    for (const Saying& saying : sayings)
        list.append(saying.toJson(json::DateCoding::secondsSince2001));
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("blurb"), blurb},
        {QStringLiteral("sayings"), list},
    };
    // The key is left out rather than written empty, so reading the object back gives an absent
    // language again.
    if (language)
        object.insert(QStringLiteral("language"), *language);
    return object;
}

QList<SayingCollection> collectionsFor(const std::optional<QString>& language, QList<SayingCollection> collections)
{
    if (language) {
        // The list is the function's own copy, so removing from it leaves the caller's list as it
        // was. For "de", a "de" collection and one without a language stay, while "en" and "de-AT"
        // go.
        collections.removeIf([&](const SayingCollection& collection) {
            return collection.language && *collection.language != *language;
        });
    }
    return collections;
}

double ownShare(CollectionMix mix)
{
    switch (mix) {
    case CollectionMix::mostlyMine:
        return 0.75;
    case CollectionMix::halfAndHalf:
        return 0.5;
    case CollectionMix::mostlyCollections:
        return 0.25;
    }
    // Reached just for a value outside the enumerators, which is treated like mostlyMine.
    return 0.75;
}

QString mixRawValue(CollectionMix mix)
{
    switch (mix) {
    case CollectionMix::mostlyMine:
        return QStringLiteral("mostlyMine");
    case CollectionMix::halfAndHalf:
        return QStringLiteral("halfAndHalf");
    case CollectionMix::mostlyCollections:
        return QStringLiteral("mostlyCollections");
    }
    return {};
}

std::optional<CollectionMix> mixFromRawValue(const QString& raw)
{
    // Comparing against mixRawValue() keeps both directions in step, but a new mix must also be
    // added to allMixes() or its raw name will not be recognised here.
    for (CollectionMix mix : allMixes()) {
        if (mixRawValue(mix) == raw)
            return mix;
    }
    return std::nullopt;
}

const QList<CollectionMix>& allMixes()
{
    static const QList<CollectionMix> mixes{CollectionMix::mostlyMine, CollectionMix::halfAndHalf,
                                            CollectionMix::mostlyCollections};
    return mixes;
}

} // namespace quillet
