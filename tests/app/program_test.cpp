// Runs the built program itself: one copy per profile, hand-over to the running copy, and the
// profile rules.

#include "platform/app_bus.h"

#include "support/printers.h"
#include "support/time_limits.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillet::testing::timeLimit;

namespace {

// Private folders for the program, so it never touches the real ones.
struct Folders {
    QTemporaryDir dir;

    // Starts from the test's own environment, so the program still finds the same session bus,
    // then replaces each folder it would otherwise share with the user. The offscreen platform
    // lets it run without a display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    // Returns without waiting for the program to get going. Its errors go straight to the test's
    // own error output, so they cannot be read from the process. A program still running when the
    // pointer goes away is killed by the QProcess destructor.
    std::unique_ptr<QProcess> start(const QStringList& arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(QUILLET_PROGRAM), arguments);
        return process;
    }

    // Reads the file afresh on each call and gives an empty object while it does not exist, so it
    // can be polled until a value turns up.
    QJsonObject standardDefaults() const
    {
        QFile file(dir.filePath("config/quillet/studio.velmora.quillet.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

// A copy of the program holds its bus name while it runs, so the name appearing is the sign that
// it has started.
bool waitForName(const QString& name)
{
    return QTest::qWaitFor([&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value(); },
                           timeLimit(10000));
}

// Asks the program to end, and forces it only if it has not done so in time.
void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(timeLimit(5000)))
        process.kill();
}

} // namespace

TEST(ProgramTest, ASecondLaunchHandsItsRequestOverAndEnds)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    Folders folders;
    // The process number keeps test runs on the same bus apart: process 4321 uses the profile
    // hand4321.
    const QString profile = QStringLiteral("hand%1").arg(QCoreApplication::applicationPid());
    auto first = folders.start({"-profile", profile, "-demo", "1"});
    // The first copy must hold the name before the second starts, or the second could become the
    // running copy itself.
    ASSERT_TRUE(waitForName(quillet::AppBus::serviceName(profile)));

    auto second = folders.start({"-profile", profile, "-open", "settings"});
    // The second copy has to end by itself, with success, once its request is handed over.
    ASSERT_TRUE(second->waitForFinished(timeLimit(10000)));
    EXPECT_EQ(second->exitCode(), 0);
    // The running copy opened the library window on Settings, which remembers the section.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return folders.standardDefaults().value("windowSection").toObject().value("value") == "settings"; },
        timeLimit(5000)));
    // Taking over the request must not end the first copy.
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

TEST(ProgramTest, AProfileThatIsNoPlainNameEndsTheProgram)
{
    Folders folders;
    // A way up the folder tree, a space, a slash, and a name that is too long although its
    // characters are plain.
    for (const char* bad :
         {"../escape", "a b", "x/y", "toolongtoolongtoolongtoolongtoolongtoolongtoolongtoolongtoolong12"}) {
        auto process = folders.start({"-profile", QString::fromLatin1(bad)});
        ASSERT_TRUE(process->waitForFinished(timeLimit(10000))) << bad;
        EXPECT_EQ(process->exitCode(), 2) << bad;
    }
    // Checked after all four: a refused name must not fall back to the default profile's folder.
    EXPECT_FALSE(QFile::exists(folders.dir.filePath("data/Quillet")));
}

TEST(ProgramTest, AnEmptyProfileUsesTheDefaultFolderButWritesNoWidgetSnapshot)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    Folders folders;
    // An empty profile means the default copy; make sure no other test's copy holds that name.
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(quillet::AppBus::serviceName(QString())).value())
        GTEST_SKIP() << "another copy runs on this bus";
    auto process = folders.start({"-profile", "", "-demo", ""});
    ASSERT_TRUE(waitForName(quillet::AppBus::serviceName(QString())));
    // Either path shows that the program has begun to write its files; without this wait, the
    // missing snapshot below could just mean it had not got that far.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return QFile::exists(folders.dir.filePath("data/Quillet/collections.json")) ||
                   QFile::exists(folders.dir.filePath("config/quillet"));
        },
        timeLimit(5000)));
    // An absence cannot be waited for, so the snapshot gets another half second in which to
    // appear.
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(folders.dir.filePath("data/group.studio.velmora.quillet/widget.json")));
    stop(*process);
}

TEST(ProgramTest, WithoutTheBusNameOrTheLockFileTheProgramDoesNotStart)
{
    Folders folders;
    // A plain file, so no folder can be made beneath it; the runtime folder below is set to such a
    // path.
    QFile blocker(folders.dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcessEnvironment env = folders.environment();
    // Nothing listens at this path, so connecting to the session bus fails and only the lock file
    // is left to try.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folders.dir.filePath("no-bus"));
    // Neither the runtime folder nor the temporary folder can hold a lock file (/proc takes no
    // new files, not even from root).
    env.insert("XDG_RUNTIME_DIR", folders.dir.filePath("blocker/runtime"));
    env.insert("TMPDIR", "/proc");
    // Started by hand because the environment differs and the error output has to stay readable
    // here.
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILLET_PROGRAM), {"-profile", "alone"});
    ASSERT_TRUE(process.waitForFinished(timeLimit(10000)));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("could not make sure it runs only once"));
    EXPECT_FALSE(QFile::exists(folders.dir.filePath("data/Quillet-alone")));
}

TEST(ProgramTest, WithoutADisplayTheProgramSaysItNeedsAGraphicalSession)
{
    Folders folders;
    QProcessEnvironment env = folders.environment();
    // The platform has to go as well, since environment() sets it to offscreen, which needs no
    // display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    // Returns only once the program has ended, so exit code and output can be read at once. It
    // uses EXPECT_TRUE because a fatal assertion cannot stand in a function that returns a value.
    const auto run = [&](const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(QUILLET_PROGRAM), arguments);
        EXPECT_TRUE(process->waitForFinished(timeLimit(10000))) << arguments.join(' ').toStdString();
        return process;
    };
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"--add", "Carpe diem"}, QStringList{"-open", "add"}}) {
        auto process = run(arguments);
        const QByteArray error = process->readAllStandardError();
        // An exit code means something only after a normal exit. Qt by itself aborts when it finds
        // no usable platform, and its message suggests reinstalling the application, hence the
        // check for that word.
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << arguments.join(' ').toStdString();
        EXPECT_EQ(process->exitCode(), 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(error.contains("Quillet needs a graphical session")) << error.toStdString();
        EXPECT_FALSE(error.contains("Reinstalling")) << error.toStdString();
    }

    // A usage problem is still named as such.
    auto wrong = run({"--frobnicate"});
    // Code 2 for a wrong option, against 1 for the missing display, shows that the arguments are
    // judged first.
    EXPECT_EQ(wrong->exitCode(), 2);
    EXPECT_TRUE(wrong->readAllStandardError().contains("Unknown option: --frobnicate"));

    // Help and version must work without a display too, and write to standard output rather than
    // the error output.
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"-h"}}) {
        auto help = run(arguments);
        EXPECT_EQ(help->exitCode(), 0);
        EXPECT_TRUE(help->readAllStandardOutput().startsWith("Usage: quillet")) << arguments.join(' ').toStdString();
    }
    auto version = run({"--version"});
    EXPECT_EQ(version->exitCode(), 0);
    EXPECT_EQ(version->readAllStandardOutput(), QByteArray("Quillet " QUILLET_VERSION "\n"));
}
