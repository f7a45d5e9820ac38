#pragma once

// A real Apache with mod_dav, mod_dav_fs and basic authentication, run as a child process on
// 127.0.0.1 with a private configuration and folder, for the WebDAV engine's tests. The port
// stays the same across stop() and start().

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace quillet::testing {

class ApacheServer {
public:
    static constexpr const char* userName = "ann";
    static constexpr const char* password = "correct horse";

    // Whether apache2 is installed here.
    static bool isAvailable();

    ApacheServer();
    ~ApacheServer();

    // Starts and waits until it answers; false (with the reason in the error log) otherwise.
    bool start();
    void stop();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    QUrl address() const;
    // The served folder on disk.
    QString folder() const;
    // The request lines served so far ("METHOD /path STATUS"), from the access log.
    QStringList requests() const;
    QString errorLog() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace quillet::testing
