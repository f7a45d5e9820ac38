#pragma once

#include "webdav_account.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

namespace quillet {

// Tries an account before it is kept: one PROPFIND of depth 0 on the address with the user name
// and password (basic authentication), read with a size cap. The address must pass the sync
// server's address rule first; redirects are not followed.
class WebDavCheck : public QObject {
    Q_OBJECT

public:
    struct Result {
        enum class Kind { ok, wrongPassword, notWebDavFolder, networkError, refusedAddress };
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
    bool isRunning() const { return reply_ != nullptr || refusing_; }

    // Reads a PROPFIND answer of status 207: ok when the address is a collection.
    static Result readMultiStatus(const QByteArray& body);

signals:
    void finished(const quillet::WebDavCheck::Result& result);

private:
    void readSome();
    void answered();
    void finish(const Result& result);

    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    bool tooLarge_ = false;
    bool refusing_ = false;
    quint64 run_ = 0;
    std::chrono::milliseconds timeout_{20000};
};

} // namespace quillet

Q_DECLARE_METATYPE(quillet::WebDavCheck::Result)
