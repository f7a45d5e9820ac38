/*
 * Checks where SharedFolder places its folder under XDG_DATA_HOME and that the created folder is
 * closed to other users.
 */
#include "platform/shared_folder.h"

#include "support/printers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet;

TEST(SharedFolderTest, LivesInTheDataFolderAndIsPrivate)
{
    QTemporaryDir dir;
    // Kept apart from the value, because qgetenv() returns empty bytes for an unset variable and
    // an empty one alike.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The variable belongs to the whole process, so it is put back before the first assertion,
    // which could leave the test early.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const auto folder = SharedFolder::url();
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");

    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, dir.filePath("group.studio.velmora.quillet"));
    ASSERT_TRUE(SharedFolder::create(*folder));
    const QFileInfo info(*folder);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
}
