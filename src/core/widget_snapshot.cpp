/*
 * Stores what the widgets show as a JSON file and answers which line is due at a given moment. On
 * the writing side, write() compares with the file's present content, has data() encode the
 * snapshot and hands the bytes to SafeFile. On the reading side, read() passes the bytes to
 * fromData(), which builds the snapshot from small per-object readers and gives up at the first
 * part that does not decode. line() and changes() then work on the loaded values alone, without
 * touching the file.
 */
#include "widget_snapshot.h"

#include "data_folder.h"
#include "json.h"
#include "safe_file.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quillet {

namespace {

QJsonObject lineObject(const WidgetSnapshot::Line& line)
{
    return QJsonObject{{QStringLiteral("text"), line.text}, {QStringLiteral("credit"), line.credit}};
}

std::optional<WidgetSnapshot::Line> lineFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    json::ObjectReader reader(value.toObject());
    const std::optional<QString> text = reader.string(u"text");
    const std::optional<QString> credit = reader.string(u"credit");
    // These test whether the values are there, not whether they hold text: an empty credit is
    // accepted, a missing one refuses the line.
    if (reader.failed() || !text || !credit)
        return std::nullopt;
    return WidgetSnapshot::Line{*text, *credit};
}

std::optional<WidgetSnapshot::Arrival> arrivalFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    json::ObjectReader reader(object);
    const std::optional<Date> date = reader.date(u"date", json::DateCoding::secondsSince2001);
    if (reader.failed() || !date)
        return std::nullopt;
    // A missing "line" key yields an undefined value, which lineFromJson() refuses because it is
    // not an object.
    const std::optional<WidgetSnapshot::Line> line = lineFromJson(object.value(QStringLiteral("line")));
    if (!line)
        return std::nullopt;
    return WidgetSnapshot::Arrival{*date, *line};
}

} // namespace

QString WidgetSnapshot::fileNameFor(const QString& profile)
{
    if (profile.isEmpty())
        return fileName;
    if (!isValidProfileName(profile))
        return QString();
    return QStringLiteral("widget.") + profile + QStringLiteral(".json");
}

std::optional<QByteArray> WidgetSnapshot::data() const
{
    QJsonArray arrivals;
    for (const Arrival& arrival : upcoming) {
        // One date out of range gives up the whole snapshot instead of skipping that arrival;
        // write() then returns before it touches the existing file.
        if (!arrival.date.isInStoredRange())
            return std::nullopt;
        arrivals.append(QJsonObject{
            {QStringLiteral("date"), json::fromDate(arrival.date, json::DateCoding::secondsSince2001)},
            {QStringLiteral("line"), lineObject(arrival.line)},
        });
    }
    QJsonObject object{{QStringLiteral("upcoming"), arrivals}, {QStringLiteral("isDaily"), isDaily}};
    if (current)
        object.insert(QStringLiteral("current"), lineObject(*current));
    return json::write(object, json::Layout::compact);
}

std::optional<WidgetSnapshot> WidgetSnapshot::fromData(const QByteArray& data)
{
    const std::optional<QJsonValue> document = json::parse(data);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->toObject();
    WidgetSnapshot snapshot;

    const QJsonValue current = object.value(QStringLiteral("current"));
    // A missing key and an explicit null both mean that nothing is current. A value that is
    // present but malformed refuses the whole file, so damage is not mistaken for an empty state.
    if (!current.isUndefined() && !current.isNull()) {
        snapshot.current = lineFromJson(current);
        if (!snapshot.current)
            return std::nullopt;
    }

    const QJsonValue upcoming = object.value(QStringLiteral("upcoming"));
    if (!upcoming.isArray())
        return std::nullopt;
    for (const QJsonValue& element : upcoming.toArray()) {
        const std::optional<Arrival> arrival = arrivalFromJson(element);
        if (!arrival)
            return std::nullopt;
        snapshot.upcoming.append(*arrival);
    }

    const std::optional<bool> isDaily = json::toBool(object.value(QStringLiteral("isDaily")));
    if (!isDaily)
        return std::nullopt;
    snapshot.isDaily = *isDaily;
    return snapshot;
}

bool WidgetSnapshot::write(const QString& path) const
{
    // An empty result from read() never equals a snapshot, so a file that is missing or does not
    // decode goes on to be written.
    if (read(path) == *this)
        return false;
    const std::optional<QByteArray> bytes = data();
    if (!bytes)
        return false;
    return SafeFile::write(path, *bytes);
}

std::optional<WidgetSnapshot> WidgetSnapshot::read(const QString& path)
{
    const SafeFile::ReadResult file = SafeFile::read(path);
    if (!file.ok())
        return std::nullopt;
    return fromData(file.bytes);
}

std::optional<WidgetSnapshot::Line> WidgetSnapshot::line(Date at) const
{
    // The search runs from the back, so the first match is the last one in the list. With arrivals
    // at 100, 200 and 300, the moment 250 gives the line of 200, and 50 falls through to the
    // current line, which may be empty.
    for (auto it = upcoming.crbegin(); it != upcoming.crend(); ++it) {
        if (it->date <= at)
            return it->line;
    }
    return current;
}

QList<Date> WidgetSnapshot::changes(Date after) const
{
    QList<Date> dates;
    for (const Arrival& arrival : upcoming) {
        // Strictly later, to match the "at or before" test in line(): an arrival exactly at this
        // moment is already being shown and is no coming change.
        if (arrival.date > after)
            dates.append(arrival.date);
    }
    return dates;
}

} // namespace quillet
