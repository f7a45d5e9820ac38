/*
 * Covers the way from a shared item to a saved saying. Adding writes each item to a JSON file of
 * its own in the inbox folder; draining reads the files back, hands the items to a callback and
 * deletes their files only if it answers true. The model's takeIn turns items into sayings and
 * lets the files go once its list is on disk. The last test runs the whole path with a store that
 * cannot write at first.
 */
#include "core/saying_model.h"
#include "core/share_inbox.h"

#include "support/model_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Item = ShareInbox::Item;

// Makes the parent folder first, because a test may write here before any add has created the
// inbox. A failed ASSERT leaves just this helper, not the test that called it. The file is closed
// on return, so a drain that follows sees all the bytes.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Callers must pass a text and time that data() can write, since its result is dereferenced
// directly.
QByteArray itemBytes(const QString& text, double sharedAt)
{
    return *Item{text, QString(), QString(), Date(sharedAt)}.data();
}

// Folders are listed along with files, so a test can see that a folder named like an item was left
// alone. A missing folder gives an empty list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Drains, answering whether the items were saved.
QList<Item> drainAll(const ShareInbox& inbox, bool saved = true)
{
    return inbox.drain([saved](const QList<Item>&) { return saved; });
}

class ShareInboxTest : public ModelFixture {
protected:
    // Gives the path without creating the folder, so a test can start with no inbox at all.
    QString inboxFolder() const { return dir.filePath("inbox"); }
};

} // namespace

TEST_F(ShareInboxTest, AddWritesOneCompactFilePerItem)
{
    // Two levels are missing here, so add has to create the whole path. The blank item must be
    // refused before that happens.
    const ShareInbox inbox(dir.filePath("deep/inbox"));
    EXPECT_FALSE(inbox.add(Item{" \n\t\u2028", "Someone", "", Date(1)}));
    EXPECT_FALSE(QFileInfo::exists(inbox.folder()));

    const Item item{"  Words  ", "", "https://example.org/a", Date(12.5)};
    ASSERT_TRUE(inbox.add(item));
    const QStringList names = entries(inbox.folder());
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$")
                    .match(names.first())
                    .hasMatch())
        << names.first().toStdString();
    QFile file(QDir(inbox.folder()).filePath(names.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // These bytes fix the form on disk: sorted keys, no spaces, escaped slashes and untrimmed
    // text. Qt's own JSON writer leaves slashes bare.
    EXPECT_EQ(file.readAll(),
              QByteArray(R"({"credit":"","link":"https:\/\/example.org\/a","sharedAt":12.5,"text":"  Words  "})"));

    // An equal item gets a second file. Repeats are not merged in the inbox but when the model
    // takes them in.
    ASSERT_TRUE(inbox.add(item));
    EXPECT_EQ(entries(inbox.folder()).size(), 2);
    EXPECT_EQ(drainAll(inbox), (QList<Item>{item, item}));
}

TEST_F(ShareInboxTest, DrainTakesOnlyReadableItemFilesAndLeavesTheRest)
{
    const ShareInbox inbox(inboxFolder());
    EXPECT_TRUE(drainAll(inbox).isEmpty()); // no folder yet

    // Each file but the first fails for one reason: extension in upper case, no JSON, a time out
    // of range, a missing link key, a time given as text, another extension, a folder.
    writeBytes(inbox.folder() + "/a.json", itemBytes("From a", 5));
    writeBytes(inbox.folder() + "/b.JSON", itemBytes("From b", 1));
    writeBytes(inbox.folder() + "/c.json", "not json");
    writeBytes(inbox.folder() + "/d.json", R"({"text":"Far","credit":"","link":"","sharedAt":1e300})");
    writeBytes(inbox.folder() + "/e.json", R"({"text":"No link","credit":"","sharedAt":1})");
    writeBytes(inbox.folder() + "/f.json",
               R"({"text":"Late","credit":"","link":"","sharedAt":"2024-01-01T00:00:00Z"})");
    writeBytes(inbox.folder() + "/g.txt", itemBytes("Text file", 1));
    QDir().mkpath(inbox.folder() + "/h.json");

    const QList<Item> items = drainAll(inbox);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().text, "From a");
    // The callback answered true, yet files that gave no item stay.
    EXPECT_EQ(entries(inbox.folder()),
              (QStringList{"b.JSON", "c.json", "d.json", "e.json", "f.json", "g.txt", "h.json"}));
}

