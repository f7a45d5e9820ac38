/*
 * Each test starts a private bus, puts an AppLink on one connection and a FakeApp or a stranger on
 * others, and watches what crosses between them. Signals must lead to reload requests only when
 * they come from the owner of the right name. Clicks must reach that owner, or start the program
 * if the name has no owner.
 */
#include "widgethost/app_link.h"

#include "fake_app.h"
#include "platform/app_bus.h"
#include "support/private_bus.h"
#include "support/printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

TEST(AppLinkTest, ReloadsOnlyOnTheSignalOfTheProgramThatOwnsQuilletsName)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    AppLink link(bus.connect());
    ASSERT_TRUE(link.isListening());
    int reloads = 0;
    QObject::connect(&link, &AppLink::reloadRequested, [&] { ++reloads; });

    // Before Quillet runs, and from any other program, the signal is not heard.
    const QDBusConnection stranger = bus.connect();
    // Sent twice by the stranger, before and after the name has an owner; only the third signal,
    // from the owner, may count.
    FakeApp::sendReloadFrom(stranger);
    FakeApp app(bus.connect());
    ASSERT_TRUE(app.registered);
    FakeApp::sendReloadFrom(stranger);
    app.sendReload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloads >= 1; }, 5000));
    // The wait above ends at the first reload, so this extra time lets a wrongly accepted second
    // one arrive and spoil the count.
    QTest::qWait(100);
    EXPECT_EQ(reloads, 1);
}

TEST(AppLinkTest, AClickAsksQuilletForTodaysSaying)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeApp app(bus.connect());
    ASSERT_TRUE(app.registered);
    // The program path leads nowhere, so the request can reach the app only over the bus.
    AppLink link(bus.connect(), QStringLiteral("/nonexistent/quillet"));
    link.openToday();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.opened.isEmpty(); }, 5000));
    EXPECT_EQ(app.opened, (QList<QPair<QStringList, QString>>{{QStringList(), QStringLiteral("today")}}));
}

TEST(AppLinkTest, WidgetsOfAProfileFollowOnlyThatProfilesQuillet)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeApp usual(bus.connect());
    FakeApp work(bus.connect(), AppBus::serviceName(QStringLiteral("work")));
    ASSERT_TRUE(usual.registered && work.registered);
    AppLink link(bus.connect(), QStringLiteral("/nonexistent/quillet"), QStringLiteral("work"));
    ASSERT_TRUE(link.isListening());
    int reloads = 0;
    QObject::connect(&link, &AppLink::reloadRequested, [&] { ++reloads; });

    // The default profile's signal goes first; if the link heard it, the count would be 2.
    usual.sendReload();
    work.sendReload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloads >= 1; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(reloads, 1);

    link.openToday();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !work.opened.isEmpty(); }, 5000));
    EXPECT_TRUE(usual.opened.isEmpty());
}

TEST(AppLinkTest, WhenQuilletDoesNotRunAClickStartsIt)
{
    const struct {
        QString profile;
        QByteArray arguments;
    } cases[] = {
        {QString(), "-open today\n"},
        {QStringLiteral("work"), "-open today -profile work\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        QTemporaryDir dir;
        const QString program = dir.filePath("quillet");
        const QString said = dir.filePath("arguments");
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The arguments go to a side file that is then renamed, so once the awaited file exists it
        // is complete.
        script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(said).toUtf8());
        // Closing flushes the script, and Linux refuses to run a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        AppLink link(bus.connect(), program, c.profile);
        link.openToday();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(said); }, 5000));
        QFile arguments(said);
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        EXPECT_EQ(arguments.readAll(), c.arguments);
    }
}
