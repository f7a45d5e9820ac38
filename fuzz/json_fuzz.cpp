// The strict JSON reader and writer, and the typed reads on top of them.

#include "fuzz_check.h"

#include "core/json.h"

#include <cmath>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<QJsonValue> value = json::parse(fuzz::bytes(data, size));
    if (!value)
        return 0;
    FUZZ_CHECK(value->isArray() || value->isObject());

    // What is written reads back as what was written, in either layout. (Not always as what was
    // read: Qt keeps whole numbers beyond 2^53 exactly, and they are written as the double they
    // read as.)
    for (const json::Layout layout : {json::Layout::compact, json::Layout::pretty}) {
        for (const json::Slashes slashes : {json::Slashes::escaped, json::Slashes::plain}) {
            const QByteArray written = json::write(*value, layout, slashes);
            const std::optional<QJsonValue> back = json::parse(written);
            FUZZ_CHECK(back && json::write(*back, layout, slashes) == written);
        }
    }

    // The typed reads accept only values of their type, within range.
    const auto check = [](const QJsonValue& element) {
        if (const auto integer = json::toInteger(element))
            FUZZ_CHECK(element.isDouble() && double(*integer) == element.toDouble());
        if (const auto small = json::toInt(element))
            FUZZ_CHECK(json::toInteger(element) == qint64(*small));
        if (const auto number = json::toNumber(element))
            FUZZ_CHECK(std::isfinite(*number));
        for (const json::DateCoding coding : {json::DateCoding::iso8601, json::DateCoding::secondsSince2001}) {
            if (const auto date = json::toDate(element, coding)) {
                FUZZ_CHECK(date->isInStoredRange());
                FUZZ_CHECK(json::toDate(json::fromDate(*date, coding), coding).has_value());
            }
        }
        json::toStringList(element);
        json::toIntList(element);
    };
    if (value->isArray()) {
        for (const QJsonValue& element : value->toArray())
            check(element);
    } else {
        const QJsonObject object = value->toObject();
        json::ObjectReader reader(object);
        for (auto it = object.begin(); it != object.end(); ++it) {
            check(it.value());
            reader.uuid(it.key());
            reader.strings(it.key());
        }
    }
    return 0;
}
