// The pause after a failing server's answers holds: neither the periodic fetch nor a change made
// here cuts it short or starts the pauses over.

#include "scripted_device.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;
using namespace std::chrono_literals;

TEST(WebDavPauseTest, ThePeriodicFetchWaitsOutAPause)
{
    Setting s;
    s.device.add(QStringLiteral("Kept here"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    // A fetch interval far shorter than the pause.
    constexpr auto interval = 20ms;
    WebDavSyncEngine::Timing timing;
    timing.sendDelay = 5ms;
    timing.fetchInterval = interval;
    timing.firstRetry = timing.lastRetry = std::chrono::hours(1);
    s.engine->setTiming(timing);

    s.server.script = [](const ScriptedDavServer::Request&) {
        return std::optional(ScriptedDavServer::Answer{503, {}, {}});
    };
    s.engine->fetchChanges();
    ASSERT_TRUE(waitFor([&] { return !s.pauses.isEmpty(); })) << s.log().toStdString();
    const QStringList before = s.server.requests;

    // The fetch interval passes many times over within the pause.
    QTimer beat;
    int beats = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start(interval);
    ASSERT_TRUE(waitFor([&] { return beats >= 15; }));
    EXPECT_EQ(s.server.requests, before);
    EXPECT_EQ(s.pauses.size(), 1);
}

TEST(WebDavPauseTest, AChangeMadeHereDoesNotStartThePausesOver)
{
    Setting s;
    const QUuid id = s.device.add(QStringLiteral("Kept here"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();

    // Every write over a file meets a "changed" copy, while new files go in.
    s.server.script = [](const ScriptedDavServer::Request& r) -> std::optional<ScriptedDavServer::Answer> {
        if (r.method == "PUT" && r.headers.contains("if-match"))
            return ScriptedDavServer::Answer{412, {}, {}};
        return std::nullopt;
    };
    s.edit(id, QStringLiteral("Changed here"));
    ASSERT_TRUE(waitFor([&] { return s.pauses.size() >= 4 && s.pauses.last() == lastPause; })) << s.log().toStdString();

    // New sayings go through beside the refused write: each is one more send that meets the
    // refusal, and the pause stays long.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QUuid added = s.device.add(QStringLiteral("Added here %1").arg(i));
        const qsizetype planned = s.pauses.size();
        ASSERT_TRUE(waitFor([&] {
            return s.server.file(uuidText(added).toLatin1()).has_value() && s.pauses.size() > planned;
        })) << s.log().toStdString();
        for (qsizetype p = planned; p < s.pauses.size(); ++p)
            EXPECT_EQ(s.pauses[p], lastPause) << p;
    }
}
