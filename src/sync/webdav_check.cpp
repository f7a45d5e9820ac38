/*
 * Finds out whether an account's address is a WebDAV folder that sync can work with, in two
 * stages. start() sends a PROPFIND, answered() judges the reply, and only a folder listing leads
 * on to probe(), which tries writes through a webdav::Client. Each outcome leaves through
 * finish(), which emits finished. cancel() ends either stage and raises run_; deferred callbacks
 * compare their own copy of that number with it, so a check that was cancelled or replaced reports
 * nothing. All of it needs a running event loop.
 */
#include "webdav_check.h"

#include "sync_log.h"
#include "sync_server.h"
#include "webdav_client.h"
#include "webdav_write_probe.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace quillet {

namespace {

using Kind = WebDavCheck::Result::Kind;

// Outside text shown to the user: one line, cut short.
QString shown(QString text)
{
    // Line breaks and runs of spaces become single spaces first, so the limit counts what is
    // shown. A text of 250 characters comes out as its first 200 and an ellipsis.
    text = text.simplified();
    constexpr qsizetype limit = 200;
    if (text.size() > limit)
        text = text.left(limit) + QChar(0x2026);
    return text;
}

// Asks for resourcetype alone, the property in which a server marks a folder with a collection
// element.
const QByteArray propfindBody = R"(<?xml version="1.0" encoding="utf-8"?>)"
                                R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/></d:prop></d:propfind>)";

constexpr int depthLimit = 32;
const QString davNamespace = QStringLiteral("DAV:");

} // namespace

