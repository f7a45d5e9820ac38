// The WebDAV client's answers from a scripted server on 127.0.0.1: an answer cut off on its way
// is a failure whatever its status line said, an answer past its cap is not read beyond it, and
// an answer given up at its deadline leaves no complaint of Qt's behind.

#include "scripted_device.h"

#include "support/log_capture.h"

#include "sync/webdav_client.h"
#include "sync/webdav_listing.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Answer = ScriptedDavServer::Answer;

// The answer to one request of the client, once it came.
std::optional<webdav::Response> ask(webdav::Client& client, const QUrl& url, qsizetype bodyLimit = 64 * 1024)
{
    std::optional<webdav::Response> answer;
    client.send(webdav::Request{"GET", url, {}, {}, bodyLimit},
                [&](const webdav::Response& response) { answer = response; });
    if (!waitFor([&] { return answer.has_value(); }))
        return std::nullopt;
    return answer;
}

} // namespace

TEST(WebDavClientTest, AnAnswerCutOffOnItsWayIsAFailureWhateverItsStatus)
{
    const QByteArray body(4000, 'x');
    struct Case {
        const char* name;
        Answer answer;
    };
    const Case cases[] = {
        {"a 200 whose connection closes mid-body", Answer{200, body, {}, 1500}},
        {"a 200 whose connection closes right after its headers", Answer{200, body, {}, 0}},
        {"a 412 whose connection closes mid-body", Answer{412, body, {}, 1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDavServer server;
        server.script = [&](const ScriptedDavServer::Request&) { return std::optional(c.answer); };
        webdav::Client client(WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
        const auto response = ask(client, server.address().resolved(QUrl(QStringLiteral("Quillet/file"))));
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->isSuccess());
        EXPECT_EQ(response->status, 0) << "no whole answer came";
        EXPECT_FALSE(response->failure.isEmpty());
        EXPECT_TRUE(response->body.isEmpty()) << response->body.size();
        EXPECT_EQ(webdav::errorFor(*response).code, SyncError::networkFailure);
    }
}

TEST(WebDavClientTest, AnAnswerPastItsCapIsNotReadBeyondIt)
{
    // A listing of four times the cap, with no length announced: only the reading tells.
    constexpr qsizetype piece = 64 * 1024;
    constexpr qsizetype pieces = 4 * webdav::listingLimit / piece;
    ScriptedDavServer server;
    server.script = [&](const ScriptedDavServer::Request&) {
        return std::optional(Answer{207, QByteArray(piece, 'x'), {{"Content-Type", "application/xml"}}, {}, pieces});
    };
    webdav::Client client(WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
    const auto response = ask(client, server.address(), webdav::listingLimit);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->tooLarge);
    EXPECT_FALSE(response->isSuccess());
    EXPECT_TRUE(response->body.isEmpty());
    // The connection is closed once the cap is passed: what the server got out is the cap and
    // what the connection holds on its way, far from the whole.
    ASSERT_TRUE(waitFor([&] { return client.isIdle(); }));
    settle();
    EXPECT_FALSE(server.streamEnded);
    EXPECT_LT(server.bytesSent, webdav::listingLimit + 32 * 1024 * 1024) << server.bytesSent;
}

TEST(WebDavClientTest, AnAnswerGivenUpAtItsDeadlineLeavesNoComplaintOfQts)
{
    ScriptedDavServer server;
    server.trickleMs = 50;
    server.script = [&](const ScriptedDavServer::Request&) {
        return std::optional(Answer{200, QByteArray(100, 'x'), {}});
    };
    webdav::Client client(WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
    client.setTimeout(300);
    LogCapture log;
    const auto response = ask(client, server.address().resolved(QUrl(QStringLiteral("Quillet/file"))));
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->cutOff);
    EXPECT_EQ(response->status, 0);
    settle();
    EXPECT_TRUE(log.lines.isEmpty()) << log.text().toStdString();
}

TEST(WebDavClientTest, ACompressedAnswerIsWholeThoughItsTextIsShorterThanTheLengthSent)
{
    // "hi" in gzip: 22 bytes sent, 2 taken in.
    const QByteArray gzipped = QByteArray::fromHex("1f8b0800000000000203cbc80400ac2a93d802000000");
    ScriptedDavServer server;
    server.script = [&](const ScriptedDavServer::Request&) {
        return std::optional(Answer{200, gzipped, {{"Content-Encoding", "gzip"}}});
    };
    webdav::Client client(WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
    const auto response = ask(client, server.address().resolved(QUrl(QStringLiteral("Quillet/file"))));
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isSuccess()) << response->failure.toStdString();
    EXPECT_EQ(response->body, QByteArray("hi"));
}
