/*
 * Runs LinuxPresenceEvents against fake system services on two private buses and checks which of
 * their messages become reports. The fixture starts the buses and a replaceable time zone link; a
 * test puts its fakes on the buses, then calls start(), which turns each signal into a short word
 * in `heard`. Tests then make the fakes speak and compare the words collected by waitForReports().
 * The TZ variable belongs to the whole process, so SetUp() clears it and TearDown() puts it back.
 */
#include "platform/linux_presence_events.h"

#include "support/fake_services.h"
#include "support/printers.h"
#include "support/private_bus.h"
#include "support/time_limits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace quillet;
using namespace quillet::testing;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

const QString freedesktopSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString gnomeSaver = QStringLiteral("org.gnome.ScreenSaver");
const QString timedateName = QStringLiteral("org.freedesktop.timedate1");
const QString timedatePath = QStringLiteral("/org/freedesktop/timedate1");

// Points `link` at a zone file, replacing it as tools do (a new link renamed over the old one).
bool pointLocaltime(const QString& link, const char* zone)
{
    // A leftover of an earlier attempt has to go first, because QFile::link() does not replace an
    // existing file. ::rename() does replace its target, and in one step, so the link is never
    // missing for a watcher.
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    return QFile::link(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(zone), fresh) &&
           ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

class LinuxPresenceEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(systemBus.isRunning());
        ASSERT_TRUE(sessionBus.isRunning());
        if (qEnvironmentVariableIsSet("TZ"))
            savedTZ = qgetenv("TZ");
        // TZ takes precedence over the link, so with it set, moving the link would not change the
        // zone in use.
        qunsetenv("TZ");
        localtime = dir.filePath(QStringLiteral("localtime"));
        ASSERT_TRUE(pointLocaltime(localtime, "Europe/Berlin"));
    }

    void TearDown() override
    {
        if (savedTZ)
            qputenv("TZ", *savedTZ);
        else
            qunsetenv("TZ");
    }

    // The reports, written as "lock:1", "sleep:0", "woke", "zone", "day". Clock changes are not
    // listed: the machine's own clock can be set at any moment while a test runs.
    LinuxPresenceEvents& start()
    {
        // Replaces any earlier instance, so a reference from a previous start() is no longer
        // valid.
        events = std::make_unique<LinuxPresenceEvents>(
            LinuxPresenceEvents::Sources{systemBus.connect(), sessionBus.connect(), localtime});
        LinuxPresenceEvents* e = events.get();
        QObject::connect(e, &PresenceEvents::lockReported,
                         [this](bool v) { heard << QStringLiteral("lock:%1").arg(v); });
        QObject::connect(e, &PresenceEvents::screenSleepReported,
                         [this](bool v) { heard << QStringLiteral("sleep:%1").arg(v); });
        QObject::connect(e, &PresenceEvents::woke, [this] { heard << QStringLiteral("woke"); });
        QObject::connect(e, &PresenceEvents::timeZoneChanged, [this] { heard << QStringLiteral("zone"); });
        QObject::connect(e, &PresenceEvents::dayChanged, [this] { heard << QStringLiteral("day"); });
        // Connecting to the services takes several exchanges over the bus. A signal sent by a fake
        // before they are finished could go unheard.
        EXPECT_TRUE(QTest::qWaitFor([e] { return e->isSettled(); }, timeLimit(5000)));
        return *e;
    }

    // Waits for `count` reports, then a moment for any that should not have come.
    QStringList waitForReports(qsizetype count)
    {
        // `count` is the total since `heard` was last empty, not the number of new reports. It is
        // a minimum, so callers compare the size or the whole list to catch extra ones.
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() >= count; }, timeLimit(5000)))
            << heard.join(QLatin1Char(' ')).toStdString();
        QTest::qWait(30);
        return heard;
    }

    PrivateBus systemBus;
    PrivateBus sessionBus;
    QTemporaryDir dir;
    QString localtime;
    std::optional<QByteArray> savedTZ;
    // Declared after the buses and the folder, and so destroyed before them.
    std::unique_ptr<LinuxPresenceEvents> events;
    QStringList heard;
};

TEST_F(LinuxPresenceEventsTest, LogindTellsTheLockAndWakingAndScreenSaversTheSleepOfTheScreens)
{
    FakeLogind logind(systemBus);
    FakeScreenSaver freedesktop(sessionBus, freedesktopSaver);
    FakeScreenSaver gnome(sessionBus, gnomeSaver);
    ASSERT_TRUE(logind.ownsName() && freedesktop.ownsName() && gnome.ownsName());
    const LinuxPresenceEvents& e = start();
    EXPECT_TRUE(e.hasLoginSession());
    EXPECT_EQ(logind.askedPids, QList<uint>{uint(QCoreApplication::applicationPid())});

    logind.setLocked(true);
    // Each step waits for its report before the next begins. The fakes speak on two separate
    // buses, which promise no order between them.
    ASSERT_EQ(waitForReports(1).size(), 1);
    freedesktop.setActive(true);
    ASSERT_EQ(waitForReports(2).size(), 2);
    logind.prepareForSleep(true); // going to sleep is not reported
    logind.prepareForSleep(false);
    ASSERT_EQ(waitForReports(3).size(), 3);
    // The other screen saver ends the sleep that the first one announced: both feed one state, and
    // the latest word counts.
    gnome.setActive(false);
    ASSERT_EQ(waitForReports(4).size(), 4);
    logind.setLocked(false);
    EXPECT_THAT(waitForReports(5), ElementsAre("lock:1", "sleep:1", "woke", "sleep:0", "lock:0"));
}

