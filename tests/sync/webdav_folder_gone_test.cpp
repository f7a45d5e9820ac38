// A folder seen before counts as gone only when its listing and its mark file answer 404 on two
// tries at least half a pause apart: a try made at once after a failed one (a fetch asked for
// again, a catch-up) adds nothing to the first.

#include "scripted_device.h"

#include "core/uuid_text.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;
using namespace std::chrono_literals;

TEST(WebDavFolderGoneTest, OnlyTwo404sHalfAPauseApartCountAsTheFolderGone)
{
    struct Case {
        const char* name;
        // The pause after the first failed fetch.
        std::chrono::milliseconds pause;
        // What reads the folder again after that failure; nothing: the end of the pause does.
        std::function<void(Setting&)> again;
        bool gone;
    };
    const Case cases[] = {
        {"a fetch asked for at once", 1h, [](Setting& s) { s.engine->fetchChanges(); }, false},
        {"a catch-up right after", 1h, [](Setting& s) { s.device.sync->fetchNow(); }, false},
        {"the fetch after the pause", std::chrono::milliseconds(firstPause), nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        const QUuid first = s.device.add(QStringLiteral("First"));
        const QUuid second = s.device.add(QStringLiteral("Second"));
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        WebDavSyncEngine::Timing timing;
        timing.sendDelay = 5ms;
        timing.firstRetry = timing.lastRetry = c.pause;
        s.engine->setTiming(timing);

        // The folder answers 404, listing and mark alike.
        s.server.removeFolder();
        const qsizetype before = s.server.requests.size();
        s.engine->fetchChanges();
        ASSERT_TRUE(waitFor([&] { return s.pauses.size() == 1; })) << s.log().toStdString();
        const QString mark404 = QStringLiteral("GET /dav/Quillet/.quillet-zone 404");
        EXPECT_EQ(s.server.count(mark404), 1);

        if (c.again) {
            c.again(s);
            ASSERT_TRUE(waitFor([&] { return s.server.count(mark404) == 2 && s.engine->isIdle(); }))
                << s.log().toStdString();
            // The second read failed as the first did, and the engine pauses again.
            EXPECT_EQ(s.pauses.size(), 2);
        }
        if (c.gone) {
            // Made again, and everything sent into it.
            ASSERT_TRUE(waitFor([&] {
                return s.server.file(uuidText(first).toLatin1()) && s.server.file(uuidText(second).toLatin1()) &&
                       s.settled();
            })) << s.log().toStdString();
        }
        const QStringList after = s.server.requests.mid(before);
        EXPECT_EQ(after.filter(QStringLiteral("MKCOL")).size(), c.gone ? 1 : 0) << s.log().toStdString();
        // Nothing goes as into a new folder unless it is one.
        if (!c.gone) {
            EXPECT_TRUE(after.filter(QStringLiteral("PUT")).isEmpty()) << s.log().toStdString();
        }
        // Nothing is deleted here, whichever way.
        EXPECT_TRUE(s.device.store().saying(first));
        EXPECT_TRUE(s.device.store().saying(second));
    }
}
