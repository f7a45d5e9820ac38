// A computer whose list of sayings could not be read refills it from a scripted server: the hold
// on sending lasts until every record was taken, through a server's passing failures, and no
// longer than the server's records can be read.

#include "scripted_device.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Answer = ScriptedDavServer::Answer;
using Request = ScriptedDavServer::Request;

// Syncs the sayings, then quits and starts again over a damaged list: a refill waits.
void damageList(Setting& s)
{
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    s.device.restart();
    QFile damaged(s.device.path(QLatin1StringView("sayings.json")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("[{\"id\": \"");
    damaged.close();
    s.device.restart();
    ASSERT_TRUE(s.device.store().couldNotBeRead());
    ASSERT_TRUE(s.device.sync->isRefilling());
}

} // namespace

TEST(WebDavRefillTest, AConflictOrAMarkGoneMidReadIsNoMissingFolderAndKeepsTheHold)
{
    struct Case {
        const char* name;
        // Readies the server and gives the script of its failure.
        std::function<ScriptedDavServer::Script(ScriptedDavServer&)> failure;
    };
    const Case cases[] = {
        {"the listing answered 409",
         [](ScriptedDavServer&) -> ScriptedDavServer::Script {
             return [](const Request& r) {
                 return r.method == "PROPFIND" ? std::optional(Answer{409, {}, {}}) : std::nullopt;
             };
         }},
        {"the mark file gone between the listing and its reading",
         [](ScriptedDavServer& server) -> ScriptedDavServer::Script {
             // Written again: its tag changes, so it is read.
             server.writeFile(".quillet-zone", *server.file(".quillet-zone"));
             return [](const Request& r) {
                 return r.method == "GET" && r.path.endsWith("/.quillet-zone") ? std::optional(Answer{404, {}, {}})
                                                                                : std::nullopt;
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        const QList<QUuid> ids{s.device.add(QStringLiteral("First")), s.device.add(QStringLiteral("Second"))};
        damageList(s);
        if (::testing::Test::HasFatalFailure())
            return;

        s.server.script = c.failure(s.server);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.pauses.size() >= 3; })) << s.log().toStdString();
        EXPECT_TRUE(s.device.sync->isRefilling());
        EXPECT_NE(s.device.sync->status().kind(), CloudSync::Status::Kind::upToDate);

        s.server.script = nullptr;
        ASSERT_TRUE(waitFor([&] { return !s.device.sync->isRefilling() && s.settled(); })) << s.log().toStdString();
        for (const QUuid& id : ids)
            EXPECT_TRUE(s.device.store().saying(id));
    }
}
