/*
 * Follows a collection on its way out of the app: CollectionShare writes a picture card and a
 * collection file into a private cache folder and returns the paths it managed to write, and
 * ShareFilesButton asks for such paths at a click and hands them to a picker. A failure shows as
 * fewer paths, one log line and one beep. The fixture keeps the writes in a temporary folder by
 * moving XDG_CACHE_HOME, and counts the beeps.
 */
#include "library/collection_share.h"
#include "library/share_files_button.h"

#include "platform/beep.h"

#include "support/log_capture.h"
#include "support/printers.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillet;
using quillet::testing::LogCapture;

namespace {

// One saying has a credit and a kind and the other neither, so reading the file back tests filled
// and empty fields alike.
SharedCollection gran(const QString& name = QStringLiteral("Gran's sayings"))
{
    SharedCollection c(name, QStringLiteral("Ruth"), QStringLiteral("From her kitchen"), {});
    c.sayings = {{"Waste not, want not.", "Gran", "", "", Saying::Kind::proverb},
                 {"Mind the step.", "", "", "", std::nullopt}};
    return c;
}

// A private cache folder and a counted beep while the test runs.
class CollectionShareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache()));
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", savedCache_); }

    QString cache() const { return folder.filePath(QStringLiteral("cache")); }
    QString shared(const QString& name) const
    {
        return cache() + QStringLiteral("/quillet/Shared collections/") + name;
    }

    QTemporaryDir folder;
    int beeps = 0;
    BeepOverride beep{[this] { ++beeps; }};

private:
    QByteArray savedCache_;
};

} // namespace

TEST_F(CollectionShareTest, WritesTheCardThenTheFileIntoThePrivateFolder)
{
    // With 022 a plainly created file could be read by everyone, so the permission checks below
    // prove that the code narrows them itself. The mask belongs to the whole process and is put
    // back before an assertion can leave the test.
    const mode_t umask = ::umask(022); // a desktop session's usual one
    const QStringList files = CollectionShare::files(gran());
    ::umask(umask);
    ASSERT_EQ(files, (QStringList{shared("Gran's sayings.jpg"), shared("Gran's sayings.quillet")}));
    EXPECT_EQ(beeps, 0);

    QImage card;
    ASSERT_TRUE(card.load(files[0], "JPG"));
    EXPECT_EQ(card.size(), QSize(1080, 1080));
    QFile file(files[1]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(SharedCollection::fromData(file.readAll()), gran());

    // Readable by nobody else, the folder and the files in it.
    EXPECT_EQ(QFileInfo(cache() + QStringLiteral("/quillet/Shared collections")).permissions().toInt() & 0x0077, 0);
    // Qt keeps the group's rights in 0x0070 and other users' in 0x0007, as hex digits, so this
    // mask must give 0 for both.
    for (const QString& path : files)
        EXPECT_EQ(QFileInfo(path).permissions().toInt() & 0x0077, 0) << path.toStdString();
}

TEST_F(CollectionShareTest, SharingAgainReplacesTheFilesAndANameOfRemovedCharactersFallsBack)
{
    CollectionShare::files(gran());
    SharedCollection changed = gran();
    changed.sayings.removeLast();
    CollectionShare::files(changed);
    QFile file(shared("Gran's sayings.quillet"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(SharedCollection::fromData(file.readAll())->sayings.size(), 1);

    EXPECT_EQ(CollectionShare::files(gran(QStringLiteral("???"))),
              (QStringList{shared("Quillet collection.jpg"), shared("Quillet collection.quillet")}));
    // Two names with two files each make 4: the second share wrote over the first, and sharing
    // under another name removed nothing.
    EXPECT_EQ(QDir(cache() + QStringLiteral("/quillet/Shared collections")).entryList(QDir::Files).size(), 4);
}

TEST_F(CollectionShareTest, AFolderThatCannotBeMadeSharesNothingWithALogLineAndABeep)
{
    // A file where the private folder goes.
    ASSERT_TRUE(QDir().mkpath(cache()));
    // A plain file in the place of a parent folder makes creating the folders below it fail.
    QFile blocker(cache() + QStringLiteral("/quillet"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LogCapture log;
    EXPECT_TRUE(CollectionShare::files(gran()).isEmpty());
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(log.count(QtCriticalMsg, QLatin1StringView("studio.velmora.quillet.app")), 1) << log.text().toStdString();
    EXPECT_TRUE(log.lines.last().text.startsWith(QStringLiteral("Making the collection to share failed: ")));
}

TEST_F(CollectionShareTest, AFileThatCannotBeWrittenIsLeftOutAndTheOtherIsShared)
{
    // A folder where the collection file goes.
    ASSERT_TRUE(QDir().mkpath(shared("Gran's sayings.quillet")));
    LogCapture log;
    EXPECT_EQ(CollectionShare::files(gran()), QStringList{shared("Gran's sayings.jpg")});
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(log.count(QtCriticalMsg, QLatin1StringView("studio.velmora.quillet.app")), 1) << log.text().toStdString();
}

TEST(ShareFilesButtonTest, AsksForTheFilesAtTheClickAndShowsThePickerOnlyWithFiles)
{
    QDialog dialog;
    QStringList answer;
    int asked = 0;
    QList<QStringList> picked;
    auto* button = new ShareFilesButton(
        QStringLiteral("Share & send"),
        [&] {
            ++asked;
            return answer;
        },
        &dialog);
    // Stands in for the real picker and records each call, so a click that finds no files must
    // leave the list empty.
    button->setPicker([&](const QStringList& files, QWidget* anchor) {
        EXPECT_EQ(anchor, button);
        picked.append(files);
    });
    EXPECT_EQ(button->text(), "Share && send"); // no mnemonic
    EXPECT_TRUE(button->isDefault());
    dialog.show();

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(picked.isEmpty());

    answer = {QStringLiteral("/a.jpg"), QStringLiteral("/a.quillet")};
    // The lambda reads answer by reference at each press, so the same button now gets files.
    // Return goes to the dialog, whose default button takes it.
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0], answer);

    // Disabled, neither a click nor Return asks.
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_Return);
    // Still 2: one from the first click and one from Return.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialog.isVisible());
}
