#include "webdav_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace quillet::webdav {

namespace {

SyncError error(int code, const QString& description)
{
    SyncError result;
    result.code = code;
    result.description = description;
    return result;
}

} // namespace

SyncError errorFor(const Response& response)
{
    if (response.tooLarge)
        return error(SyncError::serverRejectedRequest, QStringLiteral("The server's answer was too large."));
    if (response.status == 0) {
        return error(response.timedOut ? SyncError::networkFailure : SyncError::networkUnavailable,
                     QStringLiteral("The sync server could not be reached: %1").arg(response.failure));
    }
    const QString what = QStringLiteral("The sync server answered %1.").arg(response.status);
    switch (response.status) {
    case 401:
        return error(SyncError::notAuthenticated, what + QStringLiteral(" The user name or password is wrong."));
    case 403:
        return error(SyncError::permissionFailure, what);
    case 404:
    case 409:
        return error(SyncError::zoneNotFound, what + QStringLiteral(" The folder \"Quillet\" is missing."));
    case 412:
        return error(SyncError::serverRecordChanged, what);
    case 413:
    case 507:
        return error(SyncError::quotaExceeded, what);
    case 423:
        return error(SyncError::zoneBusy, what);
    case 429:
        return error(SyncError::requestRateLimited, what);
    default:
        break;
    }
    if (response.status >= 500)
        return error(SyncError::serviceUnavailable, what);
    return error(SyncError::serverRejectedRequest, what);
}

SyncError readErrorFor(const Response& response)
{
    SyncError result = errorFor(response);
    if (result.code == SyncError::zoneNotFound)
        result = error(
            SyncError::serverRejectedRequest,
            QStringLiteral("The sync server answered %1 while the folder \"Quillet\" was read.").arg(response.status));
    return result;
}

bool isPassingFailure(const Response& response)
{
    return !response.tooLarge &&
           (response.status == 0 || response.status >= 500 || response.status == 429 || response.status == 423);
}

Client::Client(WebDavAccount account, QObject* parent) : QObject(parent), account_(std::move(account))
{
    // Sent with every request: the address is HTTPS or on this computer (checked by the engine).
    authorization_ = "Basic " + (account_.userName + u':' + account_.password).toUtf8().toBase64();
    manager_.setAutoDeleteReplies(false);
}

Client::~Client()
{
    cancel();
}

void Client::send(Request request, std::function<void(const Response&)> done)
{
    waiting_.append(Waiting{std::move(request), std::move(done), {}, false});
    startNext();
}

void Client::cancel()
{
    waiting_.clear();
    const auto running = std::exchange(running_, {});
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
}

void Client::startNext()
{
    while (!waiting_.isEmpty() && running_.size() < maxInFlight) {
        Waiting next = waiting_.takeFirst();
        QNetworkRequest request(next.request.url);
        request.setRawHeader("Authorization", authorization_);
        for (const auto& [name, value] : next.request.headers)
            request.setRawHeader(name, value);
        // A redirect could carry the password elsewhere; it counts as a failure instead.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setTransferTimeout(timeout_);
        QNetworkReply* reply = manager_.sendCustomRequest(request, next.request.verb, next.request.body);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { read(reply); });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] { read(reply); });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
        // The transfer timeout counts only silence: an answer trickling in a byte at a time
        // would hold this request, and every one after it, without end.
        QTimer::singleShot(timeout_, reply, [this, reply] {
            const auto entry = running_.find(reply);
            if (entry == running_.end())
                return;
            entry->late = true;
            reply->abort();
        });
        running_.insert(reply, std::move(next));
    }
}

void Client::read(QNetworkReply* reply)
{
    const auto entry = running_.find(reply);
    if (entry == running_.end() || entry->tooLarge)
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const qsizetype limit = entry->request.bodyLimit;
    if ((length.isValid() && length.toLongLong() > limit) || entry->body.size() + reply->bytesAvailable() > limit) {
        entry->tooLarge = true;
        entry->body.clear();
        reply->abort();
        return;
    }
    entry->body += reply->readAll();
}

void Client::finished(QNetworkReply* reply)
{
    if (!running_.contains(reply))
        return;
    read(reply);
    const auto entry = running_.find(reply);
    if (entry == running_.end())
        return;
    const Waiting job = std::move(*entry);
    running_.erase(entry);
    reply->deleteLater();

    Response response;
    response.tooLarge = job.tooLarge;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer cut off on its way is no answer, whatever its status line said.
    const bool cutOff = job.late || reply->error() == QNetworkReply::OperationCanceledError ||
                        reply->error() == QNetworkReply::TimeoutError;
    if (cutOff && !response.tooLarge) {
        response.status = 0;
        response.timedOut = true;
        response.failure =
            job.late ? QStringLiteral("no whole answer within %1 s").arg(timeout_ / 1000.0) : reply->errorString();
    } else if (response.tooLarge) {
        response.failure = QStringLiteral("the answer was larger than %1 bytes").arg(job.request.bodyLimit);
    } else {
        response.body = job.body;
        response.etag = reply->rawHeader("ETag");
        response.contentType = reply->rawHeader("Content-Type");
        response.date = reply->rawHeader("Date");
        // Error answers with an HTTP status are told by their status; the rest are network failures.
        if (response.status == 0) {
            response.failure = reply->errorString();
            response.timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                                reply->error() == QNetworkReply::TimeoutError;
        }
    }
    startNext();
    job.done(response);
}

} // namespace quillet::webdav
