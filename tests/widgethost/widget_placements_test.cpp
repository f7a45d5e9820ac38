/*
 * Checks that positions come back from disk, that bad entries are dropped singly, and that a file
 * unreadable as a whole is kept under another name once a write replaces it. Each test works in
 * its own temporary folder, and a second WidgetPlacements on the same path plays the part of a
 * restart.
 */
#include "widgethost/widget_placements.h"

#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

struct PlacesFile {
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it. The quillet folder does not exist yet,
    // which leaves its creation to the first setPosition() unless write() made it.
    QString path = dir.filePath("quillet/widgets.json");

    void write(const QByteArray& bytes) const
    {
        QDir().mkpath(dir.filePath("quillet"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QByteArray read(const QString& name) const
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList setAside() const
    {
        return QDir(dir.filePath("quillet")).entryList({QStringLiteral("widgets.unreadable.*")}, QDir::Files);
    }
};

} // namespace

TEST(WidgetPlacementsTest, PlacesSurviveARestart)
{
    PlacesFile file;
    {
        WidgetPlacements places(file.path);
        EXPECT_FALSE(places.wasUnreadable());
        EXPECT_EQ(places.position("Saying/small"), std::nullopt);
        EXPECT_TRUE(places.setPosition("Saying/small", QPoint(40, -12)));
        EXPECT_TRUE(places.setPosition("Saying/medium", QPoint(300, 500)));
    }
    const WidgetPlacements again(file.path);
    EXPECT_EQ(again.position("Saying/small"), QPoint(40, -12));
    EXPECT_EQ(again.position("Saying/medium"), QPoint(300, 500));
    // Hidden files are listed too, so a leftover whose name starts with a dot would also be
    // counted.
    EXPECT_TRUE(QDir(file.dir.filePath("quillet")).entryList(QDir::Files | QDir::Hidden).size() == 1)
        << "no temporary file is left behind";
}

TEST(WidgetPlacementsTest, PlacesThatDoNotReadAreDroppedOneByOne)
{
    PlacesFile file;
    // Nothing is converted or filled in: "1" is not read as a number, 1.5 is not rounded, a
    // missing y is not 0, and 2000000 is out of range though it is whole.
    file.write(R"({"good": {"x": 1, "y": 2}, "text": {"x": "1", "y": 2}, "fraction": {"x": 1.5, "y": 2},
                   "far": {"x": 2000000, "y": 0}, "missing": {"x": 3}, "number": 5})");
    const WidgetPlacements places(file.path);
    EXPECT_FALSE(places.wasUnreadable());
    EXPECT_EQ(places.position("good"), QPoint(1, 2));
    for (const char* key : {"text", "fraction", "far", "missing", "number"})
        EXPECT_EQ(places.position(key), std::nullopt) << key;
}

TEST(WidgetPlacementsTest, AFileThatCannotBeReadIsSetAsideBeforeItIsReplaced)
{
    // Three ways to fail as a whole: JSON that is cut off, valid JSON that is not an object, and a
    // file one byte over the read limit.
    for (const QByteArray& bytes : {QByteArray("{\"Saying/small\": {\"x\": 1,"), QByteArray("[1, 2]"),
                                    QByteArray(WidgetPlacements::readLimit + 1, ' ')}) {
        PlacesFile file;
        file.write(bytes);
        WidgetPlacements places(file.path);
        EXPECT_TRUE(places.wasUnreadable());
        EXPECT_TRUE(file.setAside().isEmpty()) << "nothing moves before a write";

        EXPECT_TRUE(places.setPosition("Saying/small", QPoint(5, 6)));
        const QStringList aside = file.setAside();
        ASSERT_EQ(aside.size(), 1);
        // The bytes must match in full, so even the file over the limit is set aside uncut.
        EXPECT_EQ(file.read(file.dir.filePath("quillet/" + aside.first())), bytes);
        EXPECT_EQ(WidgetPlacements(file.path).position("Saying/small"), QPoint(5, 6));
    }
}
