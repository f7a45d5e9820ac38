/*
 * Hashes the ids for use as keys in Qt's hash containers and converts a record's system fields to
 * a small JSON archive and back. encodedSystemFields() and fromSystemFields() must name the same
 * five keys, since the reader refuses an archive with one more or one fewer. The payload takes no
 * part in either direction.
 */
#include "sync_records.h"

#include "core/json.h"

#include <QJsonObject>

namespace quillet {

// Covers the same fields as operator==, so equal ids hash alike. A field added to the struct may
// be left out here, but one that operator== ignores must not be hashed.
size_t qHash(const RecordZoneID& id, size_t seed)
{
    return qHashMulti(seed, id.zoneName, id.ownerName);
}

size_t qHash(const RecordID& id, size_t seed)
{
    // The zone goes through the overload above, so equal record names in different zones are told
    // apart.
    return qHashMulti(seed, id.recordName, id.zoneID);
}

QByteArray Record::encodedSystemFields() const
{
    const QJsonObject object{
        {QStringLiteral("recordName"), recordID.recordName},
        {QStringLiteral("zoneName"), recordID.zoneID.zoneName},
        {QStringLiteral("ownerName"), recordID.zoneID.ownerName},
        {QStringLiteral("recordType"), recordType},
        {QStringLiteral("changeTag"), changeTag},
    };
    return json::write(object, json::Layout::compact);
}

std::optional<Record> Record::fromSystemFields(const QByteArray& archive)
{
    // Tested before parsing, so an oversized archive costs no parsing work.
    if (archive.size() > systemFieldsLimit)
        return std::nullopt;
    const std::optional<QJsonValue> document = json::parse(archive);
    // With exactly five keys here and all five names found below, no unknown key can slip through.
    if (!document || !document->isObject() || document->toObject().size() != 5)
        return std::nullopt;
    json::ObjectReader reader(document->toObject());
    const auto recordName = reader.string(u"recordName");
    const auto zoneName = reader.string(u"zoneName");
    const auto ownerName = reader.string(u"ownerName");
    const auto recordType = reader.string(u"recordType");
    const auto changeTag = reader.string(u"changeTag");
    // Presence is what counts: an empty changeTag passes, and it stands for a record the server
    // has never seen.
    if (reader.failed() || !recordName || !zoneName || !ownerName || !recordType || !changeTag)
        return std::nullopt;
    Record record(*recordType, RecordID{*recordName, RecordZoneID{*zoneName, *ownerName}});
    record.changeTag = *changeTag;
    return record;
}

} // namespace quillet