TEST_F(ShareInboxTest, DrainOrdersByShareTimeAndDeletesOnlyOnceTakenIn)
{
    const ShareInbox inbox(inboxFolder());
    writeBytes(inbox.folder() + "/1.json", itemBytes("Latest", 30));
    // Written before 2.json, so the tie at 10 can only come out right if names are compared.
    writeBytes(inbox.folder() + "/3.json", itemBytes("Tie, second by name", 10));
    writeBytes(inbox.folder() + "/2.json", itemBytes("Tie, first by name", 10));
    writeBytes(inbox.folder() + "/4.json", R"({"text":"Extra keys","credit":"C","link":"L","sharedAt":-5,"x":1})");

    QList<Item> handed;
    // The items are returned even when the callback answers false, so the result alone does not
    // tell whether the files are gone.
    const QList<Item> kept = inbox.drain([&](const QList<Item>& items) {
        handed = items;
        return false; // not saved: the files must stay
    });
    QStringList texts;
    for (const Item& item : kept)
        texts.append(item.text);
    EXPECT_EQ(texts, (QStringList{"Extra keys", "Tie, first by name", "Tie, second by name", "Latest"}));
    EXPECT_EQ(handed, kept);
    EXPECT_EQ(kept.first(), (Item{"Extra keys", "C", "L", Date(-5)}));
    EXPECT_EQ(entries(inbox.folder()).size(), 4);

    EXPECT_EQ(drainAll(inbox), kept);
    EXPECT_TRUE(entries(inbox.folder()).isEmpty());
}

TEST_F(ShareInboxTest, TakeInReadsEachItemAsOneSaying)
{
    auto model = make(Date(700000000));
    const Date now = Date(700000100);
    // The blank line does not split the first item. The second takes its credit from the text; in
    // the third the given Seneca wins, though the dash and name are still cut off. The fourth
    // matches "Be kind." despite case, spaces and the missing full stop.
    const QList<Item> items{
        {"First paragraph.\n\nSecond paragraph.", "", "", Date(1)},
        {"Be kind. — Marcus", "", "https://example.org", Date(2)},
        {"Be brave. — Marcus", "Seneca", "", Date(3)},
        {"  be KIND  ", "", "", Date(4)}, // repeats the second
    };
    EXPECT_EQ(model->takeIn(items, now), 3);

    const QList<Saying>& sayings = model->store().sayings();
    ASSERT_EQ(sayings.size(), 3);
    EXPECT_EQ(sayings[0].text, "First paragraph.\n\nSecond paragraph.");
    EXPECT_EQ(sayings[0].credit, "");
    EXPECT_EQ(sayings[1].text, "Be kind.");
    EXPECT_EQ(sayings[1].credit, "Marcus");
    EXPECT_EQ(sayings[1].link, "https://example.org");
    EXPECT_EQ(sayings[2].text, "Be brave.");
    EXPECT_EQ(sayings[2].credit, "Seneca");
    // One save for the batch, the first item counted as the newest.
    EXPECT_EQ(sayings[0].addedAt, now);
    // Each later item is dated one step further back: now, now - 1, now - 2.
    EXPECT_EQ(sayings[2].addedAt, now.adding(-2));

    // Into an empty library one of them became current, shown but not unread.
    ASSERT_TRUE(model->current());
    EXPECT_EQ(model->current()->timesShown, 1);
    EXPECT_FALSE(model->hasUnread());

    // Words already in the list add nothing.
    EXPECT_EQ(model->takeIn({{"Be brave.", "", "", Date(5)}}, now), 0);
    // The stored saying is credited to Seneca and the repeat to nobody, so the words alone decide.
    EXPECT_EQ(model->store().sayings().size(), 3);
}

TEST_F(ShareInboxTest, ItemFilesStayUntilTheirSayingsAreSaved)
{
    // The sayings file cannot be written while a plain file sits where its folder should be.
    const QString blocker = dir.filePath("blocked");
    writeBytes(blocker, "in the way");
    SayingModel model(std::make_unique<SayingStore>(blocker + "/sayings.json"), nullptr, defaults, Date(1000),
                      firstAwake());
    const ShareInbox inbox(inboxFolder());
    ASSERT_TRUE(inbox.add({"Keep me safe", "", "", Date(10)}));

    // The saying counts as added although it lives in memory only, which leaves the item file as
    // the one copy on disk.
    EXPECT_EQ(model.takeIn(inbox, Date(2000)), 1);
    EXPECT_FALSE(model.store().isSaved());
    EXPECT_EQ(entries(inbox.folder()).size(), 1);

    // Still not on disk: draining again adds nothing and keeps the file.
    EXPECT_EQ(model.takeIn(inbox, Date(3000)), 0);
    EXPECT_EQ(entries(inbox.folder()).size(), 1);

    // Once the list has been saved, the next drain lets the file go.
    ASSERT_TRUE(QFile::remove(blocker));
    // Adding any saying writes the whole list, so this also saves the one kept from before.
    model.add("Another", "", 0, Date(4000));
    ASSERT_TRUE(model.store().isSaved());
    // Nothing is new, but the words are now on disk, and that is what frees the file.
    EXPECT_EQ(model.takeIn(inbox, Date(5000)), 0);
    EXPECT_TRUE(entries(inbox.folder()).isEmpty());
    QStringList texts;
    for (const Saying& saying : model.store().sayings())
        texts.append(saying.text);
    EXPECT_EQ(texts, (QStringList{"Keep me safe", "Another"}));
}
