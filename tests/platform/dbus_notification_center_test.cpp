/*
 * Checks the notification centre against a fake notification server on a private bus. Posting
 * sends a Notify call and ties the id the server returns to the request; a later ActionInvoked
 * signal with that id becomes a response carrying the request. Most of the tests are about when
 * that tie must not hold: after an answer, a removal or a change of server, or when the signal
 * comes from someone else. The fake server numbers its notifications from 1, so the ids in the
 * tests follow from the order of posting.
 */
#include "platform/dbus_notification_center.h"

#include "support/fake_notification_server.h"
#include "support/fake_services.h"
#include "support/printers.h"
#include "support/private_bus.h"

#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Pairs of action id and button label. A request gets these buttons by naming the category
// "saying", as request() does.
const QList<NotificationCategory> sayingCategory{
    {QStringLiteral("saying"),
     {{QStringLiteral("saying.more"), QStringLiteral("Show me this more")},
      {QStringLiteral("saying.less"), QStringLiteral("Show me this less")}}},
};

// The identifier serves twice, as the request's own and as the sayingID in its user info, so
// comparing whole requests also checks that the user info came back.
NotificationRequest request(const QString& identifier, const QString& body = QStringLiteral("Less is more."))
{
    NotificationContent content;
    content.title = QStringLiteral("Today's saying");
    content.body = body;
    content.categoryIdentifier = QStringLiteral("saying");
    content.userInfo = {{QStringLiteral("sayingID"), identifier}};
    return NotificationRequest{identifier, content};
}

