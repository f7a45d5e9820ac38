/*
 * Checks that one running copy per profile claims a name on the session bus and that requests sent
 * to that name reach it. The first test covers the mapping from profile to service name. The
 * second sets callbacks on one bus object, lets it claim a profile, and then sends it method calls
 * from another connection. What arrives is collected in local lists that the callbacks capture by
 * reference, so the lists and the object must live as long as calls can come in.
 */
#include "app/app_bus.h"

#include "support/printers.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// A second connection to the session bus stands in for a second copy of the program. Calls
// between the two are made asynchronously: a blocking call to a service on the same thread
// would wait for itself.
QDBusConnection connection(const char* name)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(name));
}

void callAsync(QDBusConnection from, const QString& service, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, AppBus::objectPath(), AppBus::interfaceName(), method);
    message.setArguments(arguments);
    QDBusPendingCall pending = from.asyncCall(message);
    // Waiting runs the event loop, which lets the receiver on this thread handle the call. An
    // error reply finishes the call too, so a test judges success by what the callbacks recorded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
}

} // namespace

TEST(AppBusTest, ServiceNamesKeepProfilesApart)
{
    EXPECT_EQ(AppBus::serviceName(QString()), "studio.velmora.quillet");
    // A profile becomes "p" and the hex codes of its characters: t, e, s, t give 74, 65, 73, 74.
    EXPECT_EQ(AppBus::serviceName("test"), "studio.velmora.quillet.p74657374");
    EXPECT_EQ(AppBus::serviceName("A-b_9"), "studio.velmora.quillet.p412d625f39");
}

TEST(AppBusTest, OneCopyPerProfileAndRequestsReachIt)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // The process id gives each test run its own name, so two runs on one bus do not collide.
    const QString profile = QStringLiteral("bus%1").arg(QCoreApplication::applicationPid());

    AppBus first(connection("first"));
    QStringList added;
    QList<QPair<QStringList, QString>> opened;
    first.onAdd = [&](const QString& text) { added.append(text); };
    first.onOpen = [&](const QStringList& paths, const QString& open) { opened.append({paths, open}); };
    ASSERT_EQ(first.claim(profile), AppBus::Claim::first);

    AppBus second(connection("second"));
    EXPECT_EQ(second.claim(profile), AppBus::Claim::alreadyRuns);
    AppBus otherProfile(connection("other"));
    EXPECT_EQ(otherProfile.claim(profile + QStringLiteral("x")), AppBus::Claim::first);

    const QString service = AppBus::serviceName(profile);
    callAsync(connection("second"), service, "AddToQuillet", {QStringLiteral("Know thyself.")});
    callAsync(connection("second"), service, "Open", {QStringList{"/tmp/a.quillet"}, QStringLiteral("today")});
    EXPECT_EQ(added, QStringList{"Know thyself."});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, QStringList{"/tmp/a.quillet"});
    EXPECT_EQ(opened[0].second, "today");

    // Text beyond 64 KiB is refused.
    callAsync(connection("second"), service, "AddToQuillet", {QString(AppBus::maximumAddedText + 1, QLatin1Char('x'))});
    EXPECT_EQ(added.size(), 1);
}
