// What a trial of the server's writes leaves behind goes, and nothing else: the folder made for a
// trial that refused the server, while it holds nothing, and a test file left by a trial cut
// short, once it has stayed longer than any trial takes.

#include "scripted_device.h"

#include <QThread>
#include <QUuid>

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;
using namespace std::chrono_literals;

namespace {

using Answer = ScriptedDavServer::Answer;
using Request = ScriptedDavServer::Request;

const CloudSync::Status unguarded = CloudSync::Status::problem(
    QStringLiteral("Your sync server doesn't refuse conflicting changes (If-Match, If-None-Match), so Quillet can't "
                   "keep your devices from writing over each other. Nothing is sent; your list is safe here."));

} // namespace

TEST(WebDavTrialLeftoversTest, ARefusedServerKeepsOnlyAFolderThatWasThereOrHoldsSomething)
{
    struct Case {
        const char* name;
        // Made before the engine comes.
        bool madeBefore;
        // Someone puts a file in the folder while the trial goes on.
        bool filledMeanwhile;
        bool stays;
    };
    const Case cases[] = {
        {"made for the trial", false, false, false},
        {"there before", true, false, true},
        {"filled meanwhile", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.device.add(QStringLiteral("Kept here"));
        if (c.madeBefore)
            s.server.folder(Request{"MKCOL", "/dav/Quillet/", {}, {}});
        // The server takes a write whose If-Match does not hold.
        s.server.script = [&](const Request& r) -> std::optional<Answer> {
            if (c.filledMeanwhile && r.method == "DELETE" && r.path.contains("/.quillet-probe-"))
                s.server.writeFile("notes.txt", "Someone's notes");
            if (r.method != "PUT")
                return std::nullopt;
            Request taken = r;
            taken.headers.remove("if-match");
            return s.server.folder(taken);
        };
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.device.sync->status() == unguarded && s.engine->isIdle(); }))
            << s.log().toStdString();
        EXPECT_EQ(s.server.hasFolder(), c.stays) << s.log().toStdString();
        EXPECT_EQ(s.server.file("notes.txt").has_value(), c.filledMeanwhile);
        // Nothing of the list went, and everything waits here, the folder's making too.
        EXPECT_FALSE(s.server.file(".quillet-zone"));
        EXPECT_FALSE(s.device.pending().isEmpty());
        EXPECT_FALSE(s.engine->state().pendingDatabaseChanges().isEmpty());
    }
}

TEST(WebDavTrialLeftoversTest, ATestFileLeftBehindGoesOnceItStayedLongerThanATrialTakes)
{
    Setting s;
    s.device.add(QStringLiteral("Kept here"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();

    // A trial cut short left its file; another file only looks alike.
    const QByteArray left = ".quillet-probe-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
    const QByteArray alike = ".quillet-probe-notes";
    s.server.writeFile(left, "Quillet tries whether this server refuses conflicting writes.");
    s.server.writeFile(alike, "Someone's notes");

    // Short pauses; how long a test file may stay listed unchanged is the engine's own unless given.
    WebDavSyncEngine::Timing timing;
    timing.sendDelay = 5ms;
    const auto listed = [&](std::optional<std::chrono::milliseconds> leftover = std::nullopt) {
        timing.probeLeftover = leftover.value_or(WebDavSyncEngine::Timing().probeLeftover);
        s.engine->setTiming(timing);
        s.engine->fetchChanges();
        return waitFor([&] { return s.settled(); });
    };
    // Within the time a trial may take, it may be another computer's going on: it stays (the
    // last listing lets a removal sent at the one before land).
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(listed()) << s.log().toStdString();
    }
    EXPECT_TRUE(s.server.file(left)) << s.log().toStdString();

    // Written again since it was last listed: a trial going on, however long its name was listed.
    s.server.writeFile(left, "Quillet tries whether this server refuses conflicting writes. Again.");
    QThread::msleep(5);
    ASSERT_TRUE(listed(1ms)) << s.log().toStdString();
    ASSERT_TRUE(listed(1h)) << s.log().toStdString();
    EXPECT_TRUE(s.server.file(left)) << s.log().toStdString();

    QThread::msleep(5);
    ASSERT_TRUE(listed(1ms)) << s.log().toStdString();
    ASSERT_TRUE(waitFor([&] { return !s.server.file(left); })) << s.log().toStdString();
    EXPECT_TRUE(s.server.file(alike));
    EXPECT_EQ(s.server.count(QStringLiteral("DELETE /dav/Quillet/%1 ").arg(QString::fromLatin1(left))), 1)
        << s.log().toStdString();
}
