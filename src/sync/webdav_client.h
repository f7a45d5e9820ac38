#pragma once

// The WebDAV engine's HTTP side: requests with the account's credentials, at most a few in
// flight, each answer's body read up to a cap (and no further) and within an overall deadline,
// an answer cut off on its way taken as a network failure, and answers turned into sync errors.

#include "sync_records.h"
#include "webdav_account.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>

#include <functional>

class QNetworkReply;

namespace quillet::webdav {

struct Request {
    QByteArray verb;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Answers with a longer body are dropped once they pass it and count as failed.
    qsizetype bodyLimit = 64 * 1024;
};

struct Response {
    // 0 when no HTTP answer came (a network failure).
    int status = 0;
    QByteArray body;
    QByteArray etag;
    QByteArray contentType;
    // The server's clock when it answered (the Date header).
    QByteArray date;
    // A network failure, or a body past the limit, in words for the log.
    QString failure;
    bool tooLarge = false;
    // The answer began but was given up at its deadline or broke off before its end: a network
    // failure (status 0) whatever its status line said.
    bool cutOff = false;

    bool isSuccess() const { return failure.isEmpty() && status >= 200 && status < 300; }
};

// The sync error an unsuccessful answer stands for; 404 and 409 read as a missing zone.
SyncError errorFor(const Response& response);
// The sync error a failed reading of the folder's listing or of a file in it stands for: as
// errorFor, except that a 404 or 409 is no missing folder but a failure like any other (only a
// listing answered 404 tells that the folder is missing, and the engine sees to that itself).
SyncError readErrorFor(const Response& response);
// Whether trying again later may help (network failures, 5xx answers, rate limits).
bool isPassingFailure(const Response& response);

// Another way for requests to reach a server than the network: a server held in memory, for
// tests. The client still keeps its limits (requests in flight, the body's cap) over it.
class Transport {
public:
    virtual ~Transport() = default;
    // Answers the request by calling `done` once, later, from the event loop (never from inside
    // send()), as the network would.
    virtual void send(const Request& request, std::function<void(const Response&)> done) = 0;
};

class Client : public QObject {
    Q_OBJECT

public:
    static constexpr int maxInFlight = 4;

    // Requests go through `transport` when one is given (it must outlive the client), else over
    // the network.
    explicit Client(WebDavAccount account, QObject* parent = nullptr, Transport* transport = nullptr);
    ~Client() override;

    const WebDavAccount& account() const { return account_; }
    // The most a request may take, from sending it to the last byte of its answer; an answer
    // still coming then is dropped as a network failure.
    void setTimeout(int milliseconds) { timeout_ = milliseconds; }

    // Sends when a slot is free; `done` is called once, later, unless cancel() comes first.
    void send(Request request, std::function<void(const Response&)> done);
    // Drops every waiting and running request; their callbacks are never called.
    void cancel();
    bool isIdle() const { return waiting_.isEmpty() && running_.isEmpty() && carried_.isEmpty(); }

private:
    struct Waiting {
        Request request;
        std::function<void(const Response&)> done;
        QByteArray body;
        bool tooLarge = false;
        bool late = false;
    };
    void startNext();
    void read(QNetworkReply* reply);
    void finished(QNetworkReply* reply);
    void carry(Waiting next);

    WebDavAccount account_;
    QNetworkAccessManager manager_;
    QByteArray authorization_;
    int timeout_ = 30000;
    QList<Waiting> waiting_;
    QHash<QNetworkReply*, Waiting> running_;
    Transport* transport_ = nullptr;
    // Requests on their way through the transport, by their number.
    QHash<quint64, Waiting> carried_;
    quint64 carriedCount_ = 0;
};

} // namespace quillet::webdav
