/*
 * Drives a PortalHotKey over a private bus against a FakePortal and checks the state, text and
 * reason it reaches and when its action runs. A test sets the portal's answers first and then
 * makes a Client, which is all it takes to start the binding; settle() waits until the key leaves
 * the pending state. Portal and hot key live on the test's own thread, so the waits spin the event
 * loop instead of blocking it. Checks that something did not happen come after a short extra wait,
 * so that a late signal would still be counted.
 */
#include "platform/portal_hot_key.h"

#include "support/fake_portal.h"
#include "support/private_bus.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The id and the description go to the portal as they stand, and the third value goes out as
// preferred_trigger. The fourth is the text shown when the desktop merely repeats the third:
// SUPER+SHIFT+k comes back as Super+Shift+K.
const PortalHotKey::Shortcut addShortcut{QStringLiteral("add-saying"), QStringLiteral("Add a saying to Quillet"),
                                         QStringLiteral("SUPER+SHIFT+k"), QStringLiteral("Super+Shift+K")};

// The program's side: its own connection to the bus and a hot key over it that counts presses.
struct Client {
    explicit Client(PrivateBus& bus) : connection(bus.connect())
    {
        // The callback holds this, so a Client must stay where it was constructed.
        hotKey = std::make_unique<PortalHotKey>(connection, addShortcut, [this] { ++fired; });
    }

    bool settle()
    {
        // A failed binding ends the wait as well, so callers still check which state was reached.
        // False means the key was still pending after five seconds.
        return QTest::qWaitFor([&] { return hotKey->state() != HotKey::State::pending; }, 5000);
    }

    QDBusConnection connection;
    int fired = 0;
    // Declared last so that it is destroyed first, while the connection and the counter its
    // callback increments still exist.
    std::unique_ptr<PortalHotKey> hotKey;
};

} // namespace

TEST(PortalHotKeyTest, BindsThePreferredKeysAndNamesTheShortcutAsTheDesktopReportsIt)
{
    struct Case {
        const char* name;
        // Without a value the portal leaves trigger_description out of its answer; an empty string
        // is sent as an empty description.
        std::optional<QString> description;
        QString text;
        bool reasonGiven;
    };
    // The last four descriptions are ones the hot key does not show. Registration still succeeds
    // for them, but the text stays empty and a reason is given. U+202E makes the characters after
    // it display from right to left, so K+tfihS would look like Shift+K.
    const Case cases[] = {
        {"the keys we asked for", QStringLiteral("Super+Shift+K"), QStringLiteral("Super+Shift+K"), false},
        {"the keys written as we asked", QStringLiteral("SUPER+SHIFT+k"), QStringLiteral("Super+Shift+K"), false},
        {"other keys the user chose", QStringLiteral("Ctrl+Alt+Q"), QStringLiteral("Ctrl+Alt+Q"), false},
        {"no description", std::nullopt, QString(), true},
        {"an empty description", QString(), QString(), true},
        {"a description with a direction override", QStringLiteral("\u202eK+tfihS"), QString(), true},
        {"an overlong description", QString(65, QLatin1Char('K')), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        FakePortal portal(bus);
        ASSERT_TRUE(portal.ownsName());
        // The portal reads this when the bind request arrives, so it has to be set before the
        // Client exists.
        portal.triggerDescription = c.description;
        Client client(bus);
        ASSERT_TRUE(client.settle());

        EXPECT_EQ(client.hotKey->state(), HotKey::State::registered);
        EXPECT_EQ(client.hotKey->text(), c.text);
        EXPECT_EQ(!client.hotKey->reason().isEmpty(), c.reasonGiven) << client.hotKey->reason().toStdString();
        // A fatal check, because the lines below index the first element.
        ASSERT_EQ(portal.bound.size(), 1);
        EXPECT_EQ(portal.bound[0].id, "add-saying");
        EXPECT_EQ(portal.bound[0].properties.value("preferred_trigger").toString(), "SUPER+SHIFT+k");
        EXPECT_EQ(portal.bound[0].properties.value("description").toString(), "Add a saying to Quillet");
    }
}

TEST(PortalHotKeyTest, FailsWithTheReasonWhenThereIsNoShortcut)
{
    enum class Portal { none, withoutShortcuts, declining, ending, leavingItOut };
    struct Case {
        Portal portal;
        const char* reason;
    };
    const Case cases[] = {
        {Portal::none, "The add shortcut was not registered: no desktop portal answers on the session bus."},
        {Portal::withoutShortcuts, "The add shortcut was not registered: the desktop portal offers no global shortcuts "
                                   "(org.freedesktop.DBus.Error.InvalidArgs)."},
        {Portal::declining, "The add shortcut was not registered: the user declined it."},
        {Portal::ending, "The add shortcut was not registered: the desktop portal did not bind it."},
        {Portal::leavingItOut, "The add shortcut was not registered: the desktop did not bind it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        // Stays null for Portal::none, so that nobody owns the portal's name on that bus.
        std::unique_ptr<FakePortal> portal;
        if (c.portal != Portal::none) {
            portal = std::make_unique<FakePortal>(bus);
            portal->offersShortcuts = c.portal != Portal::withoutShortcuts;
            // Declining answers with 1 and ending with 2, each giving its own reason. The other
            // cases answer 0; leavingItOut therefore reports success with an empty list of
            // shortcuts, which must count as a failure too.
            portal->bindResponse = c.portal == Portal::declining ? 1 : c.portal == Portal::ending ? 2 : 0;
            portal->bindsTheShortcut = c.portal != Portal::leavingItOut;
        }
        Client client(bus);
        ASSERT_TRUE(client.settle());
        EXPECT_EQ(client.hotKey->state(), HotKey::State::failed);
        EXPECT_EQ(client.hotKey->text(), QString());
        EXPECT_EQ(client.hotKey->reason(), QString::fromUtf8(c.reason));
        // The session is empty when the portal offers no shortcuts, since CreateSession is then
        // turned away. In the other cases a session was opened before the binding failed, and an
        // activation in it must not run the action.
        if (portal && !portal->session.isEmpty())
            portal->activate(QStringLiteral("add-saying"));
        // Lets the activation arrive; without the wait the count would be zero whatever the hot
        // key did.
        QTest::qWait(100);
        EXPECT_EQ(client.fired, 0);
    }
}

TEST(PortalHotKeyTest, OnlyThePortalsActivationOfOurShortcutRunsTheAction)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus);
    Client client(bus);
    ASSERT_TRUE(client.settle());
    ASSERT_TRUE(client.hotKey->isRegistered());

    portal.activate(QStringLiteral("add-saying"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.fired == 1; }, 3000));

    // Another shortcut, another session, and the same signal from a connection that does not own
    // the portal's name.
    portal.activate(QStringLiteral("something-else"));
    // The right id in a session that is not ours.
    portal.activate(QStringLiteral("add-saying"), FakePortal::path + QStringLiteral("/session/1_99/other"));
    FakeService impostor(bus, QString());
    // Session, id and signal match a real press, so only the sender tells this one apart.
    impostor.signal(FakePortal::path, FakePortal::interface, QStringLiteral("Activated"),
                    {QVariant::fromValue(QDBusObjectPath(portal.session)), QStringLiteral("add-saying"),
                     QVariant::fromValue(qulonglong(1)), QVariantMap()});
    // A real press follows the false ones. The portal's signals arrive in the order sent, so when
    // this one has been counted its earlier ones have been handled; had one of them run the
    // action, the count would pass 2.
    portal.activate(QStringLiteral("add-saying"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.fired == 2; }, 3000));
    // The impostor sends over another connection, with no order guaranteed against the portal's
    // signals, so its signal gets some more time.
    QTest::qWait(100);
    EXPECT_EQ(client.fired, 2);

    // Going away closes the session.
    const QString session = portal.session;
    client.hotKey.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal.closed.contains(session); }, 3000));
}