TEST_F(LinuxPresenceEventsTest, WithoutALogindSessionTheScreenSaverTellsTheLock)
{
    for (const bool logindRuns : {false, true}) {
        SCOPED_TRACE(logindRuns ? "process outside any session" : "no logind");
        heard.clear();
        std::optional<FakeLogind> logind;
        // Here logind runs but knows no session for this process, which must lead to the same
        // result as having no logind.
        if (logindRuns)
            logind.emplace(systemBus, QStringLiteral("org.freedesktop.login1"), false);
        FakeScreenSaver freedesktop(sessionBus, freedesktopSaver);
        FakeScreenSaver gnome(sessionBus, gnomeSaver);
        const LinuxPresenceEvents& e = start();
        EXPECT_FALSE(e.hasLoginSession());

        freedesktop.setActive(true);
        ASSERT_EQ(waitForReports(1).size(), 1);
        gnome.setActive(false);
        EXPECT_THAT(waitForReports(2), ElementsAre("lock:1", "lock:0"));
        // The listener goes before the fakes, which end with this round, so it cannot react to
        // their disappearance.
        events.reset();
    }
}

TEST_F(LinuxPresenceEventsTest, OnlyTheServicesHoldingTheirNamesAreHeard)
{
    FakeLogind logind(systemBus);
    FakeScreenSaver saver(sessionBus, freedesktopSaver);
    FakeService timedate(systemBus, timedateName);
    start();

    qputenv("TZ", "Asia/Tokyo"); // a real change, which only timedated may announce
    // These three speak on the same buses as the real fakes but do not hold the well-known names,
    // so whatever they say must be passed over.
    FakeLogind fakeLogind(systemBus, QString());
    FakeScreenSaver fakeSaver(sessionBus, freedesktopSaver, false);
    FakeService fakeTimedate(systemBus, QString());
    fakeLogind.setLocked(true);
    fakeLogind.prepareForSleep(false);
    fakeSaver.setActive(true);
    fakeTimedate.propertiesChanged(timedatePath, timedateName,
                                   {{QStringLiteral("Timezone"), QStringLiteral("Asia/Tokyo")}});
    // The real logind, but about another session, and about another interface.
    logind.propertiesChanged(QStringLiteral("/org/freedesktop/login1/session/_99"),
                             QStringLiteral("org.freedesktop.login1.Session"), {{QStringLiteral("LockedHint"), true}});
    logind.propertiesChanged(FakeLogind::sessionPath, QStringLiteral("org.freedesktop.login1.User"),
                             {{QStringLiteral("LockedHint"), true}});

    // What the real services say afterwards still arrives.
    logind.prepareForSleep(false);
    saver.setActive(true);
    // One report comes over each bus, so their order is open. Exactly two words also show that
    // none of the messages above got through.
    EXPECT_THAT(waitForReports(2), UnorderedElementsAre("woke", "sleep:1"));
}

TEST_F(LinuxPresenceEventsTest, ATimeZoneChangeIsReportedOnceTheZoneInUseReallyChanged)
{
    FakeLogind logind(systemBus);
    FakeService timedate(systemBus, timedateName);
    start();
    const QVariantMap zoneChanged{{QStringLiteral("Timezone"), QStringLiteral("America/New_York")}};

    // Nothing changed yet.
    timedate.propertiesChanged(timedatePath, timedateName, zoneChanged);
    // The wake-up is a marker sent after the announcement. As it is the only report, the
    // announcement alone did not count while the link still led to Berlin.
    logind.prepareForSleep(false);
    EXPECT_THAT(waitForReports(1), ElementsAre("woke"));

    // The zone link is replaced; timedated's announcement of the same change adds nothing.
    ASSERT_TRUE(pointLocaltime(localtime, "America/New_York"));
    ASSERT_EQ(waitForReports(2).size(), 2);
    timedate.propertiesChanged(timedatePath, timedateName, zoneChanged);
    // TZ takes precedence over the link; a property that is only invalidated counts too.
    qputenv("TZ", "Asia/Tokyo");
    // The property is absent from the changed values and named only in the list of invalidated
    // ones.
    timedate.propertiesChanged(timedatePath, timedateName, {}, {QStringLiteral("Timezone")});
    logind.prepareForSleep(false);
    // The first "zone" comes from the link moving to New York, the second from TZ switching to
    // Tokyo. The announcement between them adds none, and the closing "woke" again marks the end.
    EXPECT_THAT(waitForReports(4), ElementsAre("woke", "zone", "zone", "woke"));
}

TEST_F(LinuxPresenceEventsTest, WithoutBusesItStillRunsAndFindsNoSession)
{
    // No connection was ever opened under these names, so both objects are unconnected. Settling
    // must not depend on an answer that cannot come.
    LinuxPresenceEvents e({QDBusConnection(QStringLiteral("no-system-bus")),
                           QDBusConnection(QStringLiteral("no-session-bus")),
                           QStringLiteral("/nonexistent/localtime")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.isSettled(); }, timeLimit(5000)));
    EXPECT_FALSE(e.hasLoginSession());
}

} // namespace
