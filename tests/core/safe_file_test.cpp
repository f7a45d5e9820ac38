#include "core/safe_file.h"

#include "support/printers.h"
#include "support/time_limits.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <thread>
#include <tuple>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillet;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file's permission bits, as ls shows them in octal (following links).
unsigned mode(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0xFFFF;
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

// The words every failed write is told in, where the system's reason has them; the disks the
// reasons come from are made only where the system gives a mount namespace (small_disk_test).
TEST(SafeFileTest, NamesAFullDiskAndAnUnwritableFolderInTheUsersWords)
{
    const struct {
        int systemError;
        const char* said;
    } cases[] = {
        {ENOSPC, "The disk is full."},
        {EDQUOT, "The disk is full."},
        {EROFS, "The folder /data/Quillet cannot be written."},
        {EACCES, "The folder /data/Quillet cannot be written."},
        {EPERM, "The folder /data/Quillet cannot be written."},
        {EIO, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemError);
        EXPECT_EQ(SafeFile::describe(c.systemError, "/data/Quillet"), c.said);
    }
}

// Written piece by piece, a file whose writing fails part way keeps its old bytes.
TEST(SafeFileTest, AWriteInPiecesReplacesTheFileOnlyWhenEveryPieceWentIn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file.json");
    ASSERT_TRUE(SafeFile::write(path, "old"));
    const auto pieces = [](bool last) {
        return [last](QIODevice& file) { return file.write("new ") == 4 && file.write("file") == 4 && last; };
    };
    EXPECT_FALSE(SafeFile::write(path, pieces(false)));
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file.json"});
    ASSERT_TRUE(SafeFile::write(path, pieces(true)));
    EXPECT_EQ(contents(path), "new file");
}

// Files of this folder, or deleted files that were in it, that the process holds open.
QStringList openFilesIn(const QString& folder)
{
    QStringList open;
    QDirIterator descriptors(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files);
    while (descriptors.hasNext()) {
        const QString target = QFileInfo(descriptors.next()).symLinkTarget();
        if (target.startsWith(folder + QLatin1Char('/')))
            open.append(target);
    }
    return open;
}

// A file of several megabytes written in pieces and replaced again and again: each version is
// whole, and no old version is kept open for long.
TEST(SafeFileTest, ALargeFileReplacedAgainAndAgainIsWholeAndLeftClosed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sayings.json");
    for (char round = 'a'; round < 'f'; ++round) {
        const QByteArray piece(300 * 1024, round);
        ASSERT_TRUE(SafeFile::write(path, [&piece](QIODevice& file) {
            for (int i = 0; i < 10; ++i) {
                if (file.write(piece) != piece.size())
                    return false;
            }
            return true;
        }));
        EXPECT_EQ(contents(path), piece.repeated(10)) << round;
    }
    QDeadlineTimer limit(quillet::testing::timeLimit(5000));
    while (!openFilesIn(dir.path()).isEmpty() && !limit.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(openFilesIn(dir.path()), QStringList());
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

// Files under /proc say they are empty and hold more: what is read is what the file holds, and the
// limit holds whatever the size said.
TEST(SafeFileTest, ReadsWhatTheFileHoldsWhateverItsSizeSaid)
{
    const QString path = QStringLiteral("/proc/self/status");
    ASSERT_EQ(QFileInfo(path).size(), 0);
    const SafeFile::ReadResult whole = SafeFile::read(path);
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    EXPECT_TRUE(whole.bytes.startsWith("Name:"));
    EXPECT_TRUE(whole.bytes.endsWith('\n'));
    EXPECT_EQ(SafeFile::read(path, 10).status, SafeFile::ReadResult::Status::tooLarge);
}

// A generous limit costs nothing: a small file reads within a memory budget far below the limit.
TEST(SafeFileTest, ReadingNeedsMemoryForTheFileNotForTheLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves its own address space; an address-space limit breaks it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves its own address space; an address-space limit breaks it";
#endif
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath("small.json");
    ASSERT_TRUE(SafeFile::write(path, "[1, 2, 3]"));

    // In a child process, with its address space capped at 64 MiB more than it holds now.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QFile status(QStringLiteral("/proc/self/statm"));
        if (!status.open(QIODevice::ReadOnly))
            _exit(3);
        const qint64 pages = status.readAll().split(' ').value(0).toLongLong();
        const rlim_t cap = rlim_t(pages * sysconf(_SC_PAGESIZE)) + 64 * 1024 * 1024;
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        try {
            const SafeFile::ReadResult read = SafeFile::read(path, 512 * 1024 * 1024);
            _exit(read.ok() && read.bytes == "[1, 2, 3]" ? 0 : 1);
        } catch (const std::bad_alloc&) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong bytes, 2: out of memory, 3 and 4: no limit set";
}

// A data file its owner made read-only is the fault named, not the folder it lies in.
TEST(SafeFileTest, AReadOnlyFileInAWritableFolderIsNamedAsTheFault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sayings.json");
    ASSERT_TRUE(SafeFile::write(path, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0400), 0);

    // In a child process, as a user the system's rights apply to (they do not to root).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0) {
            const uid_t nobody = 65534;
            if (::chown(QFile::encodeName(dir.path()).constData(), nobody, nobody) != 0 ||
                ::chown(QFile::encodeName(path).constData(), nobody, nobody) != 0 || setgroups(0, nullptr) != 0 ||
                setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0)
                _exit(3);
        }
        QString error;
        if (SafeFile::write(path, "new", &error))
            _exit(1);
        _exit(error == "The file " + path + " cannot be written." && contents(path) == "old" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "root here cannot become a user that the file's rights apply to";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: another message or the file changed";
}

// A write killed before its rename leaves "name.XXXXXX" behind; the next write of that file removes
// such leftovers once they have lain untouched for a while, and nothing else.
TEST(SafeFileTest, AWriteRemovesStaleTemporaryFilesOfItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    const auto make = [&](const QString& name, qint64 ageSeconds) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"half\": ");
        file.flush(); // before the time is set: a later flush would stamp the file anew
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    make("settings.json.aB3dE9", 3600); // stale leftover of this file
    make("settings.json.Zz0012", 2);    // a write that may still be going on
    make("other.json.aB3dE9", 3600);    // another file's
    make("settings.json.aB3dE", 3600);  // not the pattern
    make("settings.json.aB3d-9", 3600);
    make("settings.json.bak", 3600);
    ASSERT_TRUE(SafeFile::write(path, "{}"));
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, QStringList({"other.json.aB3dE9", "settings.json", "settings.json.Zz0012", "settings.json.aB3d-9",
                                 "settings.json.aB3dE", "settings.json.bak"}));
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

// A data "file" that is really a folder is set aside whole, and its owner can still open it.
TEST(SafeFileTest, AFolderSetAsideCanStillBeOpenedByItsOwner)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sayings.json");
    ASSERT_TRUE(SafeFile::write(path + "/inside.txt", "kept"));
    const std::optional<QString> aside = SafeFile::setAside(path, Date::fromSecondsSince1970(5));
    ASSERT_TRUE(aside);
    EXPECT_TRUE(QFileInfo(*aside).isDir());
    EXPECT_EQ(mode(*aside), 0700u);
    EXPECT_EQ(contents(*aside + "/inside.txt"), "kept");
}

// A damaged data file that is a link is set aside as a link: the file or folder it points to is
// the user's, and keeps the mode they gave it.
TEST(SafeFileTest, SettingAsideALinkLeavesWhatItPointsToAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("synced/sayings.json");
    const QString folder = dir.filePath("synced/collections");
    ASSERT_TRUE(SafeFile::write(file, "damaged", nullptr, SafeFile::Access::usual));
    ASSERT_TRUE(SafeFile::makeFolder(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(SafeFile::makeFolder(dir.filePath("data")));
    ASSERT_TRUE(QFile::link(file, dir.filePath("data/sayings.json")));
    ASSERT_TRUE(QFile::link(folder, dir.filePath("data/collections.json")));

    for (const auto& [name, target, targetMode] :
         {std::tuple("sayings.json", file, 0644u), std::tuple("collections.json", folder, 0755u)}) {
        SCOPED_TRACE(name);
        const std::optional<QString> aside =
            SafeFile::setAside(dir.filePath(QStringLiteral("data/") + name), Date::fromSecondsSince1970(5));
        ASSERT_TRUE(aside);
        EXPECT_TRUE(QFileInfo(*aside).isSymLink());
        EXPECT_EQ(QFileInfo(*aside).symLinkTarget(), target);
        EXPECT_EQ(mode(target), targetMode);
    }
    EXPECT_EQ(contents(file), "damaged");
}

// Users link a data file into a folder that another program keeps in step: the write goes
// through the link, the link stays, and the file it points to keeps the mode its owner gave it.
// Only a file this program makes is for the user alone.
TEST(SafeFileTest, WritesThroughALinkAndNarrowsOnlyFilesItMakes)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("synced/sayings.json");
    const QString path = dir.filePath("data/sayings.json");
    ASSERT_TRUE(SafeFile::write(elsewhere, "old", nullptr, SafeFile::Access::usual));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0644), 0);
    ASSERT_TRUE(SafeFile::makeFolder(dir.filePath("data")));
    ASSERT_TRUE(QFile::link(elsewhere, path));

    ASSERT_TRUE(SafeFile::write(path, "new"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contents(elsewhere), "new");
    EXPECT_EQ(mode(elsewhere), 0644u);

    // A link to a file not there yet: the file is made, for the user alone.
    const QString dangling = dir.filePath("data/settings.json");
    ASSERT_TRUE(QFile::link(dir.filePath("synced/settings.json"), dangling));
    ASSERT_TRUE(SafeFile::write(dangling, "{}"));
    EXPECT_EQ(contents(dir.filePath("synced/settings.json")), "{}");
    EXPECT_EQ(mode(dir.filePath("synced/settings.json")), 0600u);

    // A file of our own that another program widened is narrowed again.
    const QString own = dir.filePath("data/collections.json");
    ASSERT_TRUE(SafeFile::write(own, "[]"));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0644), 0);
    ASSERT_TRUE(SafeFile::write(own, "[1]"));
    EXPECT_EQ(mode(own), 0600u);
}
