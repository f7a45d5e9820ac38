// A server that takes every conditional write (nginx's WebDAV module, started by the test), or
// one of them, or lists no tags (scripted), is refused when the folder is made, before anything of
// the user's is written to it; the folder made for the trial goes again, and the refusal is not
// tried again after a pause.

#include "scripted_device.h"
#include "webdav_device.h"

#include "support/local_nginx_dav_server.h"
#include "support/log_capture.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr QLatin1StringView syncCategory{"studio.velmora.quillet.sync"};

// The lines of warning or worse written under the sync category.
QStringList syncWarnings(const LogCapture& log)
{
    QStringList warnings;
    for (const LogCapture::Line& line : log.lines) {
        if (line.category == syncCategory && line.type != QtDebugMsg && line.type != QtInfoMsg)
            warnings.append(line.text);
    }
    return warnings;
}

const CloudSync::Status unguarded = CloudSync::Status::problem(
    QStringLiteral("Your sync server doesn't refuse conflicting changes (If-Match, If-None-Match), so Quillet can't "
                   "keep your devices from writing over each other. Nothing is sent; your list is safe here."));

} // namespace

TEST(WebDavUnfitServerTest, AServerThatTakesEveryConditionalWriteGetsNothingAndTheStatusSaysWhy)
{
    if (!LocalNginxDavServer::isInstalled())
        GTEST_SKIP() << "nginx with its WebDAV module is not installed";
    LocalNginxDavServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    TestClock clock;
    SyncDevice laptop;
    laptop.model->add(QStringLiteral("Slow is smooth."), QStringLiteral("Anon"), 0, clock.now);
    laptop.model->add(QStringLiteral("Measure twice."), QString(), 0, clock.now);
    attachWebDav(laptop, WebDavAccount{server.url(), QStringLiteral("ann"), QStringLiteral("correct horse")});

    EXPECT_TRUE(QTest::qWaitFor([&] { return laptop.sync->status() == unguarded; }, 30000))
        << laptop.sync->status().text().toStdString() << "\n"
        << server.requests().join(u'\n').toStdString();
    // Whatever was on its way has arrived.
    QTest::qWait(200);

    // Nothing is left on the server: no folder (made for the trial, it went again), no mark, no
    // record, no test file.
    EXPECT_TRUE(QDir(server.davFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << QDir(server.davFolder())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join(u' ')
               .toStdString()
        << "\n"
        << server.requests().join(u'\n').toStdString();
    // Everything waits here, the folder's making too.
    EXPECT_FALSE(laptop.pending().isEmpty());
    EXPECT_FALSE(webDavEngine(laptop)->state().pendingDatabaseChanges().isEmpty());
}

TEST(WebDavUnfitServerTest, AServerThatTakesOneKindOfConditionalWriteOrListsNoTagsGetsNothing)
{
    using Request = ScriptedDavServer::Request;
    using Answer = ScriptedDavServer::Answer;
    struct Case {
        const char* name;
        std::function<std::optional<Answer>(ScriptedDavServer&, const Request&)> script;
        CloudSync::Status says;
    };
    const Case cases[] = {
        {"If-Match ignored",
         [](ScriptedDavServer& server, const Request& r) -> std::optional<Answer> {
             if (r.method != "PUT")
                 return std::nullopt;
             Request taken = r;
             taken.headers.remove("if-match");
             return server.folder(taken);
         },
         unguarded},
        {"no tags in listings",
         [](ScriptedDavServer& server, const Request& r) -> std::optional<Answer> {
             if (r.method != "PROPFIND")
                 return std::nullopt;
             Answer answer = server.folder(r);
             answer.body.replace(QByteArrayLiteral("<D:getetag>"), "<D:x>").replace("</D:getetag>", "</D:x>");
             return answer;
         },
         CloudSync::Status::problem(QStringLiteral("Your sync server gave answers Quillet can't use. Your list is "
                                                   "safe here, and Quillet will try again."))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.device.add(QStringLiteral("Kept here"));
        s.server.script = [&](const Request& r) { return c.script(s.server, r); };
        LogCapture log;
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.device.sync->status() == c.says; })) << s.log().toStdString();
        QTest::qWait(100);
        // Not tried again after a pause, and the log says so.
        EXPECT_TRUE(s.pauses.isEmpty()) << s.pauses.size();
        const QStringList warnings = syncWarnings(log);
        ASSERT_EQ(warnings.size(), 1) << log.text().toStdString();
        EXPECT_TRUE(warnings[0].startsWith(
            QStringLiteral("Syncing failed, and is not tried again after a pause, only with a later sync: ")))
            << warnings[0].toStdString();
        EXPECT_TRUE(s.server.requests.filter(QStringLiteral("PUT /dav/Quillet/"))
                        .filter(QRegularExpression(QStringLiteral("^PUT /dav/Quillet/[^.]")))
                        .isEmpty())
            << "only the test file is written: " << s.log().toStdString();
        EXPECT_FALSE(s.server.file(".quillet-zone"));
        EXPECT_FALSE(s.server.hasFolder()) << "made for the trial, it went again";
        EXPECT_FALSE(s.device.pending().isEmpty());
    }
}
