// What the WebDAV engine does with answers no honest server gives: a tiny local server plays
// them back, and the engine must refuse them with a log line, merge nothing and not crash.

#include "support/printers.h"

#include "sync/webdav_listing.h"
#include "sync/webdav_protocol.h"
#include "sync/webdav_sync_engine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::webdav;

namespace {

// Answers each request with the canned bytes for "METHOD path", or 404, and closes.
class CannedServer : public QObject {
public:
    QHash<QByteArray, QByteArray> answers;
    QList<QByteArray> requests;

    CannedServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl address() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(server_.serverPort())); }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headEnd + 4 + length)
            return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf('\r')).split(' ');
        const QByteArray key = first.value(0) + ' ' + first.value(1);
        buffers_.remove(socket);
        requests.append(key);
        socket->write(answers.value(key, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

QByteArray answer(const QByteArray& status, const QByteArray& type, const QByteArray& body,
                  const QByteArray& extra = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" +
           body;
}

QByteArray listing(const QByteArray& responses)
{
    return "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">"
           "<D:response><D:href>/dav/Quillet/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/>"
           "</D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>" +
           responses + "</D:multistatus>";
}

QByteArray file(const QByteArray& name, const QByteArray& tag)
{
    return "<D:response><D:href>/dav/Quillet/" + name + "</D:href><D:propstat><D:prop><D:resourcetype/><D:getetag>" +
           tag + "</D:getetag></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

// Keeps what the engine delivers.
class Recorder : public SyncEngineDelegate {
public:
    QList<Record> fetched;
    QList<std::optional<SyncError>> fetchErrors;
    int fetchesDone = 0;

    void handleEvent(const SyncEngine::Event& event, SyncEngine&) override
    {
        if (const auto* changes = std::get_if<SyncEngine::FetchedRecordZoneChanges>(&event))
            fetched += changes->modifications;
        if (const auto* done = std::get_if<SyncEngine::DidFetchRecordZoneChanges>(&event))
            fetchErrors.append(done->error);
        if (std::holds_alternative<SyncEngine::DidFetchChanges>(event) ||
            std::holds_alternative<SyncEngine::DidFetchRecordZoneChanges>(event))
            ++fetchesDone;
    }
    // Deletes only: the pending ones inside the scope.
    std::optional<SyncEngine::RecordZoneChangeBatch>
    nextRecordZoneChangeBatch(const SyncEngine::SendChangesContext& context, SyncEngine& engine) override
    {
        QList<SyncEngine::PendingRecordZoneChange> changes;
        for (const auto& change : engine.state().pendingRecordZoneChanges()) {
            if (context.options.scope.contains(change))
                changes.append(change);
        }
        return SyncEngine::RecordZoneChangeBatch::make(changes, [](const RecordID&) { return std::nullopt; });
    }
};

const QByteArray goodRecord = "quillet-record 1\ntype Choices\n\n{\"a\":1}";

struct BadCase {
    const char* name;
    QHash<QByteArray, QByteArray> answers;
};

} // namespace

TEST(WebDavBadInputTest, AnswersNoHonestServerGivesAreRefusedAndNothingIsMerged)
{
    const QByteArray deep = QByteArray("<D:prop>").repeated(50) + QByteArray("</D:prop>").repeated(50);
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                              "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><D:multistatus xmlns:D=\"DAV:\"><D:response>"
                              "<D:href>&b;</D:href></D:response></D:multistatus>";
    const QByteArray xml = "application/xml";
    const QList<BadCase> cases = {
        {"a listing larger than the cap",
         {{"PROPFIND /dav/Quillet/", "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: "
                                     "999999999\r\nConnection: close\r\n\r\n<D:multistatus"}}},
        {"a listing as HTML", {{"PROPFIND /dav/Quillet/", answer("207 Multi-Status", "text/html", listing({}))}}},
        {"a file without an entity tag",
         {{"PROPFIND /dav/Quillet/",
           answer("207 Multi-Status", xml,
                  listing("<D:response><D:href>/dav/Quillet/choices</D:href><D:propstat><D:prop><D:resourcetype/>"
                          "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"))},
          {"GET /dav/Quillet/choices", answer("200 OK", "application/octet-stream", goodRecord, "ETag: \"1\"\r\n")}}},
        {"entities in a DTD", {{"PROPFIND /dav/Quillet/", answer("207 Multi-Status", xml, laughs)}}},
        {"deep nesting", {{"PROPFIND /dav/Quillet/", answer("207 Multi-Status", xml, listing(deep))}}},
        {"a file outside the folder",
         {{"PROPFIND /dav/Quillet/",
           answer("207 Multi-Status", xml,
                  "<?xml version=\"1.0\"?><D:multistatus "
                  "xmlns:D=\"DAV:\">" +
                      file("../../etc/choices", "\"1\"").replace("/dav/Quillet/", "/other/") + "</D:multistatus>")}}},
        {"a record file that is not ours",
         {{"PROPFIND /dav/Quillet/", answer("207 Multi-Status", xml, listing(file("choices", "\"1\"")))},
          {"GET /dav/Quillet/choices", answer("200 OK", "application/octet-stream", "hello", "ETag: \"1\"\r\n")}}},
        {"a record file as HTML",
         {{"PROPFIND /dav/Quillet/", answer("207 Multi-Status", xml, listing(file("choices", "\"1\"")))},
          {"GET /dav/Quillet/choices", answer("200 OK", "text/html", goodRecord, "ETag: \"1\"\r\n")}}},
        {"a record file larger than the cap",
         {{"PROPFIND /dav/Quillet/", answer("207 Multi-Status", xml, listing(file("choices", "\"1\"")))},
          {"GET /dav/Quillet/choices", "HTTP/1.1 200 OK\r\nETag: \"1\"\r\nContent-Length: 99999999\r\n"
                                       "Connection: close\r\n\r\nquillet-record 1\n"}}},
    };
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        CannedServer server;
        server.answers = bad.answers;
        Recorder recorder;
        WebDavSyncEngine engine(WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")},
                                SyncEngine::State::Serialization{});
        engine.setDelegate(&recorder);
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && (recorder.fetchesDone < 2 || !engine.isIdle()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(recorder.fetched.isEmpty());
        EXPECT_GE(recorder.fetchesDone, 2);
        engine.setDelegate(nullptr);
    }
}

TEST(WebDavBadInputTest, AGoodListingAndRecordAreTakenAsAControl)
{
    CannedServer server;
    server.answers = {
        {"PROPFIND /dav/Quillet/", answer("207 Multi-Status", "application/xml", listing(file("choices", "W/\"1\"")))},
        {"GET /dav/Quillet/choices", answer("200 OK", "application/octet-stream", goodRecord, "ETag: W/\"1\"\r\n")}};
    Recorder recorder;
    WebDavSyncEngine engine(WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")},
                            SyncEngine::State::Serialization{});
    engine.setDelegate(&recorder);
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && recorder.fetched.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(recorder.fetched.size(), 1);
    EXPECT_EQ(recorder.fetched.first().recordType, QLatin1String("Choices"));
    EXPECT_EQ(recorder.fetched.first().changeTag, QLatin1String("\"1\"")) << "the weak marker goes";
    EXPECT_EQ(recorder.fetched.first().payload, QByteArray("{\"a\":1}"));
    engine.setDelegate(nullptr);
}

TEST(WebDavBadInputTest, ADeleteTheServerRefusesStaysPendingWithoutBeingSentAgainAndAgain)
{
    CannedServer server;
    server.answers = {{"PUT /dav/Quillet/choices",
                       "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}};
    const auto remove = SyncEngine::PendingRecordZoneChange::deleteRecord(
        RecordID{QStringLiteral("choices"), RecordZoneID{QStringLiteral("Quillet")}});
    Recorder recorder;
    WebDavSyncEngine engine(WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")},
                            SyncEngine::State::Serialization{{remove}, {}, {}});
    WebDavSyncEngine::Timing timing;
    timing.sendDelay = std::chrono::milliseconds(10);
    engine.setTiming(timing);
    engine.setDelegate(&recorder);
    // Long enough for dozens of sends, were they made.
    const QDeadlineTimer deadline(800);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(server.requests.count("PUT /dav/Quillet/choices"), 1);
    EXPECT_EQ(engine.state().pendingRecordZoneChanges(), QList{remove});
    engine.setDelegate(nullptr);
}

TEST(WebDavProtocolTest, AddressesMustBeHttpsUnlessOnThisComputer)
{
    const QList<std::pair<const char*, bool>> cases = {
        {"https://cloud.example.org/remote.php/dav/files/ann/", true},
        {"http://127.0.0.1:8080/dav/", true},
        {"http://localhost/dav/", true},
        {"http://[::1]/dav/", true},
        {"http://cloud.example.org/dav/", false},
        {"http://192.168.1.10/dav/", false},
        {"ftp://cloud.example.org/", false},
        {"https://ann:secret@cloud.example.org/", false},
        {"cloud.example.org", false},
    };
    for (const auto& [address, usable] : cases)
        EXPECT_EQ(!addressProblem(QUrl(QString::fromLatin1(address))).has_value(), usable) << address;
}

TEST(WebDavProtocolTest, RecordFilesAndTagsAreReadStrictly)
{
    EXPECT_EQ(decodeRecordFile(encodeRecordFile(QStringLiteral("Saying"), "{}\n\nx"), nullptr)->payload, "{}\n\nx");
    EXPECT_FALSE(decodeRecordFile(encodeRecordFile(QStringLiteral("Saying"), "deleted\n"), nullptr)->deleted);
    const std::optional<RecordFile> marker = decodeRecordFile(encodeDeletionFile(QStringLiteral("Choices")), nullptr);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->deleted);
    EXPECT_EQ(marker->type, QLatin1String("Choices"));
    QString why;
    for (const QByteArray& bad :
         {QByteArray("quillet-record 2\ntype Saying\n\n{}"), QByteArray("quillet-record 1\ntype Say ing\n\n{}"),
          QByteArray("quillet-record 1\ntype Saying\n{}"), QByteArray("<html>"),
          QByteArray("quillet-record 1\ntype Saying\ndeleted\n\n{}"), QByteArray("quillet-record 1\ndeleted\n\n"),
          QByteArray("quillet-record 1\ntype Saying\ngone\n\n")})
        EXPECT_FALSE(decodeRecordFile(bad, &why)) << bad.constData();
    EXPECT_EQ(normalTag("W/\"3-abc\""), QByteArray("\"3-abc\""));
    EXPECT_FALSE(normalTag("3-abc"));
    EXPECT_FALSE(normalTag("\"a\"b\""));
    // A record deleted and made again says how often; files without the line are of generation 0.
    const auto again = decodeRecordFile(encodeRecordFile(QStringLiteral("Choices"), "{}", 2), &why);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->generation, 2);
    EXPECT_EQ(again->payload, "{}");
    const auto markerAgain = decodeRecordFile(encodeDeletionFile(QStringLiteral("Choices"), 3), &why);
    ASSERT_TRUE(markerAgain);
    EXPECT_TRUE(markerAgain->deleted);
    EXPECT_EQ(markerAgain->generation, 3);
    EXPECT_EQ(encodeRecordFile(QStringLiteral("Saying"), "{}", 0), "quillet-record 1\ntype Saying\n\n{}");
    for (const QByteArray& bad :
         {QByteArray("quillet-record 1\ntype Choices\ngeneration 0\n\n{}"),
          QByteArray("quillet-record 1\ntype Choices\ngeneration -1\n\n{}"),
          QByteArray("quillet-record 1\ntype Choices\ngeneration 02\n\n{}"),
          QByteArray("quillet-record 1\ntype Choices\ngeneration 2\ndeleted\n\n")})
        EXPECT_FALSE(decodeRecordFile(bad, &why)) << bad.constData();
}

TEST(WebDavProtocolTest, TheKeptListingReadsBackWithItsMarkersAndAsEarlierVersionsWroteIt)
{
    KeptListing kept;
    kept.mark = QStringLiteral("5f0c-mark");
    kept.markTag = "\"1-a\"";
    kept.records.insert(QStringLiteral("choices"), KeptListing::Entry{"\"2-b\"", QStringLiteral("Choices"), false});
    kept.records.insert(QStringLiteral("added-0123456789abcdef"),
                        KeptListing::Entry{"\"3-c\"", QStringLiteral("Choices"), true});
    // With the server's time of the newest copy known.
    kept.records.insert(QStringLiteral("times"),
                        KeptListing::Entry{"\"4-d\"", QStringLiteral("Choices"), false, 1797000000});
    kept.records.insert(QStringLiteral("added-fedcba9876543210"),
                        KeptListing::Entry{"\"5-e\"", QStringLiteral("Choices"), true, 1797000001});
    // The server holds an older file of each kind than the one known.
    kept.records.insert(QStringLiteral("added-00112233445566aa"),
                        KeptListing::Entry{"\"6-f\"", QStringLiteral("Choices"), true, 2, true});
    kept.records.insert(QStringLiteral("added-00112233445566bb"),
                        KeptListing::Entry{"\"7-g\"", QStringLiteral("Choices"), false, 0, true});
    EXPECT_EQ(KeptListing::decoded(kept.encoded()), kept);
    EXPECT_FALSE(KeptListing::decoded("quillet-listing 1\n5f0c-mark \"1-a\"\nchoices \"2-b\" Choices @soon\n"));

    // Written before deletions had markers: three fields a line.
    // A file that was no record of ours then (as a marker was) is left out, to be read again.
    const auto earlier = KeptListing::decoded(
        "quillet-listing 1\n5f0c-mark \"1-a\"\nchoices \"2-b\" Choices\nadded-0123456789abcdef \"3-c\" \n");
    ASSERT_TRUE(earlier);
    EXPECT_FALSE(earlier->records.value(QStringLiteral("choices")).deleted);
    EXPECT_EQ(QStringList(earlier->records.keys()), QStringList{QStringLiteral("choices")});
    EXPECT_FALSE(KeptListing::decoded("quillet-listing 1\n5f0c-mark \"1-a\"\nchoices \"2-b\" Choices gone\n"));
}
