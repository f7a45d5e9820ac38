#pragma once

// A small WebDAV folder on 127.0.0.1 whose answers a test can script: by default it behaves as an
// honest server for one user's folder (MKCOL, PROPFIND of the folder, of the zone at depth 1 and
// of a file, GET, conditional PUT, DELETE of a file or of the zone with everything in it), and
// `script` may answer any request otherwise (412 to every write, 507, 503, a refused password, a
// dropped connection, a connection closed mid-body). Answers can also trickle out a byte at a
// time, or stream without an announced length. For what a real Apache cannot be made to do.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillet::testing {

class ScriptedDavServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        // Header names in lower case.
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    struct Answer {
        // 0: the connection is closed without an answer.
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // When set, only this many bytes of the body go out, under the whole body's length, and
        // then the connection closes (a proxy whose upstream died).
        std::optional<qsizetype> cutAfter = std::nullopt;
        // Above zero: the body goes out this many times over, without a length, as fast as the
        // client takes it, and the connection closes after the last.
        qsizetype repeat = 0;
        // Above zero: this answer's body trickles out as with `trickleMs` below.
        int trickleMs = 0;
    };

    // An answer in place of the folder's own, or nothing to let the folder answer.
    using Script = std::function<std::optional<Answer>(const Request&)>;
    Script script;
    // When above zero, the body of every answer goes out one byte at a time, this many
    // milliseconds apart, after the status line and headers.
    int trickleMs = 0;
    // "METHOD path status" of every request answered so far.
    QStringList requests;
    // Bytes of answers handed to the connections (status lines and headers included), and
    // whether the last streamed answer (`repeat`) went out to its end.
    qsizetype bytesSent = 0;
    bool streamEnded = false;

    ScriptedDavServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) { bytesSent += bytes; });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl address() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/dav/").arg(server_.serverPort())); }
    qsizetype count(const QString& part) const { return requests.filter(part).size(); }
    // The folder's files, by name.
    std::optional<QByteArray> file(const QByteArray& name) const
    {
        const auto it = files_.constFind(name);
        return it == files_.cend() ? std::nullopt : std::optional(it->content);
    }
    // Another computer writes a file, which gets a new tag.
    void writeFile(const QByteArray& name, const QByteArray& content)
    {
        files_.insert(name, File{content, '"' + QByteArray::number(++version_) + '"'});
    }
    // The server loses one file (a backup put back, a script tidying up), marker or not.
    void removeFile(const QByteArray& name) { files_.remove(name); }
    // A file's tag, as the listing and its reading give it.
    std::optional<QByteArray> tag(const QByteArray& name) const
    {
        const auto it = files_.constFind(name);
        return it == files_.cend() ? std::nullopt : std::optional(it->tag);
    }
    bool hasFolder() const { return zoneMade_; }
    // Someone removes the folder, files and all.
    void removeFolder()
    {
        zoneMade_ = false;
        files_.clear();
    }

    // The honest folder's answer, for a script that changes only part of it. Files lie in the zone
    // folder, or beside it in the account's folder.
    Answer folder(const Request& request)
    {
        static const QByteArray top = "/dav/";
        static const QByteArray zone = "/dav/Quillet/";
        if (request.method == "MKCOL") {
            if (request.path != zone)
                return {405, {}, {}};
            return {std::exchange(zoneMade_, true) ? 405 : 201, {}, {}};
        }
        if (request.method == "DELETE" && request.path == zone) {
            if (!zoneMade_)
                return {404, {}, {}};
            removeFolder();
            return {204, {}, {}};
        }
        if (request.method == "PROPFIND" && request.path == top)
            return {207,
                    "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + entry(top, {}) + "</D:multistatus>",
                    {{"Content-Type", "application/xml"}}};
        const bool inZone = request.path.startsWith(zone);
        if (inZone && !zoneMade_)
            return {404, {}, {}};
        const QByteArray name = request.path.mid(inZone ? zone.size() : top.size());
        if (!inZone && (!request.path.startsWith(top) || name.isEmpty() || name.contains('/')))
            return {404, {}, {}};
        QMap<QByteArray, File>& files = inZone ? files_ : beside_;
        if (request.method == "PROPFIND" && request.path == zone) {
            QByteArray body = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + entry(zone, {});
            for (auto it = files_.cbegin(); it != files_.cend(); ++it)
                body += entry(zone + it.key(), it->tag);
            body += "</D:multistatus>";
            return {207, body, {{"Content-Type", "application/xml"}}};
        }
        const auto file = files.constFind(name);
        if (request.method == "PROPFIND") {
            if (file == files.cend())
                return {404, {}, {}};
            return {207,
                    "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + entry(request.path, file->tag) +
                        "</D:multistatus>",
                    {{"Content-Type", "application/xml"}}};
        }
        if (request.method == "GET") {
            if (file == files.cend())
                return {404, {}, {}};
            return {200, file->content, {{"ETag", file->tag}, {"Content-Type", "application/octet-stream"}}};
        }
        if (request.method == "PUT") {
            const QByteArray ifMatch = request.headers.value("if-match");
            if ((request.headers.value("if-none-match") == "*" && file != files.cend()) ||
                (!ifMatch.isEmpty() && (file == files.cend() || file->tag != ifMatch)))
                return {412, {}, {}};
            const QByteArray tag = '"' + QByteArray::number(++version_) + '"';
            files.insert(name, File{request.body, tag});
            return {201, {}, {{"ETag", tag}}};
        }
        if (request.method == "DELETE") {
            if (file == files.cend())
                return {404, {}, {}};
            files.remove(name);
            return {204, {}, {}};
        }
        return {405, {}, {}};
    }
    // The files beside the zone folder, by name.
    QList<QByteArray> filesBeside() const { return beside_.keys(); }