TEST(PortalHotKeyTest, AnAnswerFromAnotherConnectionIsIgnored)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus);
    // Keeps the bind request open, so the key stays pending while the impostor answers in the
    // portal's place.
    portal.holdBinding = true;
    Client client(bus);
    // The impostor needs the path of the request, which is known only once BindShortcuts has
    // arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.bindRequest.isEmpty(); }, 5000));

    FakeService impostor(bus, QString());
    // Response 1 means declined, so accepting this answer would move the key from pending to
    // failed.
    FakePortal::respond(impostor.connection(), portal.bindRequest, 1, {});
    flush(impostor.connection());
    QTest::qWait(100);
    EXPECT_EQ(client.hotKey->state(), HotKey::State::pending);

    // The results are built when answerBinding() runs, so this still takes effect although the
    // request came in earlier.
    portal.triggerDescription = QStringLiteral("Ctrl+Alt+Q");
    portal.answerBinding();
    ASSERT_TRUE(client.settle());
    EXPECT_EQ(client.hotKey->state(), HotKey::State::registered);
    EXPECT_EQ(client.hotKey->text(), "Ctrl+Alt+Q");
}

TEST(PortalHotKeyTest, FollowsKeysTheUserChangesLater)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus);
    Client client(bus);
    ASSERT_TRUE(client.settle());
    ASSERT_EQ(client.hotKey->text(), "Super+Shift+K");

    // Attached after the binding has settled, so it counts only what the change of keys emits.
    QSignalSpy settled(client.hotKey.get(), &HotKey::settled);
    portal.changeTrigger(QStringLiteral("add-saying"), QStringLiteral("Ctrl+Alt+Q"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.hotKey->text() == "Ctrl+Alt+Q"; }, 3000));
    EXPECT_EQ(settled.count(), 1);
    EXPECT_TRUE(client.hotKey->isRegistered());
}
