// The widgets' stored places ("widgets.json"): every place that reads is a place on some
// screen, one widget moved keeps every other place, on disk too, and a file that could not be
// read is set aside whole before the first write.

#include "fuzz_check.h"

#include "core/json.h"
#include "core/safe_file.h"
#include "widgethost/widget_placements.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

using namespace quillet;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString path = folder.filePath(QStringLiteral("widgets.json"));
    FUZZ_CHECK(SafeFile::write(path, input));

    // The keys the file names, whether or not their places read.
    const std::optional<QJsonValue> document = json::parse(input);
    const QStringList keys = document && document->isObject() ? document->toObject().keys() : QStringList();

    WidgetPlacements placements(path);
    const bool unreadable = placements.wasUnreadable();
    if (input.size() <= WidgetPlacements::readLimit)
        FUZZ_CHECK(unreadable == (!document || !document->isObject()));
    QList<std::optional<QPoint>> before;
    for (const QString& key : keys) {
        const std::optional<QPoint> place = placements.position(key);
        if (place) {
            FUZZ_CHECK(std::abs(place->x()) <= WidgetPlacements::coordinateLimit);
            FUZZ_CHECK(std::abs(place->y()) <= WidgetPlacements::coordinateLimit);
        }
        before.append(place);
    }

    // Moving one widget keeps every other place, in memory and on disk.
    const QString moved = QStringLiteral("Saying/fuzz");
    const QPoint to(-WidgetPlacements::coordinateLimit, WidgetPlacements::coordinateLimit);
    FUZZ_CHECK(placements.setPosition(moved, to));
    const WidgetPlacements reread(path);
    FUZZ_CHECK(!reread.wasUnreadable());
    FUZZ_CHECK(reread.position(moved) == to);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.at(i) == moved)
            continue;
        FUZZ_CHECK(placements.position(keys.at(i)) == before.at(i));
        FUZZ_CHECK(reread.position(keys.at(i)) == before.at(i));
    }

    // A file that could not be read was set aside whole before the new one was written.
    if (unreadable) {
        bool kept = false;
        for (const QString& name : folder.entryList(QDir::Files)) {
            const SafeFile::ReadResult file = SafeFile::read(folder.filePath(name));
            kept = kept || (name != QStringLiteral("widgets.json") && file.ok() && file.bytes == input);
        }
        FUZZ_CHECK(kept);
    }
    return 0;
}
