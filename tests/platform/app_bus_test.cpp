/*
 * Checks that one copy of the program per profile owns a D-Bus name and that requests sent to that
 * name reach its callbacks. A claim on a profile's name decides which copy is first; AddToQuillet
 * and Open calls then arrive through the event loop and end in onAdd and onOpen. The tests run
 * caller and receiver on one thread, so each wait has to keep that loop turning. Two limits are
 * checked as well: the size of added text, and the user a request comes from.
 */
#include "platform/app_bus.h"

#include "support/log_capture.h"
#include "support/printers.h"
#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillet;

namespace {

// A second connection to the session bus stands in for a second copy of the program. Calls
// between the two are made asynchronously: a blocking call to a service on the same thread
// would wait for itself.
QDBusConnection connection(const char* name)
{
    // Qt keeps connections by name, so asking for "second" again gives the same connection and not
    // a third participant on the bus.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(name));
}

// Returns once the call is answered or five seconds have passed. The wait runs the event loop,
// which lets the receiver on this thread handle the call, so callers can check its effects right
// away. An error reply also counts as finished.
void callAsync(QDBusConnection from, const QString& service, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, AppBus::objectPath(), AppBus::interfaceName(), method);
    message.setArguments(arguments);
    QDBusPendingCall pending = from.asyncCall(message);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
}

} // namespace

TEST(AppBusTest, ServiceNamesKeepProfilesApart)
{
    // An empty profile gets the bare name. Others add "p" and the hex of their bytes, so "test"
    // becomes 74 65 73 74 and the "-" in the last case becomes 2d. The letter is needed because a
    // part of a bus name may not begin with a digit.
    EXPECT_EQ(AppBus::serviceName(QString()), "studio.velmora.quillet");
    EXPECT_EQ(AppBus::serviceName("test"), "studio.velmora.quillet.p74657374");
    EXPECT_EQ(AppBus::serviceName("A-b_9"), "studio.velmora.quillet.p412d625f39");
}

TEST(AppBusTest, OneCopyPerProfileAndRequestsReachIt)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // The process id keeps test runs that share a session bus from claiming each other's name.
    const QString profile = QStringLiteral("bus%1").arg(QCoreApplication::applicationPid());

    AppBus first(connection("first"));
    QStringList added;
    QList<QPair<QStringList, QString>> opened;
    first.onAdd = [&](const QString& text) { added.append(text); };
    first.onOpen = [&](const QStringList& paths, const QString& open) { opened.append({paths, open}); };
    ASSERT_EQ(first.claim(profile), AppBus::Claim::first);

    // The first copy still holds the name, so this claim must fail, while a profile longer by one
    // letter is free.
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

    // Text beyond 64 KiB is refused, counted in bytes of UTF-8.
    callAsync(connection("second"), service, "AddToQuillet", {QString(AppBus::maximumAddedText + 1, QLatin1Char('x'))});
    // 21846 euro signs take 3 bytes each, 65538 in all, which is over the limit although the count
    // of UTF-16 units is far below it.
    callAsync(connection("second"), service, "AddToQuillet", {QString(21846, QChar(0x20AC))});
    EXPECT_EQ(added.size(), 1);
}

TEST(AppBusTest, AddedTextIsLimitedTo64KiBOfUtf8)
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, 2 UTF-16 units
    struct Case {
        const char* name;
        QString text;
        bool accepted;
    };
    // The limit itself is still accepted: 16384 emoji of 4 bytes make exactly 65536, and one more
    // makes 65540.
    const Case cases[] = {
        {"empty", QString(), true},
        {"64 KiB of ASCII", QString(65536, QLatin1Char('x')), true},
        {"one byte more", QString(65537, QLatin1Char('x')), false},
        {"euro signs just within", QString(21845, QChar(0x20AC)), true},  // 65535 bytes
        {"euro signs just beyond", QString(21846, QChar(0x20AC)), false}, // 65538 bytes in 21846 units
        {"emoji exactly at the limit", grin.repeated(16384), true},
        {"emoji beyond", grin.repeated(16385), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppBus::acceptsAddedText(c.text), c.accepted) << c.name;
}

TEST(AppBusTest, RequestsFromAnotherUserAreRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "calling as another user needs root";
    quillet::testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Other users must get as far as the bus, or the bus itself would turn them away and the check
    // in AppBus would not be reached.
    ASSERT_TRUE(bus.openToOtherUsers());
    AppBus app(bus.connect());
    QStringList added;
    QStringList opened;
    app.onAdd = [&](const QString& text) { added.append(text); };
    app.onOpen = [&](const QStringList&, const QString& open) { opened.append(open); };
    ASSERT_EQ(app.claim(QString()), AppBus::Claim::first);

    // dbus-send, run as this user or as "nobody"; the answer comes from this thread, so the
    // event loop runs while it waits.
    const auto send = [&](bool asNobody, const QStringList& call) {
        // True only if the tool ran to its end with exit code 0. With --print-reply, dbus-send
        // waits for the answer and exits with an error if it gets an error reply.
        QProcess process;
        QStringList arguments;
        // setpriv changes user and group, drops the extra groups and then runs dbus-send, which is
        // why that name stands among the arguments here.
        if (asNobody)
            arguments << "--reuid=65534" << "--regid=65534" << "--clear-groups" << "dbus-send";
        arguments << "--bus=" + bus.address() << "--print-reply" << "--dest=" + AppBus::serviceName(QString())
                  << AppBus::objectPath();
        process.start(asNobody ? "setpriv" : "dbus-send", arguments + call);
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    const QStringList add{"studio.velmora.quillet.App.AddToQuillet", "string:Know thyself."};
    const QStringList open{"studio.velmora.quillet.App.Open", "array:string:", "string:today"};

    quillet::testing::LogCapture log;
    // The sender gets an ordinary reply, so the refusal shows only in the untouched lists and in
    // the log.
    ASSERT_TRUE(send(true, add)); // answered, and nothing taken
    ASSERT_TRUE(send(true, open));
    EXPECT_TRUE(added.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(log.text().contains("Text from another user was refused.")) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("A request from another user was refused.")) << log.text().toStdString();

    // The same calls now pass, which shows that the user made the difference and not the form of
    // the request.
    ASSERT_TRUE(send(false, add));
    ASSERT_TRUE(send(false, open));
    EXPECT_EQ(added, QStringList{"Know thyself."});
    EXPECT_EQ(opened, QStringList{"today"});
}