private:
    struct File {
        QByteArray content;
        QByteArray tag;
    };

    // One listing entry: a folder when it has no tag.
    static QByteArray entry(const QByteArray& href, const QByteArray& tag)
    {
        const QByteArray props = tag.isEmpty() ? QByteArray("<D:resourcetype><D:collection/></D:resourcetype>")
                                               : "<D:resourcetype/><D:getetag>" + tag + "</D:getetag>";
        return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props +
               "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
    }

    static QByteArray statusText(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 207:
            return "Multi-Status";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 412:
            return "Precondition Failed";
        case 503:
            return "Service Unavailable";
        case 507:
            return "Insufficient Storage";
        default:
            return "Status";
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffers_.remove(socket);

        Answer answer;
        if (auto scripted = script ? script(request) : std::nullopt)
            answer = *scripted;
        else
            answer = folder(request);
        requests.append(QStringLiteral("%1 %2 %3")
                            .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path))
                            .arg(answer.status));
        if (answer.status == 0) {
            socket->abort();
            return;
        }
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + statusText(answer.status) + "\r\n";
        if (answer.repeat <= 0)
            bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            bytes += name + ": " + value + "\r\n";
        bytes += "Connection: close\r\n\r\n";
        if (answer.cutAfter) {
            socket->write(bytes + answer.body.left(*answer.cutAfter));
            socket->disconnectFromHost();
            return;
        }
        if (answer.repeat > 0) {
            stream(socket, bytes, answer.body, answer.repeat);
            return;
        }
        const int trickle = answer.trickleMs > 0 ? answer.trickleMs : trickleMs;
        if (trickle <= 0 || answer.body.isEmpty()) {
            socket->write(bytes + answer.body);
            socket->disconnectFromHost();
            return;
        }
        socket->write(bytes);
        bytes = answer.body;
        auto* timer = new QTimer(socket);
        const QPointer<QTcpSocket> guard(socket);
        connect(timer, &QTimer::timeout, socket, [guard, timer, bytes, sent = qsizetype(0)]() mutable {
            if (!guard)
                return;
            guard->write(bytes.mid(sent++, 1));
            if (sent >= bytes.size()) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
        timer->start(trickle);
    }

    // Writes `piece` `times` times after `head`, a little ahead of what the client takes.
    void stream(QTcpSocket* socket, const QByteArray& head, const QByteArray& piece, qsizetype times)
    {
        streamEnded = false;
        socket->write(head);
        auto left = std::make_shared<qsizetype>(times);
        const auto more = [this, socket, left, piece] {
            while (*left > 0 && socket->bytesToWrite() < 4 * piece.size()) {
                socket->write(piece);
                --*left;
            }
            if (*left == 0 && socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState) {
                streamEnded = true;
                socket->disconnectFromHost();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    bool zoneMade_ = false;
    QMap<QByteArray, File> files_;
    QMap<QByteArray, File> beside_;
    int version_ = 0;
};

} // namespace quillet::testing