// Gives each test its own bus, centre and list of responses. The centre answers through callbacks,
// so the helpers here run the event loop until the answer is in or the time is up.
class DBusNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        center.setCategories(sayingCategory);
        QObject::connect(&center, &NotificationCenter::responseReceived,
                         [this](const NotificationResponse& response) { responses.append(response); });
    }

    // Adds the request and waits for the centre's answer: the failure, or none.
    std::optional<QString> add(const NotificationRequest& request)
    {
        // After a timeout this returns nullopt just as for a success, but the failed expectation
        // has marked the test by then.
        bool finished = false;
        std::optional<QString> error;
        center.add(request, [&](std::optional<QString> failure) {
            error = failure;
            finished = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
        return error;
    }

    NotificationAuthorization status()
    {
        std::optional<NotificationAuthorization> answer;
        center.authorizationStatus([&](NotificationAuthorization status) { answer = status; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        // A missing answer becomes notDetermined, which none of the tests expects, so it can't
        // pass for a real one.
        return answer.value_or(NotificationAuthorization::notDetermined);
    }

    // Waits for at least this many. Tests that must rule out surplus responses wait a little
    // longer and then compare the whole list.
    bool waitForResponses(qsizetype count)
    {
        return QTest::qWaitFor([&] { return responses.size() >= count; }, 5000);
    }

    // Members are built in this order and destroyed in reverse: the bus has to exist before the
    // centre connects to it, and outlives the centre.
    PrivateBus bus;
    DBusNotificationCenter center{bus.connect()};
    QList<NotificationResponse> responses;
};

TEST_F(DBusNotificationCenterTest, NotifySendsTheCategorysButtonsAndEscapesTheBodyOnlyForMarkupServers)
{
    const QString body = QStringLiteral("Less is <b>more</b> & \"so\"\n— Mies");
    struct Case {
        bool interpretsMarkup;
        QString expectedBody;
    };
    // For a markup server the angle brackets, the ampersand and the quotes are escaped, while the
    // line break and the dash stay as they are.
    const Case cases[] = {
        {false, body},
        {true, QStringLiteral("Less is &lt;b&gt;more&lt;/b&gt; &amp; &quot;so&quot;\n— Mies")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interpretsMarkup ? "markup" : "plain");
        // The server lives for one round and frees the name for the next. The centre stays the
        // same, so what it learnt about markup from the first server must not carry over to the
        // second.
        FakeNotificationServer server(bus, c.interpretsMarkup);
        ASSERT_TRUE(server.isReady());
        NotificationRequest posted = request(QStringLiteral("0E9C2F34-94B4-4F6B-8D38-2C1C4D0F6A11"), body);
        posted.content.title = QStringLiteral("A <saying> for you");
        EXPECT_EQ(add(posted), std::nullopt);

        const QJsonArray received = server.received();
        ASSERT_EQ(received.size(), 1);
        const QJsonObject notify = received[0].toObject();
        EXPECT_EQ(notify[QStringLiteral("appName")].toString(), QStringLiteral("Quillet"));
        // Zero asks for a new notification instead of replacing one that is shown.
        EXPECT_EQ(notify[QStringLiteral("replacesId")].toInt(), 0);
        // The summary is plain text by the protocol; only the body may be markup.
        EXPECT_EQ(notify[QStringLiteral("summary")].toString(), QStringLiteral("A <saying> for you"));
        EXPECT_EQ(notify[QStringLiteral("body")].toString(), c.expectedBody);
        // Ids and labels alternate in one flat list. "default" stands for a click on the
        // notification itself and so has an empty label.
        EXPECT_EQ(notify[QStringLiteral("actions")].toVariant().toStringList(),
                  (QStringList{"default", "", "saying.more", "Show me this more", "saying.less", "Show me this less"}));
        const QJsonObject hints = notify[QStringLiteral("hints")].toObject();
        EXPECT_EQ(hints[QStringLiteral("desktop-entry")].toString(), QStringLiteral("studio.velmora.quillet"));
        EXPECT_EQ(hints[QStringLiteral("suppress-sound")].toBool(), true);
        // Minus one leaves it to the server when the notification expires.
        EXPECT_EQ(notify[QStringLiteral("timeout")].toInt(), -1);
    }
}

TEST_F(DBusNotificationCenterTest, AnswersCountOnlyFromTheServerForItsOwnNotificationsAndOnce)
{
    FakeNotificationServer server(bus, false);
    ASSERT_TRUE(server.isReady());
    const NotificationRequest first = request(QStringLiteral("11111111-1111-4111-8111-111111111111"));
    const NotificationRequest second = request(QStringLiteral("22222222-2222-4222-8222-222222222222"));
    // The posting order matters: the first request gets id 1 and the second id 2, which the
    // signals below rely on.
    ASSERT_EQ(add(first), std::nullopt);
    ASSERT_EQ(add(second), std::nullopt);

    // An id we never posted.
    server.invoke(99, QStringLiteral("saying.more"));
    // Another connection claiming to be the server.
    FakeService impostor(bus, QString());
    // Path, interface, signal name and id all fit a notification that still awaits its answer;
    // only the sender is wrong. If this counted, "saying.more" would use up the single answer of
    // id 1.
    impostor.signal(DBusNotificationCenter::objectPath, DBusNotificationCenter::interfaceName,
                    QStringLiteral("ActionInvoked"), {uint(1), QStringLiteral("saying.more")});
    server.invoke(1, QStringLiteral("saying.less"));
    // Each notification answers once.
    server.invoke(1, QStringLiteral("saying.more"));
    server.invoke(2, QStringLiteral("default"));

    ASSERT_TRUE(waitForResponses(2));
    // Two responses are in; the extra wait gives a third, wrong one time to show up before the
    // lists are compared.
    QTest::qWait(50);
    const QList<NotificationResponse> expected{
        {QStringLiteral("saying.less"), first},
        {QStringLiteral("default"), second},
    };
    EXPECT_EQ(responses, expected);
}

TEST_F(DBusNotificationCenterTest, RemovingClosesWhatIsStillShownAndEndsItsAnswers)
{
    FakeNotificationServer server(bus, false);
    ASSERT_TRUE(server.isReady());
    for (const char* id : {"A0000000-0000-4000-8000-000000000001", "A0000000-0000-4000-8000-000000000002",
                           "A0000000-0000-4000-8000-000000000003"})
        ASSERT_EQ(add(request(QString::fromLatin1(id))), std::nullopt);
    server.close(1, 1); // expired: may still be clicked in the server's history
    server.close(2, 2); // dismissed by the user
    // The centre has to hear of both closings before the removal below, or it would still count
    // notification 2 as shown.
    QTest::qWait(100);

    center.removeAllDelivered();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed().size() == 2; }, 5000));
    // Id 2 was dismissed and needs no closing. Id 1 only expired and may linger in the server's
    // history, so it is closed along with 3.
    EXPECT_EQ(server.closed(), (QJsonArray{1, 3}));

    server.invoke(1, QStringLiteral("default"));
    server.invoke(3, QStringLiteral("saying.more"));
    // This one gets id 4 and serves as a marker. Signals from one sender arrive in order, so once
    // its answer is in, those for 1 and 3 have been dealt with and dropped.
    const NotificationRequest later = request(QStringLiteral("A0000000-0000-4000-8000-000000000004"));
    ASSERT_EQ(add(later), std::nullopt);
    server.invoke(4, QStringLiteral("default"));
    ASSERT_TRUE(waitForResponses(1));
    QTest::qWait(50);
    EXPECT_EQ(responses, (QList<NotificationResponse>{{QStringLiteral("default"), later}}));
}

