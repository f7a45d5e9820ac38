/*
 * Builds fixed sayings and collections, and gives each test a fresh temporary folder in which to
 * open a CollectionStore. The builders depend only on their arguments, so a test can call them
 * again to get the values it expects. Files can be planted with writeFile() before open(), and
 * read back with fileBytes() or fileText() afterwards.
 */
#pragma once

#include "support/log_capture.h"

// A small shipped library, shared collections and a temporary data folder for the collection
// store's tests.

#include "core/collection_store.h"
#include "core/shared_collection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace quillet::testing {

// A moment some seconds after 2023-03-08T20:26:40Z.
inline Date at(double offset)
{
    return Date(700000000 + offset);
}

// 11111111-0000-0000-0000-00000000000N, N in hexadecimal.
inline QUuid sayingID(int n)
{
    // Pads to twelve hexadecimal digits with zeros: 10 ends in 00000000000a.
    return QUuid::fromString(QStringLiteral("11111111-0000-0000-0000-%1").arg(n, 12, 16, QLatin1Char('0')));
}

inline Saying shippedSaying(int n, const QString& text)
{
    // The date is a constant, so two calls with the same arguments give the same saying.
    return Saying(sayingID(n), text, QString(), Saying::Kind::proverb, QString(), QString(), {}, QString(), 0, false,
                  Date(600000000), std::nullopt, std::nullopt, 0, std::nullopt);
}

// "north" with sayings 1 to 3, "south" with 4 and 5.
inline QList<SayingCollection> shipped()
{
    // The numbers run on from one collection to the next, so no two sayings share an id.
    return {SayingCollection("north", "North", "Cold words",
                             {shippedSaying(1, "Snow"), shippedSaying(2, "Ice"), shippedSaying(3, "Wind")},
                             QString("en")),
            SayingCollection("south", "South", "Warm words", {shippedSaying(4, "Sun"), shippedSaying(5, "Sand")})};
}

inline SharedCollection sharedCollection(const QString& name, const QString& from, const QStringList& texts)
{
    // Only the texts differ between lines, their other fields being empty. The about text derives
    // from the name: Stoics gives "About Stoics".
    SharedCollection collection;
    collection.name = name;
    collection.from = from;
    collection.about = QStringLiteral("About ") + name;
    for (const QString& text : texts)
        collection.sayings.append(SharedCollection::Line{text, QString(), QString(), QString(), std::nullopt});
    return collection;
}

inline SharedCollection stoics()
{
    return sharedCollection(QStringLiteral("Stoics"), QStringLiteral("Ann"),
                            {QStringLiteral("Be brave"), QStringLiteral("Wait"), QStringLiteral("Endure")});
}

// The store's files live in <temporary>/data.
class CollectionFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path() const { return dir.filePath(QStringLiteral("data/collections.json")); }
    // Each call makes a new store over the same file, so opening a second one shows what the first
    // left on disk.
    std::unique_ptr<CollectionStore> open() const { return std::make_unique<CollectionStore>(shipped(), path()); }

    QByteArray fileBytes(const QString& name) const
    {
        QFile file(dir.filePath(QStringLiteral("data/") + name));
        // A file that is missing or cannot be opened reads as empty, just like an empty file.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    QString fileText(const QString& name) const { return QString::fromUtf8(fileBytes(name)); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QFile file(dir.filePath(QStringLiteral("data/") + name));
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only this
        // function, not the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// Error-level lines of the core's category.
inline int criticalLines(const LogCapture& log)
{
    return log.count(QtCriticalMsg, QLatin1StringView("studio.velmora.quillet.core"));
}

} // namespace quillet::testing
