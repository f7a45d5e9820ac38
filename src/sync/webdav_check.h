#pragma once

#include "webdav_account.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

namespace quillet {

namespace webdav {
class Client;
struct WriteProbe;
} // namespace webdav

// Tries an account before it is kept: one PROPFIND of depth 0 on the address with the user name
// and password (basic authentication), read with a size cap; then, in the folder at the address,
// whether the server refuses conditional writes that do not hold and lists its files' tags (see
// webdav_write_probe.h), with a small test file that is removed again. The address must pass the
// sync server's address rule first; redirects are not followed.
class WebDavCheck : public QObject {
    Q_OBJECT

public:
    struct Result {
        // unfitServer: the server takes writes it should refuse, lists no tags, or takes no write.
        enum class Kind { ok, wrongPassword, notWebDavFolder, networkError, refusedAddress, unfitServer };
        Kind kind = Kind::ok;
        // What the user is told, as plain text.
        QString message;
    };

    // Answers larger than this are not read.
    static constexpr qint64 responseLimit = 1024 * 1024;

    explicit WebDavCheck(QObject* parent = nullptr);
    ~WebDavCheck() override;

    // Gives up on a request without any progress for this long.
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Starts a check; one still running is abandoned without an answer. finished() follows
    // once, later, also for a refused address.
    void start(const WebDavAccount& account);
    void cancel();
    bool isRunning() const { return reply_ != nullptr || refusing_ || probing_; }

    // Reads a PROPFIND answer of status 207: ok when the address is a collection.
    static Result readMultiStatus(const QByteArray& body);
    // What the trial of writes in the folder tells the user.
    static Result readProbe(const webdav::WriteProbe& probe);

signals:
    void finished(const quillet::WebDavCheck::Result& result);

private:
    void readSome();
    void answered();
    void probe();
    void finish(const Result& result);

    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    WebDavAccount account_;
    std::unique_ptr<webdav::Client> client_;
    bool probing_ = false;
    QByteArray body_;
    bool tooLarge_ = false;
    bool refusing_ = false;
    quint64 run_ = 0;
    std::chrono::milliseconds timeout_{20000};
};

} // namespace quillet

Q_DECLARE_METATYPE(quillet::WebDavCheck::Result)
