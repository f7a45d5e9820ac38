// What the user is told when a data file cannot be written: the disk is full, or its folder
// cannot be written. Runs through small_disks.sh, which gives it both kinds of disk; the change
// stays for the run either way.

#include "core/safe_file.h"
#include "core/saying_store.h"
#include "platform/file_user_defaults.h"

#include "support/log_capture.h"
#include "support/printers.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

QString disk(const char* variable)
{
    return qEnvironmentVariable(variable);
}

struct Case {
    const char* disk;
    const char* said;   // what a failed write says, "%disk" standing for the disk's folder
    const char* logged; // the settings' log line
};

class SmallDiskTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(SmallDiskTest, SaysWhyAChangeCouldNotBeSavedAndKeepsItForTheRun)
{
    const QString folder = disk(GetParam().disk);
    ASSERT_FALSE(folder.isEmpty()) << "run through tests/platform/small_disks.sh";
    const QString said = QString(GetParam().said).replace("%disk", folder);

    QString error;
    EXPECT_FALSE(SafeFile::write(folder + "/file.json", QByteArray(256 * 1024, 'x'), &error));
    EXPECT_EQ(error, said);

    SayingStore store(folder + "/sayings.json");
    SayingDraft draft;
    draft.text = "Be kind";
    ASSERT_TRUE(store.add(draft, Date(700000000)));
    EXPECT_EQ(store.problem(), "Your latest change could not be saved: " + said);
    EXPECT_EQ(store.sayings().size(), 1);
    EXPECT_FALSE(store.isSaved());

    quillet::testing::LogCapture capture;
    FileUserDefaults defaults(folder + "/quillet/suite.json");
    defaults.setString("shown", "yes");
    EXPECT_EQ(defaults.string("shown"), "yes");
    ASSERT_EQ(capture.lines.size(), 1) << capture.text().toStdString();
    EXPECT_EQ(capture.lines.first().text, QString(GetParam().logged).replace("%disk", folder));
}

INSTANTIATE_TEST_SUITE_P(Disks, SmallDiskTest,
                         ::testing::Values(Case{"QUILLET_FULL_DISK", "The disk is full.",
                                                "Could not save the setting shown: The disk is full."},
                                           Case{"QUILLET_READ_ONLY_DISK", "The folder %disk cannot be written.",
                                                "Could not save the setting shown: The folder %disk/quillet "
                                                "cannot be written."}));
