/*
 * Keeps a map from widget key to window position in memory and mirrors it to a JSON file. The
 * constructor loads the file once; after that position() answers from the map, and each changed
 * position rewrites the whole file. The unreadable_ flag links loading to saving: it makes the
 * first save move the old file away before writing.
 */
#include "widget_placements.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/safe_file.h"
#include "host_log.h"

#include <QDir>
#include <QJsonObject>
#include <QStandardPaths>

#include <cstdlib>

namespace quillet {

namespace {

std::optional<QPoint> pointFrom(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    json::ObjectReader reader(value.toObject());
    const std::optional<int> x = reader.int32(u"x");
    const std::optional<int> y = reader.int32(u"y");
    // Both coordinates must be there: a place with only x is dropped whole.
    if (reader.failed() || !x || !y)
        return std::nullopt;
    // The limit itself is allowed: 1000000 passes, 1000001 does not.
    if (std::abs(*x) > WidgetPlacements::coordinateLimit || std::abs(*y) > WidgetPlacements::coordinateLimit)
        return std::nullopt;
    return QPoint(*x, *y);
}

} // namespace

QString WidgetPlacements::defaultPath(const QString& profile)
{
    const QString name = profile.isEmpty() ? QStringLiteral("quillet/widgets.json")
                                           : QStringLiteral("quillet/widgets.") + profile + QStringLiteral(".json");
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(name);
}

WidgetPlacements::WidgetPlacements(QString path) : path_(std::move(path))
{
    load();
}

std::optional<QPoint> WidgetPlacements::position(const QString& key) const
{
    const auto found = positions_.constFind(key);
    if (found == positions_.cend())
        return std::nullopt;
    return *found;
}

bool WidgetPlacements::setPosition(const QString& key, QPoint position)
{
    // value() gives (0, 0) for an unknown key, so contains() is needed to tell a first position of
    // (0, 0) from an unchanged one. An unchanged position returns without writing the file.
    if (positions_.value(key) == position && positions_.contains(key))
        return true;
    positions_.insert(key, position);
    return save();
}

void WidgetPlacements::load()
{
    const SafeFile::ReadResult file = SafeFile::read(path_, readLimit);
    // No file yet is normal at first start: the map stays empty and unreadable_ stays false.
    if (file.status == SafeFile::ReadResult::Status::missing)
        return;
    const std::optional<QJsonValue> document = file.ok() ? json::parse(file.bytes) : std::nullopt;
    if (!document || !document->isObject()) {
        unreadable_ = true;
        qCWarning(lcHost, "The widget places in %s could not be read; the widgets start at their first places.",
                  qUtf8Printable(path_));
        return;
    }
    const QJsonObject object = document->toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A place that does not read is dropped; the others stay.
        if (const std::optional<QPoint> point = pointFrom(it.value()))
            positions_.insert(it.key(), *point);
    }
}

bool WidgetPlacements::save()
{
    // The flag is cleared only once the file has been set aside, so a failed attempt writes
    // nothing and the next save tries again.
    if (unreadable_) {
        QString error;
        if (!SafeFile::setAside(path_, clock::now(), &error)) {
            qCWarning(lcHost, "The unreadable widget places file could not be set aside: %s", qUtf8Printable(error));
            return false;
        }
        unreadable_ = false;
    }
    // All places go out, also those loaded for keys no window uses now, so they survive the
    // rewrite.
    QJsonObject object;
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it)
        object.insert(it.key(), QJsonObject{{QStringLiteral("x"), it->x()}, {QStringLiteral("y"), it->y()}});
    QString error;
    if (!SafeFile::write(path_, json::write(object, json::Layout::pretty, json::Slashes::plain), &error)) {
        qCWarning(lcHost, "The widget places could not be saved: %s", qUtf8Printable(error));
        return false;
    }
    return true;
}

} // namespace quillet