TEST_F(DBusNotificationCenterTest, ANewServerCannotAnswerForTheOldOnesIds)
{
    const NotificationRequest old = request(QStringLiteral("B0000000-0000-4000-8000-000000000001"));
    {
        // The block ends this server while the old request is still unanswered under id 1.
        FakeNotificationServer first(bus, false);
        ASSERT_TRUE(first.isReady());
        ASSERT_EQ(add(old), std::nullopt);
    }
    FakeNotificationServer second(bus, false);
    ASSERT_TRUE(second.isReady());
    // The new server numbers from 1 again: its id 1 is not our first notification.
    second.invoke(1, QStringLiteral("saying.more"));
    const NotificationRequest fresh = request(QStringLiteral("B0000000-0000-4000-8000-000000000002"));
    // The fresh request also gets id 1, now from the second server. The only response must be its
    // "saying.less"; the earlier "saying.more" would have named the old request.
    ASSERT_EQ(add(fresh), std::nullopt);
    second.invoke(1, QStringLiteral("saying.less"));
    ASSERT_TRUE(waitForResponses(1));
    QTest::qWait(50);
    EXPECT_EQ(responses, (QList<NotificationResponse>{{QStringLiteral("saying.less"), fresh}}));
}

TEST_F(DBusNotificationCenterTest, AlertsAreAllowedWhileTheNameHasAnOwner)
{
    EXPECT_EQ(status(), NotificationAuthorization::denied);
    {
        FakeNotificationServer server(bus, false);
        ASSERT_TRUE(server.isReady());
        EXPECT_EQ(status(), NotificationAuthorization::authorized);
        std::optional<bool> granted;
        center.requestAuthorization([&](bool answer, std::optional<QString> error) {
            EXPECT_EQ(error, std::nullopt);
            granted = answer;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, 5000));
        EXPECT_TRUE(*granted);
    }
    // The answer follows the server: once it has left the bus, the earlier permission no longer
    // holds.
    EXPECT_EQ(status(), NotificationAuthorization::denied);
}

TEST(DBusNotificationCenterFailures, WithoutAServerOrABusPostingAndAskingFail)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    struct Case {
        const char* name;
        QDBusConnection connection;
        // Without a server, asking is answered with a plain no. Without a bus it also reports an
        // error.
        bool askingFails;
    };
    const Case cases[] = {
        {"no server", bus.connect(), false},
        {"no bus", QDBusConnection(QStringLiteral("never-connected")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBusNotificationCenter center(c.connection);
        // The outer optional tells whether the callback ran, the inner one holds its error. With a
        // single optional, no answer yet and an answer without a failure would look alike.
        std::optional<std::optional<QString>> posted;
        center.add(request(QStringLiteral("C0000000-0000-4000-8000-000000000001")),
                   [&](std::optional<QString> error) { posted = error; });
        std::optional<std::pair<bool, std::optional<QString>>> asked;
        center.requestAuthorization([&](bool granted, std::optional<QString> error) { asked = {granted, error}; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return posted && asked; }, 5000));
        // Posting must fail with a text in both cases, since an empty error would tell the caller
        // nothing.
        ASSERT_TRUE(posted->has_value());
        EXPECT_FALSE(posted->value().isEmpty());
        EXPECT_FALSE(asked->first);
        EXPECT_EQ(asked->second.has_value(), c.askingFails);
    }
}

} // namespace
