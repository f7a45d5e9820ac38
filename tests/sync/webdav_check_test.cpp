// Trying a sync server account: a PROPFIND against a real Apache with mod_dav, and answers no
// WebDAV server should give.

#include "support/local_dav_server.h"
#include "sync/webdav_check.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;
using Kind = WebDavCheck::Result::Kind;

namespace {

// Runs one check and waits, within a limit, for its answer.
WebDavCheck::Result check(const WebDavAccount& account)
{
    WebDavCheck checker;
    QSignalSpy finished(&checker, &WebDavCheck::finished);
    checker.start(account);
    EXPECT_TRUE(checker.isRunning());
    EXPECT_TRUE(finished.wait(30000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(checker.isRunning());
    return finished.isEmpty() ? WebDavCheck::Result{} : finished.first().first().value<WebDavCheck::Result>();
}

// A server on 127.0.0.1 that answers every request with the same bytes.
class CannedServer {
public:
    explicit CannedServer(QByteArray answer) : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                socket->write(answer_);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(server_.serverPort())); }

private:
    QByteArray answer_;
    QTcpServer server_;
};

} // namespace

TEST(WebDavCheckTest, AnswersOfARealWebDavServer)
{
    if (!LocalDavServer::isInstalled())
        GTEST_SKIP() << "Apache is not installed";
    LocalDavServer server(QStringLiteral("ann"), QStringLiteral("app password"));
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QFile file(server.davFolder() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();

    struct Case {
        const char* path;
        const char* password;
        Kind kind;
    };
    const Case cases[] = {
        {"/dav/", "app password", Kind::ok},
        {"/dav", "app password", Kind::ok},
        {"/dav/", "wrong", Kind::wrongPassword},
        {"/plain/", "app password", Kind::notWebDavFolder},
        {"/dav/notes.txt", "app password", Kind::notWebDavFolder},
        {"/dav/missing/", "app password", Kind::notWebDavFolder},
    };
    for (const Case& c : cases) {
        const WebDavCheck::Result result =
            check({server.url(QString::fromUtf8(c.path)), QStringLiteral("ann"), QString::fromUtf8(c.password)});
        EXPECT_EQ(result.kind, c.kind) << c.path << " " << c.password << ": " << result.message.toStdString();
        EXPECT_FALSE(result.message.isEmpty()) << c.path;
    }

    // Stopped, the server cannot be reached, and the reason is given.
    server.stop();
    const WebDavCheck::Result gone =
        check({server.url(QStringLiteral("/dav/")), QStringLiteral("ann"), QStringLiteral("app password")});
    EXPECT_EQ(gone.kind, Kind::networkError) << gone.message.toStdString();
    EXPECT_TRUE(gone.message.contains(QLatin1String("refused"), Qt::CaseInsensitive)) << gone.message.toStdString();
}

TEST(WebDavCheckTest, AnAddressThatIsNotAllowedIsRefusedWithoutARequest)
{
    CannedServer never("HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n");
    const WebDavCheck::Result result =
        check({QUrl(QStringLiteral("http://cloud.example.org/dav/")), QStringLiteral("ann"), QStringLiteral("secret")});
    EXPECT_EQ(result.kind, Kind::refusedAddress);
    EXPECT_TRUE(result.message.contains(QLatin1String("https://"))) << result.message.toStdString();
}

TEST(WebDavCheckTest, OutsizedOrOddAnswersAreRefused)
{
    struct Case {
        const char* name;
        QByteArray answer;
        Kind kind;
    };
    const QByteArray huge(WebDavCheck::responseLimit + 10, 'x');
    const Case cases[] = {
        {"a huge body",
         "HTTP/1.1 207 Multi-Status\r\nContent-Length: " + QByteArray::number(huge.size()) + "\r\n\r\n" + huge,
         Kind::notWebDavFolder},
        {"a redirect", "HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:1/elsewhere/\r\nContent-Length: 0\r\n\r\n",
         Kind::notWebDavFolder},
        {"a server error", "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", Kind::networkError},
        {"not HTTP at all", "hello\r\n\r\n", Kind::networkError},
    };
    for (const Case& c : cases) {
        CannedServer server(c.answer);
        const WebDavCheck::Result result = check({server.url(), QStringLiteral("ann"), QStringLiteral("secret")});
        EXPECT_EQ(result.kind, c.kind) << c.name << ": " << result.message.toStdString();
    }
}

TEST(WebDavCheckTest, AListingIsReadStrictly)
{
    const QByteArray folder = R"(<?xml version="1.0"?><D:multistatus xmlns:D="DAV:"><D:response><D:href>/d/</D:href>)"
                              R"(<D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>)"
                              R"(<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>)";
    const QByteArray file = R"(<multistatus xmlns="DAV:"><response><href>/d/f</href><propstat><prop>)"
                            R"(<resourcetype/></prop></propstat></response></multistatus>)";
    QByteArray deep = R"(<D:multistatus xmlns:D="DAV:"><D:response>)";
    for (int i = 0; i < 100; ++i)
        deep += "<x>";
    struct Case {
        const char* name;
        QByteArray body;
        Kind kind;
    };
    const Case cases[] = {
        {"a folder", folder, Kind::ok},
        {"a file", file, Kind::notWebDavFolder},
        {"a collection of another namespace",
         QByteArray(folder).replace("<D:collection/>", R"(<o:collection xmlns:o="urn:other"/>)"),
         Kind::notWebDavFolder},
        {"entities", "<!DOCTYPE m [<!ENTITY a \"aaaa\">]>" + folder, Kind::notWebDavFolder},
        {"deep nesting", deep, Kind::notWebDavFolder},
        {"another root", "<html><body>Hello</body></html>", Kind::notWebDavFolder},
        {"no response", R"(<D:multistatus xmlns:D="DAV:"></D:multistatus>)", Kind::notWebDavFolder},
        {"broken", folder.left(80), Kind::notWebDavFolder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebDavCheck::readMultiStatus(c.body).kind, c.kind) << c.name;
    EXPECT_NE(WebDavCheck::readMultiStatus(file).message, WebDavCheck::readMultiStatus("<x/>").message)
        << "a file is told apart from an unreadable answer";
}
