// Runs the built program itself: one copy per profile, hand-over to the running copy, and the
// profile rules.

#include "platform/app_bus.h"

#include "support/printers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Private folders for the program, so it never touches the real ones.
struct Folders {
    QTemporaryDir dir;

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

    std::unique_ptr<QProcess> start(const QStringList& arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(QUILLET_PROGRAM), arguments);
        return process;
    }

    QJsonObject standardDefaults() const
    {
        QFile file(dir.filePath("config/quillet/studio.velmora.quillet.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

bool waitForName(const QString& name)
{
    return QTest::qWaitFor(
        [&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value(); }, 10000);
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
}

} // namespace

TEST(ProgramTest, ASecondLaunchHandsItsRequestOverAndEnds)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    Folders folders;
    const QString profile = QStringLiteral("hand%1").arg(QCoreApplication::applicationPid());
    auto first = folders.start({"-profile", profile, "-demo", "1"});
    ASSERT_TRUE(waitForName(quillet::AppBus::serviceName(profile)));

    auto second = folders.start({"-profile", profile, "-open", "settings"});
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    // The running copy opened the library window on Settings, which remembers the section.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return folders.standardDefaults().value("windowSection").toObject().value("value") == "settings"; },
        5000));
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

TEST(ProgramTest, AProfileThatIsNoPlainNameEndsTheProgram)
{
    Folders folders;
    for (const char* bad : {"../escape", "a b", "x/y", "toolongtoolongtoolongtoolongtoolongtoolongtoolongtoolongtoolong12"}) {
        auto process = folders.start({"-profile", QString::fromLatin1(bad)});
        ASSERT_TRUE(process->waitForFinished(10000)) << bad;
        EXPECT_EQ(process->exitCode(), 2) << bad;
    }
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folders.dir.filePath("data/Quillet/collections.json")) ||
                                             QFile::exists(folders.dir.filePath("config/quillet")); }, 5000));
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(folders.dir.filePath("data/group.studio.velmora.quillet/widget.json")));
    stop(*process);
}
