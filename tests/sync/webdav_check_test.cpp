// Trying a sync server account: a PROPFIND and a small test file against a real Apache with
// mod_dav, a real nginx that takes every conditional write, and answers no WebDAV server should
// give.

#include "scripted_dav_server.h"

#include "support/local_dav_server.h"
#include "support/local_nginx_dav_server.h"
#include "support/printers.h"
#include "sync/webdav_check.h"

#include <QDir>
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
    // The spy is connected before start(), so an answer can't slip by. As wait() counts only
    // signals that arrive while it waits, start() must return first and give its answer later from
    // the event loop, even for an address it refuses outright.
    QSignalSpy finished(&checker, &WebDavCheck::finished);
    checker.start(account);
    EXPECT_TRUE(checker.isRunning());
    EXPECT_TRUE(finished.wait(30000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(checker.isRunning());
    // The expectations above don't end the function, so after a timeout the list can still be
    // empty here. A default Result is returned then, and the caller's own expectations report the
    // case, where first() on an empty list would crash.
    return finished.isEmpty() ? WebDavCheck::Result{} : finished.first().first().value<WebDavCheck::Result>();
}

// Everything in a folder, hidden files too.
QStringList entries(const QString& folder)
{
    // Leaving out "." and ".." makes an empty folder an empty list, which the callers compare
    // against.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A server on 127.0.0.1 that answers every request with the same bytes.
class CannedServer {
public:
    // The answer goes out on connection, without the request being read, and the socket is not
    // closed afterwards. An answer that is to count as complete therefore has to carry its own
    // Content-Length.
    explicit CannedServer(QByteArray answer) : answer_(std::move(answer))
    {
        // Port 0 lets the system choose a free port, which url() then reads back from the server.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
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
    // This file has two roles: it is the path that exists but is no collection, and it is the one
    // entry that has to be left when all the checks are done.
    QFile file(server.davFolder() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();

    struct Case {
        const char* path;
        const char* password;
        Kind kind;
    };
    // The first two rows differ only in the closing slash and both have to pass. The last three
    // log in correctly, so their failure is about the address: a place without WebDAV, a file, and
    // a name that doesn't exist.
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
    EXPECT_EQ(entries(server.davFolder()), QStringList{QStringLiteral("notes.txt")}) << "the test file is removed";

    // Stopped, the server cannot be reached, and the reason is given.
    server.stop();
    // The account is the one that passed in the first row, so the stopped server is the only thing
    // that changed.
    const WebDavCheck::Result gone =
        check({server.url(QStringLiteral("/dav/")), QStringLiteral("ann"), QStringLiteral("app password")});
    EXPECT_EQ(gone.kind, Kind::networkError) << gone.message.toStdString();
    EXPECT_TRUE(gone.message.contains(QLatin1String("refused"), Qt::CaseInsensitive)) << gone.message.toStdString();
}

TEST(WebDavCheckTest, AServerThatTakesEveryConditionalWriteIsRefusedAndSaysWhy)
{
    if (!LocalNginxDavServer::isInstalled())
        GTEST_SKIP() << "nginx with its WebDAV module is not installed";
    LocalNginxDavServer server(QStringLiteral("ann"), QStringLiteral("app password"));
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    const WebDavCheck::Result result = check({server.url(), QStringLiteral("ann"), QStringLiteral("app password")});
    EXPECT_EQ(result.kind, Kind::unfitServer) << result.message.toStdString();
    // Both headers are named because neither is honoured here. The scripted cases in the next test
    // drop one header at a time and expect only that one in the message.
    EXPECT_EQ(result.message,
              QStringLiteral("The server doesn't refuse a conflicting change (If-None-Match, If-Match), "
                             "so Quillet can't keep your devices from writing over each other."));
    EXPECT_TRUE(entries(server.davFolder()).isEmpty()) << entries(server.davFolder()).join(u' ').toStdString();

    // The same server with a bad password has to report the password, not its unfitness: the login
    // is judged before the writes are.
    const WebDavCheck::Result wrong = check({server.url(), QStringLiteral("ann"), QStringLiteral("wrong")});
    EXPECT_EQ(wrong.kind, Kind::wrongPassword) << wrong.message.toStdString();
}

TEST(WebDavCheckTest, EachThingTheEngineNeedsOfWritesAndListingsIsTried)
{
    using Request = ScriptedDavServer::Request;
    using Answer = ScriptedDavServer::Answer;
    ScriptedDavServer server;
    // Builds a script that deletes one condition from each PUT before the server's own folder
    // logic sees it, so the write goes through as if it had not been conditional. The other
    // condition still works. The header name is captured by value because the script outlives this
    // call, and is spelled in lower case like the keys it removes.
    const auto without = [&server](const QByteArray& header) {
        return [&server, header](const Request& r) -> std::optional<Answer> {
            if (r.method != "PUT")
                return std::nullopt;
            Request taken = r;
            taken.headers.remove(header);
            return server.folder(taken);
        };
    };
    struct Case {
        const char* name;
        ScriptedDavServer::Script script;
        Kind kind;
        QString says;
    };
    const Case cases[] = {
        {"an honest server", nullptr, Kind::ok, QStringLiteral("Quillet can reach this folder.")},
        {"If-Match ignored", without("if-match"), Kind::unfitServer,
         QStringLiteral("The server doesn't refuse a conflicting change (If-Match), so Quillet can't keep your "
                        "devices from writing over each other.")},
        {"If-None-Match ignored", without("if-none-match"), Kind::unfitServer,
         QStringLiteral("The server doesn't refuse a conflicting change (If-None-Match), so Quillet can't keep your "
                        "devices from writing over each other.")},
        {"a listing without tags",
         [&server](const Request& r) -> std::optional<Answer> {
             // Listings of paths that end in a slash, the folders, stay untouched; only the answer
             // about a single file loses its tag.
             if (r.method != "PROPFIND" || r.path.endsWith('/'))
                 return std::nullopt;
             Answer answer = server.folder(r);
             const qsizetype start = answer.body.indexOf("<D:getetag>");
             const qsizetype end = answer.body.indexOf("</D:getetag>");
             // 12 is the length of the closing tag, so the whole element goes. With a
             // three-character tag starting at 0, the closing tag is at 14 and 14 + 12 - 0 = 26
             // characters are removed. An answer without the element is passed on unchanged.
             if (start >= 0 && end > start)
                 answer.body.remove(start, end + 12 - start);
             return answer;
         },
         Kind::unfitServer,
         QStringLiteral("The server doesn't list a version tag (ETag) for its files, so Quillet can't tell which of "
                        "them changed.")},
        {"writes refused",
         [](const Request& r) {
             return r.method == "PUT" ? std::optional(Answer{403, {}, {}}) : std::nullopt;
         },
         Kind::unfitServer, QStringLiteral("The server does not let this user write into this folder.")},
        {"the test file written, and a gateway's error answered",
         [&server](const Request& r) -> std::optional<Answer> {
             if (r.method != "PUT")
                 return std::nullopt;
             // The folder logic runs first, so the file really exists when 201 is turned into 504.
             // The checker sees a failed write and still has to remove what it may have left.
             // Other statuses, such as a refused condition, pass through as they are.
             const Answer answer = server.folder(r);
             return answer.status == 201 ? Answer{504, {}, {}} : answer;
         },
         Kind::networkError, QStringLiteral("The server has a problem just now: 504.")},
    };
    // All cases share one server and its files, so a test file left by one case would also be
    // there for the next.
    for (const Case& c : cases) {
        server.script = c.script;
        const WebDavCheck::Result result = check({server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
        EXPECT_EQ(result.kind, c.kind) << c.name << ": " << result.message.toStdString();
        EXPECT_EQ(result.message, c.says) << c.name;
        // Checked for failing cases as well: cleaning up must not depend on the verdict.
        EXPECT_TRUE(server.filesBeside().isEmpty()) << c.name << ": the test file is removed";
        EXPECT_EQ(server.count(QStringLiteral("/dav/Quillet/")), 0) << c.name << ": nothing goes into the folder";
    }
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
    // Ten bytes past the limit, with a truthful Content-Length, so size is the only thing wrong
    // with the transfer.
    const QByteArray huge(WebDavCheck::responseLimit + 10, 'x');
    // The redirect points to port 1, where a client that followed it would most likely fail to
    // connect and report networkError; notWebDavFolder means the 301 itself was taken as the
    // answer. A 503 says nothing about the folder, so it counts as trouble on the way.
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
    // A minimal listing that passes, and the base for several cases below. Its names are bound to
    // "DAV:" through a prefix, while the file's listing uses a default namespace, so both
    // spellings have to be understood.
    const QByteArray folder = R"(<?xml version="1.0"?><D:multistatus xmlns:D="DAV:"><D:response><D:href>/d/</D:href>)"
                              R"(<D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>)"
                              R"(<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>)";
    // The empty resourcetype is what marks a plain file.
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
    // The foreign collection has the right local name under another URI, so matching by name alone
    // would accept it. The broken body ends at 80 characters, inside the closing href tag.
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
    // Both bodies are turned down, so the kind can't separate them and only the message tells the
    // user which it was.
    EXPECT_NE(WebDavCheck::readMultiStatus(file).message, WebDavCheck::readMultiStatus("<x/>").message)
        << "a file is told apart from an unreadable answer";
}
