/*
 * Tests the notifier in both directions against a fake notification center in the same process.
 * Posts must become requests with the right title, body and id, and the center's answers must
 * become callbacks. The tests keep a pointer to the center, through which they set its status and
 * errors and read what it received. Nothing here waits: the fake answers within the call, so
 * results are checked right after it.
 */
#include "app/notifier.h"

#include "core/uuid_text.h"
#include "support/fake_notification_center.h"

#include "support/log_capture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillet;
using namespace quillet::testing;

namespace {

const QString appCategory = QStringLiteral("studio.velmora.quillet.app");

// The id is fixed so that the tests can spell out the text expected in the request.
Saying saying(const QString& text, const QString& credit)
{
    Saying s;
    s.id = QUuid(QStringLiteral("{5f2b9d3c-8e41-4a6f-9c0d-1b2a3c4d5e6f}"));
    s.text = text;
    s.credit = credit;
    return s;
}

class NotifierTest : public ::testing::Test {
protected:
    NotifierTest() : center(new FakeNotificationCenter), notifier(std::unique_ptr<NotificationCenter>(center)) {}

    // Declared before the notifier because members are initialised in the order of their
    // declaration: the notifier's constructor argument is made from this pointer. It is valid only
    // as long as the notifier lives.
    FakeNotificationCenter* center; // owned by the notifier
    Notifier notifier;
};

TEST_F(NotifierTest, StartRegistersTheSayingCategoryAndStartsTakingAnswers)
{
    int opened = 0;
    notifier.onOpen = [&] { ++opened; };
    const NotificationRequest request{QStringLiteral("R"), {}};
    // The callback is already set, but start() has not run, so this answer must be lost. The same
    // answer after start() must count once.
    center->respond(QStringLiteral("default"), request);
    EXPECT_EQ(opened, 0);

    notifier.start();
    const QList<NotificationCategory> expected{
        {QStringLiteral("saying"),
         {{QStringLiteral("saying.more"), QStringLiteral("Show me this more")},
          {QStringLiteral("saying.less"), QStringLiteral("Show me this less")}}},
    };
    EXPECT_EQ(center->categories, expected);
    center->respond(QStringLiteral("default"), request);
    EXPECT_EQ(opened, 1);
}

TEST_F(NotifierTest, PostCarriesTitleBodyAndTheSayingsId)
{
    struct Case {
        bool daily;
        QString credit;
        QString title;
        QString body;
    };
    // With a credit the body gets a second line. Without one it must end with the text itself,
    // with no line break left over.
    const Case cases[] = {
        {true, QStringLiteral("Mies"), QStringLiteral("Today's saying"), QStringLiteral("Less is more.\nMies")},
        {false, QString(), QStringLiteral("A saying for you"), QStringLiteral("Less is more.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Both rows use the same center, so the requests of the row before must go or the count of
        // 2 would be wrong.
        center->added.clear();
        LogCapture log;
        notifier.post(saying(QStringLiteral("Less is more."), c.credit), c.daily);
        // The same saying is posted a second time on purpose, to compare the identifiers of the
        // two requests.
        notifier.post(saying(QStringLiteral("Less is more."), c.credit), c.daily);

        ASSERT_EQ(center->added.size(), 2);
        const NotificationRequest& request = center->added[0];
        EXPECT_EQ(request.content.title, c.title);
        EXPECT_EQ(request.content.body, c.body);
        EXPECT_EQ(request.content.categoryIdentifier, QStringLiteral("saying"));
        // The id travels as upper-case text without braces, although the saying was made from a
        // lower-case one with braces. The extra parentheses keep the macro from splitting the map
        // at its comma.
        EXPECT_EQ(request.content.userInfo,
                  (QVariantMap{{QStringLiteral("sayingID"), QStringLiteral("5F2B9D3C-8E41-4A6F-9C0D-1B2A3C4D5E6F")}}));
        // Each post is a request of its own.
        EXPECT_TRUE(uuidFromText(request.identifier));
        EXPECT_NE(request.identifier, center->added[1].identifier);
        ASSERT_EQ(log.lines.size(), 2);
        EXPECT_EQ(log.lines[0],
                  (LogCapture::Line{QtInfoMsg, appCategory, QStringLiteral("A saying was posted as a notification.")}));
    }
}

TEST_F(NotifierTest, AFailedPostIsLoggedWithTheReason)
{
    // The "%s" must come out as written. If the reason were used as a printf-style format, it
    // would ask for an argument that nobody passed.
    center->addError = QStringLiteral("No notification server %s is running");
    LogCapture log;
    notifier.post(saying(QStringLiteral("Less is more."), QString()), true);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0],
              (LogCapture::Line{QtCriticalMsg, appCategory,
                                QStringLiteral("Posting the saying failed: No notification server %s is running")}));
}

TEST_F(NotifierTest, AnswersBecomeOpenOrNudgeCallbacks)
{
    const QString id = QStringLiteral("5F2B9D3C-8E41-4A6F-9C0D-1B2A3C4D5E6F");
    const QUuid uuid(id);
    // nudge is empty when no nudge may be reported, so one comparison covers the id, the step and
    // the absence of a call.
    struct Case {
        const char* name;
        QString action;
        QVariantMap userInfo;
        std::optional<std::pair<QUuid, int>> nudge;
        bool opens;
    };
    const QString key = QStringLiteral("sayingID");
    // A nudge needs a readable id, a click does not. Lower case is accepted, but braces are
    // refused although QUuid itself can read them, and so is a QUuid value that is not a string.
    // An unknown action does nothing even with a good id.
    const Case cases[] = {
        {"more", QStringLiteral("saying.more"), {{key, id}}, std::pair{uuid, +1}, false},
        {"less, lower-case id", QStringLiteral("saying.less"), {{key, id.toLower()}}, std::pair{uuid, -1}, false},
        {"more without an id", QStringLiteral("saying.more"), {}, std::nullopt, false},
        {"less with a broken id",
         QStringLiteral("saying.less"),
         {{key, QStringLiteral("{") + id + QStringLiteral("}")}},
         std::nullopt,
         false},
        {"more with an id that is no string",
         QStringLiteral("saying.more"),
         {{key, QVariant::fromValue(uuid)}},
         std::nullopt,
         false},
        {"click", QStringLiteral("default"), {{key, id}}, std::nullopt, true},
        {"click without an id", QStringLiteral("default"), {}, std::nullopt, true},
        {"another action", QStringLiteral("dismiss"), {{key, id}}, std::nullopt, false},
    };
    notifier.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::pair<QUuid, int>> nudged;
        bool opened = false;
        // Both callbacks are set anew in each round because they write to variables of that round.
        notifier.onNudge = [&](const QUuid& sayingID, int step) { nudged = std::pair{sayingID, step}; };
        notifier.onOpen = [&] { opened = true; };
        NotificationRequest request{QStringLiteral("R"), {}};
        request.content.userInfo = c.userInfo;
        center->respond(c.action, request);
        EXPECT_EQ(nudged, c.nudge);
        EXPECT_EQ(opened, c.opens);

        // Without callbacks an answer is ignored.
        notifier.onNudge = nullptr;
        notifier.onOpen = nullptr;
        // No check follows: this step passes when the call returns without touching the callbacks
        // that are gone.
        center->respond(c.action, request);
    }
}

