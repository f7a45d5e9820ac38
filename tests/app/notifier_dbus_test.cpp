// The notifier against a notification server process that holds the name on a private bus.

#include "app/notifier.h"
#include "app/app_delegate.h"
#include "app/popover.h"
#include "app/presence.h"
#include "core/clock.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "platform/presence_events.h"

#include "platform/dbus_notification_center.h"

#include "support/fake_notification_server.h"
#include "support/fake_services.h"
#include "support/printers.h"
#include "support/private_bus.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Posts the same saying four times and answers each notification in a different way. The recorded
// nudges can then differ only in their step, and the final comparison checks number, order and
// direction together.
TEST(NotifierOverDBus, TheServersAnswersNudgeOrOpenAndNoOtherSenderIsHeard)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus, true);
    ASSERT_TRUE(server.isReady());
    Notifier notifier(std::make_unique<DBusNotificationCenter>(bus.connect()));
    QList<std::pair<QUuid, int>> nudges;
    int opened = 0;
    notifier.onNudge = [&](const QUuid& id, int step) { nudges.append({id, step}); };
    notifier.onOpen = [&] { ++opened; };
    notifier.start();

    // Posts a saying and returns the server's id for it.
    const auto post = [&](const Saying& saying) -> uint {
        // The count is taken before posting and the wait is for a rise, so the helper works for
        // the first post and for later ones alike.
        const qsizetype before = server.received().size();
        notifier.post(saying, true);
        // An ASSERT would not compile here: it returns without a value, and this lambda returns a
        // uint.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.received().size() > before; }, 5000));
        // JSON gives a 64-bit integer, while notification ids on D-Bus are unsigned 32-bit
        // numbers.
        return uint(server.received().last().toObject()[QStringLiteral("id")].toInteger());
    };
    Saying saying;
    saying.id = QUuid::createUuid();
    saying.text = QStringLiteral("Measure twice, cut once.");
    saying.credit = QStringLiteral("Proverb");

    const uint first = post(saying);
    const QJsonObject shown = server.received().last().toObject();
    EXPECT_EQ(shown[QStringLiteral("summary")].toString(), QStringLiteral("Today's saying"));
    EXPECT_EQ(shown[QStringLiteral("body")].toString(), QStringLiteral("Measure twice, cut once.\nProverb"));
    // Each answer is awaited before the next post, so the nudges arrive in a known order:
    // "saying.more" gives +1 and "saying.less" gives -1.
    server.invoke(first, QStringLiteral("saying.more"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nudges.size() == 1; }, 5000));

    const uint second = post(saying);
    server.invoke(second, QStringLiteral("saying.less"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nudges.size() == 2; }, 5000));

    const uint third = post(saying);
    server.invoke(third, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 5000));

    // Someone else claims the user clicked; then the server itself answers.
    const uint fourth = post(saying);
    // The forged signals carry the right path, interface, signal name and a live id. Only their
    // sender differs, so the sender is all the notifier can refuse them by.
    FakeService impostor(bus, QString());
    impostor.signal(DBusNotificationCenter::objectPath, DBusNotificationCenter::interfaceName,
                    QStringLiteral("ActionInvoked"), {fourth, QStringLiteral("saying.less")});
    impostor.signal(DBusNotificationCenter::objectPath, DBusNotificationCenter::interfaceName,
                    QStringLiteral("ActionInvoked"), {fourth, QStringLiteral("default")});
    server.invoke(fourth, QStringLiteral("saying.more"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nudges.size() == 3; }, 5000));
    // qWaitFor returns as soon as the third nudge is there. This pause gives a forged signal that
    // is still on its way time to arrive and spoil the counts below.
    QTest::qWait(50);

    const QList<std::pair<QUuid, int>> expected{{saying.id, +1}, {saying.id, -1}, {saying.id, +1}};
    EXPECT_EQ(nudges, expected);
    EXPECT_EQ(opened, 1);
}

} // namespace