WebDavCheck::WebDavCheck(QObject* parent) : QObject(parent)
{
    // A redirect has to arrive as an answer, so that answered() can show where it leads and the
    // password is not sent on to another address.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

WebDavCheck::~WebDavCheck()
{
    cancel();
}

void WebDavCheck::cancel()
{
    // Makes the callbacks of a pending refusal or write probe stale; neither can be disconnected
    // the way a reply can.
    ++run_;
    refusing_ = false;
    probing_ = false;
    if (client_) {
        // Possibly from within one of its own answers: it goes once that answer is done.
        client_->cancel();
        client_.release()->deleteLater();
    }
    if (reply_) {
        QNetworkReply* reply = reply_;
        // Cleared and disconnected before abort(), because abort() emits finished at once and
        // would otherwise run answered() for a check that was called off.
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void WebDavCheck::start(const WebDavAccount& account)
{
    // Only one check runs at a time: a new start drops the one before it without a signal. It also
    // gives this run its own number, so it must come before run_ is copied below.
    cancel();
    body_.clear();
    tooLarge_ = false;
    const auto checked = SyncServer::checkedAddress(account.address.toString());
    if (const QString* why = std::get_if<QString>(&checked)) {
        refusing_ = true;
        const quint64 run = run_;
        // Sent from the event loop, so that finished never fires inside start(), and a caller sees
        // a refusal in the same order as a network answer.
        QTimer::singleShot(0, this, [this, run, why = *why] {
            if (run == run_)
                finish({Kind::refusedAddress, why});
        });
        return;
    }

    // Keeps the checked address with its closing slash, not the one passed in; the write probe
    // uses it later.
    account_ = {std::get<QUrl>(checked), account.userName, account.password};
    QNetworkRequest request(account_.address);
    // Depth 0 asks about the address itself and not about what lies in the folder, which keeps the
    // answer small.
    request.setRawHeader("Depth", "0");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
    // Sent with the first request instead of waiting for a challenge. Basic authentication joins
    // name and password with a colon and encodes the UTF-8 bytes in base64.
    request.setRawHeader("Authorization",
                         "Basic " + (account.userName + QLatin1Char(':') + account.password).toUtf8().toBase64());
    // The check must show what the server says now, and its answer should leave no copy in a
    // cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(int(timeout_.count()));
    reply_ = network_.sendCustomRequest(request, QByteArrayLiteral("PROPFIND"), propfindBody);
    connect(reply_, &QNetworkReply::readyRead, this, &WebDavCheck::readSome);
    connect(reply_, &QNetworkReply::finished, this, &WebDavCheck::answered);
}

void WebDavCheck::readSome()
{
    if (!reply_ || tooLarge_)
        return;
    // Reads at most one byte beyond the limit: that byte is enough to tell a body of exactly
    // responseLimit bytes, which is fine, from a larger one, and memory stays bounded.
    body_.append(reply_->read(responseLimit + 1 - body_.size()));
    if (body_.size() > responseLimit) {
        tooLarge_ = true;
        body_.clear();
        // Emits finished, which runs answered() before this call returns, so reply_ may be null
        // afterwards and nothing here may use it. The flag must be set before, as answered() reads
        // it.
        reply_->abort();
    }
}

void WebDavCheck::answered()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    // Picks up bytes that arrived with the end of the reply. It can also be the call that finds
    // the body too large, hence the test of tooLarge_ after it.
    readSome();
    // Given up before any finish(), since a slot may call start() and set a new reply_. The local
    // pointer stays good because deleteLater() waits for the event loop.
    reply_ = nullptr;
    reply->deleteLater();

    if (tooLarge_) {
        qCWarning(lcSync, "The sync server's answer to the check was larger than %lld bytes.",
                  static_cast<long long>(responseLimit));
        finish({Kind::notWebDavFolder, tr("The server's answer is far too large for a WebDAV folder.")});
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came, as with a failed lookup or a timeout. The reply's
    // error code could not tell this apart, because Qt also sets it for answers such as 404.
    if (!status.isValid()) {
        finish({Kind::networkError, tr("The server could not be reached: %1").arg(shown(reply->errorString()))});
        return;
    }
    const int code = status.toInt();
    const QString reason = shown(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (code == 207) {
        const Result folder = readMultiStatus(body_);
        // A good listing proves only that the folder can be read, so the verdict waits for the
        // write probe.
        if (folder.kind == Kind::ok)
            probe();
        else
            finish(folder);
    } else if (code == 401) {
        finish({Kind::wrongPassword, tr("The server did not accept this user name and password.")});
    } else if (code >= 300 && code < 400) {
        const QString location = shown(QString::fromUtf8(reply->rawHeader("Location")));
        finish({Kind::notWebDavFolder,
                tr("The server sends this address elsewhere: %1. Enter the address it names.").arg(location)});
    } else if (code == 404) {
        finish({Kind::notWebDavFolder, tr("There is no folder at this address.")});
    } else if (code == 403) {
        finish({Kind::notWebDavFolder, tr("The server does not let this user into this folder.")});
    } else if (code >= 500) {
        // Counted as a network error and not as a wrong address, since the address may be right
        // and the trouble may pass.
        finish({Kind::networkError, tr("The server has a problem just now: %1 %2.").arg(code).arg(reason)});
    } else {
        // Takes what is left, such as a 200 or 405 from an ordinary web server that does not know
        // PROPFIND.
        finish({Kind::notWebDavFolder,
                tr("This address is not a WebDAV folder (the server answered %1 %2).").arg(code).arg(reason)});
    }
}

// Walks the XML with a stack of open element names. A folder shows as multistatus, response,
// propstat, prop, resourcetype, collection, each inside the one before. Malformed XML ends the
// loop through atEnd() with done still false and so reads as unreadable.
WebDavCheck::Result WebDavCheck::readMultiStatus(const QByteArray& body)
{
    const Result unreadable{Kind::notWebDavFolder, tr("The server's answer can't be read as a WebDAV listing.")};
    QXmlStreamReader xml(body);
    QStringList open; // the open elements' names, empty for names outside the DAV: namespace
    // Kept apart from collection: a resourcetype without a collection inside means a file, while
    // no resourcetype at all means the answer cannot be judged.
    bool typeSeen = false;
    bool collection = false;
    bool done = false;
    while (!done && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Entity declarations could make a small answer expand without bound.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return unreadable;
        if (token == QXmlStreamReader::StartElement) {
            // Bounds the stack: with 32 elements open, a further nested one is refused.
            if (open.size() >= depthLimit)
                return unreadable;
            // Compares the namespace and not the prefix, as servers choose their own prefixes. A
            // foreign element gets an empty name, so it still counts for depth but matches
            // nothing.
            const QString name = xml.namespaceUri() == davNamespace ? xml.name().toString() : QString();
            if (open.isEmpty() && name != QLatin1String("multistatus"))
                return unreadable;
            if (name == QLatin1String("resourcetype") && open.contains(QLatin1String("response")))
                typeSeen = true;
            // last() cannot meet an empty list: a first element not named multistatus has already
            // been refused above.
            if (name == QLatin1String("collection") && open.last() == QLatin1String("resourcetype"))
                collection = true;
            open.append(name);
        } else if (token == QXmlStreamReader::EndElement && !open.isEmpty()) {
            // Depth 0 asks for the address alone: its first response is all that counts.
            done = open.takeLast() == QLatin1String("response");
        }
    }
    if (!done || !typeSeen)
        return unreadable;
    if (!collection)
        return {Kind::notWebDavFolder, tr("This address is a file, not a folder.")};
    // answered() does not pass this text on; for ok it only goes on to probe().
    return {Kind::ok, tr("Quillet can reach this folder.")};
}

void WebDavCheck::probe()
{
    probing_ = true;
    client_ = std::make_unique<webdav::Client>(account_);
    client_->setTimeout(int(timeout_.count()));
    const quint64 run = run_;
    // The account's client must outlive the probe, so it sits in client_ until the callback or
    // cancel() lets go of it.
    webdav::probeWrites(*client_, account_.address, [this, run](const webdav::WriteProbe& probe) {
        if (run != run_)
            return;
        probing_ = false;
        // This runs inside a call from the client, so it cannot be deleted on the spot. It is
        // released before finish(), because a slot may start a new check that fills client_ again.
        client_.release()->deleteLater();
        finish(readProbe(probe));
    });
}

// A failure is judged first, since a probe that broke off says nothing dependable about the other
// findings. The missing features follow, and only a probe with none of these gives ok.
WebDavCheck::Result WebDavCheck::readProbe(const webdav::WriteProbe& probe)
{
    if (const auto& failure = probe.failure) {
        // Status 0 stands for no HTTP answer, so the failure's own text is shown in place of a
        // number.
        if (failure->status == 0)
            return {Kind::networkError, tr("The server could not be reached: %1").arg(shown(failure->failure))};
        if (failure->status == 401)
            return {Kind::wrongPassword, tr("The server did not accept this user name and password.")};
        // Differs from a 403 in answered(): here the folder could be read and only writing is
        // barred.
        if (failure->status == 403)
            return {Kind::unfitServer, tr("The server does not let this user write into this folder.")};
        if (failure->status >= 500)
            return {Kind::networkError, tr("The server has a problem just now: %1.").arg(failure->status)};
        return {Kind::unfitServer,
                tr("The server did not take a small test file (it answered %1).").arg(failure->status)};
    }
    // Sync relies on the server refusing a write whose If-Match or If-None-Match condition does
    // not hold. If either is ignored, the later of two devices would silently replace the other's
    // change.
    if (probe.ignoresIfNoneMatch || probe.ignoresIfMatch)
        return {Kind::unfitServer, tr("The server doesn't refuse a conflicting change (%1), so Quillet can't keep "
                                      "your devices from writing over each other.")
                                       .arg(probe.ignoredHeaders())};
    if (probe.listsNoTag)
        return {Kind::unfitServer, tr("The server doesn't list a version tag (ETag) for its files, so Quillet can't "
                                      "tell which of them changed.")};
    return {Kind::ok, tr("Quillet can reach this folder.")};
}

void WebDavCheck::finish(const Result& result)
{
    // Cleared before the signal: a slot may call start(), whose refusal sets the flag again, and
    // clearing it afterwards would wipe that out. For the same reason callers do nothing more
    // after finish().
    refusing_ = false;
    emit finished(result);
}

} // namespace quillet