TEST_F(NotifierTest, PermissionFollowsTheAuthorizationStatus)
{
    // Four states of the center become three for the application: provisional counts as allowed,
    // just like authorized.
    const std::pair<NotificationAuthorization, Notifier::Permission> cases[] = {
        {NotificationAuthorization::notDetermined, Notifier::Permission::notAsked},
        {NotificationAuthorization::denied, Notifier::Permission::denied},
        {NotificationAuthorization::authorized, Notifier::Permission::allowed},
        {NotificationAuthorization::provisional, Notifier::Permission::allowed},
    };
    for (const auto& [status, permission] : cases) {
        center->status = status;
        // Starts empty, so a callback that is never called fails the comparison instead of passing
        // with a leftover value.
        std::optional<Notifier::Permission> answer;
        notifier.permission([&](Notifier::Permission p) { answer = p; });
        EXPECT_EQ(answer, permission);
    }
}

TEST_F(NotifierTest, RequestingPermissionGivesTheAnswerAndLogsAFailure)
{
    // grants is what the center answers, and granted is what the notifier must pass on.
    struct Case {
        bool grants;
        std::optional<QString> error;
        bool granted;
    };
    // The third row has the center grant and report an error at once: the error wins and the
    // answer is false. A plain refusal, as in the second row, is a normal answer and leaves no
    // line in the log.
    const Case cases[] = {
        {true, std::nullopt, true}, {false, std::nullopt, false}, {true, QStringLiteral("No bus"), false}};
    for (const Case& c : cases) {
        center->grants = c.grants;
        center->requestError = c.error;
        LogCapture log;
        std::optional<bool> answer;
        notifier.requestPermission([&](bool granted) { answer = granted; });
        EXPECT_EQ(answer, c.granted);
        if (c.error)
            EXPECT_EQ(log.lines,
                      (QList<LogCapture::Line>{{QtCriticalMsg, appCategory,
                                                QStringLiteral("Asking to send notifications failed: No bus")}}));
        else
            EXPECT_TRUE(log.lines.isEmpty());
    }
}

} // namespace
