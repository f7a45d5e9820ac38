#include "core/safe_file.h"

#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(SafeFileTest, WritesIntoFoldersMadeOnDemand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/file.json");
    ASSERT_TRUE(SafeFile::write(path, "one"));
    ASSERT_TRUE(SafeFile::write(path, "two"));
    EXPECT_EQ(contents(path), "two");
    EXPECT_EQ(QDir(dir.filePath("a/b")).entryList(QDir::Files), QStringList{"file.json"});
}

TEST(SafeFileTest, ReportsAFailedWrite)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(SafeFile::write(dir.filePath("blocker/file.json"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SafeFileTest, ReadsOnlyRegularFilesWithinTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    ASSERT_TRUE(SafeFile::write(path, "12345"));
    EXPECT_EQ(SafeFile::read(path).bytes, "12345");
    EXPECT_EQ(SafeFile::read(path, 5).status, SafeFile::ReadResult::Status::ok);
    EXPECT_EQ(SafeFile::read(path, 4).status, SafeFile::ReadResult::Status::tooLarge);
    EXPECT_EQ(SafeFile::read(dir.filePath("none")).status, SafeFile::ReadResult::Status::missing);
    EXPECT_EQ(SafeFile::read(dir.path()).status, SafeFile::ReadResult::Status::notRegularFile);
}

TEST(SafeFileTest, SetsAsideUnderANameNotYetTaken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sayings.json");
    const Date now = Date::fromSecondsSince1970(1700000000.7);

    ASSERT_TRUE(SafeFile::write(path, "first"));
    EXPECT_EQ(SafeFile::setAside(path, now), dir.filePath("sayings.unreadable.1700000000.json"));
    ASSERT_TRUE(SafeFile::write(path, "second"));
    EXPECT_EQ(SafeFile::setAside(path, now), dir.filePath("sayings.unreadable.1700000000.2.json"));

    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(contents(dir.filePath("sayings.unreadable.1700000000.json")), "first");
    EXPECT_EQ(contents(dir.filePath("sayings.unreadable.1700000000.2.json")), "second");
}

TEST(SafeFileTest, SettingAsideAMissingFileFails)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(SafeFile::setAside(dir.filePath("gone.json"), Date(0), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SafeFileTest, SetsAsideUnderAGivenNameInTheSameFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.data");
    ASSERT_TRUE(SafeFile::write(path, "bytes"));
    EXPECT_EQ(SafeFile::setAside(path, Date::fromSecondsSince1970(5), nullptr, "sayings.json"),
              dir.filePath("sayings.unreadable.5.json"));
    EXPECT_EQ(contents(dir.filePath("sayings.unreadable.5.json")), "bytes");
}

TEST(SafeFileTest, SetsAsideBesideItselfWhateverTheFolderAndFileAreCalled)
{
    // A percent sign followed by a digit is ordinary text in a path, not a place marker.
    QTemporaryDir dir;
    const QString folder = dir.filePath("50%1 off");
    const QString path = folder + "/notes%2.json";
    const Date now = Date::fromSecondsSince1970(5);

    ASSERT_TRUE(SafeFile::write(path, "first"));
    EXPECT_EQ(SafeFile::setAside(path, now), folder + "/notes%2.unreadable.5.json");
    ASSERT_TRUE(SafeFile::write(path, "second"));
    EXPECT_EQ(SafeFile::setAside(path, now), folder + "/notes%2.unreadable.5.2.json");
    EXPECT_EQ(contents(folder + "/notes%2.unreadable.5.json"), "first");
    EXPECT_EQ(contents(folder + "/notes%2.unreadable.5.2.json"), "second");
}
