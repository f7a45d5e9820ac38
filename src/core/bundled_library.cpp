// The shipped collections, compiled into the core as a Qt resource.

#include "collection_store.h"

#include "json.h"
#include "safe_file.h"

#include <QJsonArray>

// A resource in a static library must be registered by name from the global namespace.
static void registerShippedCollections()
{
    Q_INIT_RESOURCE(shipped_collections);
}

namespace quillet {

namespace {

constexpr QLatin1StringView resourcePath{":/quillet/core/collections.json"};

std::optional<QList<SayingCollection>> decodedLibrary(const QByteArray& bytes)
{
    const std::optional<QJsonValue> document = json::parse(bytes);
    if (!document || !document->isArray())
        return std::nullopt;
    QList<SayingCollection> list;
    for (const QJsonValue& element : document->toArray()) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<SayingCollection> collection = SayingCollection::fromJson(element.toObject());
        if (!collection)
            return std::nullopt;
        list.append(std::move(*collection));
    }
    return list;
}

} // namespace

QList<SayingCollection> CollectionStore::bundledLibrary(const std::optional<QString>& language)
{
    static const bool registered = (registerShippedCollections(), true);
    Q_UNUSED(registered);
    const SafeFile::ReadResult file = SafeFile::read(QString(resourcePath));
    if (!file.ok())
        return {};
    std::optional<QList<SayingCollection>> library = decodedLibrary(file.bytes);
    if (!library)
        return {};
    return collectionsFor(language, std::move(*library));
}

} // namespace quillet
