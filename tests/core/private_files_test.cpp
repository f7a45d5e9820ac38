#include "core/data_folder.h"
#include "core/safe_file.h"

#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillet;

namespace {

// The file's mode bits, as `ls -l` would show them.
int mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

void makeFile(const QString& path, int bits)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("words");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(bits)), 0);
}

// The usual umask of a desktop session, whatever the test runner's is.
class PrivateFilesTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = ::umask(022); }
    void TearDown() override { ::umask(saved_); }

    QTemporaryDir dir;

private:
    mode_t saved_ = 0;
};

} // namespace

TEST_F(PrivateFilesTest, WrittenFilesAndTheFoldersMadeForThemAreTheUsersAlone)
{
    const QString path = dir.filePath("data/Quillet/sayings.json");
    ASSERT_TRUE(SafeFile::write(path, "[]"));
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(dir.filePath("data/Quillet")), 0700);
    EXPECT_EQ(mode(dir.filePath("data")), 0700);
    EXPECT_EQ(mode(dir.path()), 0700); // QTemporaryDir's own; an existing folder is left alone

    // A file an earlier version left readable by everyone is narrowed when it is next written.
    const QString old = dir.filePath("data/Quillet/collections.json");
    makeFile(old, 0644);
    ASSERT_TRUE(SafeFile::write(old, "{}"));
    EXPECT_EQ(mode(old), 0600);

    // A picture saved where the user chose keeps the usual mode.
    const QString picture = dir.filePath("Pictures/Amen.png");
    ASSERT_TRUE(SafeFile::write(picture, "png", nullptr, SafeFile::Access::usual));
    EXPECT_EQ(mode(picture), 0644);
}

TEST_F(PrivateFilesTest, SetAsideCopiesAreTheUsersAlone)
{
    const QString path = dir.filePath("sayings.json");
    makeFile(path, 0644);
    const auto aside = SafeFile::setAside(path, Date::fromSecondsSince1970(1700000000));
    ASSERT_TRUE(aside);
    EXPECT_EQ(mode(*aside), 0600);
}

TEST_F(PrivateFilesTest, DataFolderIsMadeOrNarrowedForItsOwner)
{
    const QString fresh = dir.filePath("share/Quillet");
    ASSERT_TRUE(makeDataFolder(fresh));
    EXPECT_EQ(mode(fresh), 0700);

    const QString open = dir.filePath("share/Quillet-work");
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    ASSERT_TRUE(makeDataFolder(open));
    EXPECT_EQ(mode(open), 0700);

    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(makeDataFolder(dir.filePath("blocker/Quillet"), &error));
    EXPECT_FALSE(error.isEmpty());
}