namespace {

// The whole way: the server's answer reaches the application, which rates and marks read.
TEST(NotifierOverDBus, AnswersMoveTheRatingAndMarkTheSayingRead)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus, true);
    ASSERT_TRUE(server.isReady());

    QTemporaryDir home;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // Set before the delegate exists, so that data it looks for under XDG_DATA_HOME is found in
    // the temporary directory.
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    MemoryUserDefaults standard;
    standard.setString("demo", "1");
    AppDelegate::Services services;
    services.notifier = std::make_unique<Notifier>(std::make_unique<DBusNotificationCenter>(bus.connect()));
    services.presence = std::make_unique<Presence>(std::make_unique<PresenceEvents>());
    auto delegate = std::make_unique<AppDelegate>(standard, std::move(services));
    delegate->applicationDidFinishLaunching();
    SayingModel& model = delegate->model();

    SayingDraft draft;
    draft.text = QStringLiteral("Well done is better than well said.");
    // One "saying.more" must move this rating from 2 to 3, which is the value awaited below.
    draft.rating = 2;
    model.add(draft, clock::now());
    // The schedule is dated 7200 seconds, two hours, back and names all seven weekdays, so the
    // outcome does not hang on the day the test runs.
    model.updateSchedule(clock::now().adding(-7200), [](Schedule& s) {
        s.arrival = Schedule::Arrival::everyReturn;
        s.weekdays = {1, 2, 3, 4, 5, 6, 7};
    });
    delegate->tick(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received().size() == 1; }, 5000));
    ASSERT_TRUE(model.hasUnread());
    // Copied before the answer is sent, because the wait below looks the saying up in the store by
    // this id.
    const QUuid id = *model.currentID();

    server.invoke(uint(server.received().last().toObject()[QStringLiteral("id")].toInteger()),
                  QStringLiteral("saying.more"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.store().saying(id)->rating == 3; }, 5000));
    // The button alone must mark the saying as read: the popover stays closed, so showing it
    // cannot be the cause.
    EXPECT_FALSE(model.hasUnread());
    EXPECT_FALSE(delegate->popover().isShown());

    // The delegate is destroyed while XDG_DATA_HOME still names the temporary directory. In the
    // opposite order, work done in its destructor could reach the real data directory.
    delegate.reset();
    qputenv("XDG_DATA_HOME", savedData);
}

} // namespace

namespace {

// Servers such as dunst leave a notification on screen after one of its buttons: an answered one
// would stay, and a second click on it would do nothing.
TEST(NotifierOverDBus, AnAnsweredNotificationIsClosed)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus, true);
    ASSERT_TRUE(server.isReady());
    Notifier notifier(std::make_unique<DBusNotificationCenter>(bus.connect()));
    // Both callbacks raise the same counter, so two buttons and one click must add up to 3.
    int answers = 0;
    notifier.onNudge = [&](const QUuid&, int) { ++answers; };
    notifier.onOpen = [&] { ++answers; };
    notifier.start();
    Saying saying;
    saying.id = QUuid::createUuid();
    saying.text = QStringLiteral("Fortune favours the bold.");

    // Grows by one id in each round and is compared with the server's whole list. A missing close,
    // a second close of the same id or a wrong id therefore fails the round it happens in.
    QJsonArray expected;
    for (const char* action : {"saying.more", "saying.less", "default"}) {
        SCOPED_TRACE(action);
        const qsizetype before = server.received().size();
        notifier.post(saying, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.received().size() > before; }, 5000));
        const uint id = uint(server.received().last().toObject()[QStringLiteral("id")].toInteger());
        server.invoke(id, QString::fromLatin1(action));
        // QJsonValue has no constructor for uint, and qint64 holds each uint value exactly.
        expected.append(qint64(id));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed() == expected; }, 5000)) << server.closed().size();
    }
    EXPECT_EQ(answers, 3);
}

} // namespace
