#include "webdav_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace quillet::webdav {

namespace {

constexpr qsizetype readAhead = 1024 * 1024;

SyncError error(int code, const QString& description)
{
    SyncError result;
    result.code = code;
    result.description = description;
    return result;
}

// Whether the error tells of the transfer itself, not merely of an HTTP status (which Qt also
// reports as an error, and which the status tells better).
bool isTransferFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return false;
    default:
        break;
    }
    const bool statusError =
        (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
        (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return !statusError;
}

} // namespace

SyncError errorFor(const Response& response)
{
    if (response.tooLarge)
        return error(SyncError::serverRejectedRequest, QStringLiteral("The server's answer was too large."));
    if (response.status == 0) {
        return error(response.cutOff ? SyncError::networkFailure : SyncError::networkUnavailable,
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

Client::Client(WebDavAccount account, QObject* parent, Transport* transport)
    : QObject(parent), account_(std::move(account)), transport_(transport)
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
    carried_.clear();
    const auto running = std::exchange(running_, {});
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
}

void Client::startNext()
{
    while (!waiting_.isEmpty() && running_.size() + carried_.size() < maxInFlight) {
        Waiting next = waiting_.takeFirst();
        if (transport_) {
            carry(std::move(next));
            continue;
        }
        QNetworkRequest request(next.request.url);
        request.setRawHeader("Authorization", authorization_);
        for (const auto& [name, value] : next.request.headers)
            request.setRawHeader(name, value);
        // A redirect could carry the password elsewhere; it counts as a failure instead.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setTransferTimeout(timeout_);
        QNetworkReply* reply = manager_.sendCustomRequest(request, next.request.verb, next.request.body);
        // Qt reads no further ahead of us than this: an answer past its cap is not taken in
        // beyond it while we read.
        reply->setReadBufferSize(std::min<qsizetype>(next.request.bodyLimit + 1, readAhead));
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

void Client::carry(Waiting next)
{
    Request request = next.request;
    request.headers.prepend({"Authorization", authorization_});
    const quint64 number = ++carriedCount_;
    carried_.insert(number, std::move(next));
    transport_->send(request, [guard = QPointer<Client>(this), number](const Response& answer) {
        if (!guard)
            return;
        const auto entry = guard->carried_.find(number);
        if (entry == guard->carried_.end())
            return;
        const Waiting job = std::move(*entry);
        guard->carried_.erase(entry);
        Response response = answer;
        if (response.body.size() > job.request.bodyLimit) {
            response.body = QByteArray();
            response.tooLarge = true;
            response.failure = QStringLiteral("the answer was larger than %1 bytes").arg(job.request.bodyLimit);
        }
        guard->startNext();
        job.done(response);
    });
}

void Client::read(QNetworkReply* reply)
{
    const auto entry = running_.find(reply);
    // A reply given up is closed: nothing more is read from it.
    if (entry == running_.end() || entry->tooLarge || !reply->isOpen())
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const qsizetype limit = entry->request.bodyLimit;
    QByteArray& body = entry->body;
    const qint64 available = reply->bytesAvailable();
    if ((length.isValid() && length.toLongLong() > limit) || body.size() + available > limit) {
        entry->tooLarge = true;
        body = QByteArray();
        reply->abort();
        return;
    }
    if (available <= 0)
        return;
    // Straight into the body, grown at most to the cap (appending copies would double it).
    const qsizetype size = body.size();
    if (size + available > body.capacity()) {
        const qsizetype announced = length.isValid() ? qsizetype(length.toLongLong()) : 0;
        body.reserve(std::min(limit, std::max({size + qsizetype(available), 2 * size, announced})));
    }
    body.resize(size + available);
    const qint64 got = reply->read(body.data() + size, available);
    body.resize(size + std::max<qint64>(got, 0));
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
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // An answer cut off on its way is no answer, whatever its status line said: one given up,
    // one whose connection failed after its status line (a proxy whose upstream died), or one
    // whose body is shorter than announced.
    const bool givenUp =
        job.late || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
    const bool cutOff =
        givenUp || (response.status != 0 &&
                    (isTransferFailure(error) || (length.isValid() && job.body.size() < length.toLongLong())));
    if (response.tooLarge) {
        response.failure = QStringLiteral("the answer was larger than %1 bytes").arg(job.request.bodyLimit);
    } else if (cutOff) {
        response.status = 0;
        response.cutOff = true;
        if (job.late)
            response.failure = QStringLiteral("no whole answer within %1 s").arg(timeout_ / 1000.0);
        else if (error != QNetworkReply::NoError)
            response.failure = reply->errorString();
        else
            response.failure = QStringLiteral("the answer broke off before its end");
    } else {
        response.body = job.body;
        response.etag = reply->rawHeader("ETag");
        response.contentType = reply->rawHeader("Content-Type");
        response.date = reply->rawHeader("Date");
        // Error answers with an HTTP status are told by their status; the rest are network failures.
        if (response.status == 0)
            response.failure = reply->errorString();
    }
    startNext();
    job.done(response);
}

} // namespace quillet::webdav
