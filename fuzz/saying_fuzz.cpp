// Sayings as the sayings file (ISO dates) and the shipped collections (seconds since 2001) code
// them.

#include "fuzz_check.h"

#include "core/json.h"
#include "core/saying.h"

#include <QJsonArray>

using namespace quillet;

namespace {

void roundTrip(const QJsonObject& object, json::DateCoding coding)
{
    const std::optional<Saying> saying = Saying::fromJson(object, coding);
    if (!saying)
        return;
    FUZZ_CHECK(saying->rating >= 0 && saying->rating <= 5);
    FUZZ_CHECK(saying->addedAt.isInStoredRange());
    FUZZ_CHECK(!saying->modifiedAt || saying->modifiedAt->isInStoredRange());
    FUZZ_CHECK(!saying->lastShownAt || saying->lastShownAt->isInStoredRange());

    // Once written, a saying reads back as itself, whether written as an object or streamed.
    // (The first write may floor the moment a missing "addedAt" was given, in ISO dates.)
    const std::optional<Saying> stored = Saying::fromJson(saying->toJson(coding), coding);
    FUZZ_CHECK(stored);
    FUZZ_CHECK(Saying::fromJson(stored->toJson(coding), coding) == stored);
    json::StreamWriter stream(json::Layout::pretty);
    stored->writeJson(stream, coding);
    const std::optional<QJsonValue> streamed = json::parse(stream.take());
    FUZZ_CHECK(streamed && streamed->isObject());
    FUZZ_CHECK(Saying::fromJson(streamed->toObject(), coding) == stored);
    const QJsonValue added = object.value(QStringLiteral("addedAt"));
    if (!added.isNull() && !added.isUndefined())
        FUZZ_CHECK(stored == saying);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<QJsonValue> document = json::parse(fuzz::bytes(data, size));
    if (!document)
        return 0;
    QList<QJsonObject> objects;
    if (document->isObject())
        objects.append(document->toObject());
    for (const QJsonValue& element : document->toArray()) {
        if (element.isObject())
            objects.append(element.toObject());
    }
    for (const QJsonObject& object : std::as_const(objects)) {
        roundTrip(object, json::DateCoding::iso8601);
        roundTrip(object, json::DateCoding::secondsSince2001);
    }
    return 0;
}
