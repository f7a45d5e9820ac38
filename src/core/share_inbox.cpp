/*
 * Keeps shared pieces of text on disk, one JSON file each, until a caller has taken them in. add
 * encodes an item through data and writes it under a fresh name; drain lists the folder, decodes
 * each file through fromData, sorts by share time and deletes only after the callback agrees. The
 * folder is the only state, so items outlive the object that wrote them.
 */
#include "share_inbox.h"

#include "json.h"
#include "safe_file.h"
#include "text_classes.h"
#include "uuid_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

namespace quillet {

std::optional<QByteArray> ShareInbox::Item::data() const
{
    // Refusing here makes add fail before it touches the disk, rather than leave a file that
    // fromData would turn down at every drain.
    if (!sharedAt.isInStoredRange())
        return std::nullopt;
    const QJsonObject object{
        {QStringLiteral("text"), text},
        {QStringLiteral("credit"), credit},
        {QStringLiteral("link"), link},
        {QStringLiteral("sharedAt"), json::fromDate(sharedAt, json::DateCoding::secondsSince2001)},
    };
    return json::write(object, json::Layout::compact);
}

std::optional<ShareInbox::Item> ShareInbox::Item::fromData(const QByteArray& data)
{
    const std::optional<QJsonValue> document = json::parse(data);
    if (!document || !document->isObject())
        return std::nullopt;
    json::ObjectReader reader(document->toObject());
    const std::optional<QString> text = reader.string(u"text");
    const std::optional<QString> credit = reader.string(u"credit");
    const std::optional<QString> link = reader.string(u"link");
    const std::optional<Date> sharedAt = reader.date(u"sharedAt", json::DateCoding::secondsSince2001);
    // Both tests are needed: a missing key gives no value without marking the reader as failed.
    if (reader.failed() || !text || !credit || !link || !sharedAt)
        return std::nullopt;
    return Item{*text, *credit, *link, *sharedAt};
}

bool ShareInbox::add(const Item& item) const
{
    if (text::trimmed(item.text).isEmpty())
        return false;
    const std::optional<QByteArray> bytes = item.data();
    if (!bytes)
        return false;
    // mkpath also succeeds when the folder already exists, so this holds for later items as well
    // as the first.
    if (!QDir().mkpath(folder_))
        return false;
    // A random name keeps items from overwriting each other, even with equal text and time. The
    // suffix must stay "json", because drain skips everything else.
    const QString name = uuidText(QUuid::createUuid()) + QStringLiteral(".json");
    return SafeFile::write(QDir(folder_).filePath(name), *bytes);
}

QList<ShareInbox::Item> ShareInbox::drain(const std::function<bool(const QList<Item>& items)>& takeIn) const
{
    // Each item stays paired with its path through the sort, so the deletion below reaches exactly
    // the files whose items were handed over. A file that arrives after the listing is not
    // touched.
    struct Found {
        Item item;
        QString path;
    };
    QList<Found> found;
    const QDir dir(folder_);
    // Name order, so that items shared at the same moment come in a repeatable order.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // The comparison is case-sensitive: "a.json" is read, "a.JSON" is not.
        if (QFileInfo(name).suffix() != QLatin1String("json"))
            continue;
        const QString path = dir.filePath(name);
        const SafeFile::ReadResult file = SafeFile::read(path);
        if (!file.ok())
            continue;
        if (std::optional<Item> item = Item::fromData(file.bytes))
            found.append(Found{std::move(*item), path});
    }
    // A stable sort keeps the name order for equal times: a, b and c shared at 5, 3 and 5 come out
    // as b, a, c.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.item.sharedAt < b.item.sharedAt; });

    QList<Item> items;
    items.reserve(found.size());
    for (const Found& entry : std::as_const(found))
        items.append(entry.item);
    // The order matters: deleting before takeIn has answered true would lose the items if saving
    // failed. With an empty function nothing is deleted and the items are still returned.
    if (takeIn && takeIn(items)) {
        // A file that cannot be deleted is left; its words are already in the list, so taking
        // it in again adds nothing.
        for (const Found& entry : std::as_const(found))
            QFile::remove(entry.path);
    }
    return items;
}

} // namespace quillet
