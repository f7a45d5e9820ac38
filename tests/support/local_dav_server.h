#pragma once

// Apache with mod_dav, started by a test as a child process on 127.0.0.1 with a private
// configuration and folders, and stopped when the object goes. It serves
//   /dav/    a WebDAV folder behind basic authentication for the one user given
//   /plain/  a folder without WebDAV
// The port is picked on the first start and kept across stop() and start(), so that a test can
// take the server away and bring it back under the same address. Tests skip when Apache is not
// installed.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace quillet::testing {

class LocalDavServer {
public:
    explicit LocalDavServer(QString user = QStringLiteral("ann"), QString password = QStringLiteral("correct horse"));
    ~LocalDavServer();

    static bool isInstalled();

    // Starts Apache (if it is not running) and waits, within a time limit, until it takes
    // connections; false with the reason in *error otherwise.
    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const { return apache_.state() != QProcess::NotRunning; }

    QUrl url(const QString& path = QStringLiteral("/dav/")) const;
    // The folder behind /dav/.
    QString davFolder() const;
    const QString& user() const { return user_; }
    const QString& password() const { return password_; }

    // The request lines served so far ("METHOD /path STATUS"), from the access log.
    QStringList requests() const;
    QString errorLog() const;

private:
    bool startOn(quint16 port, QString* error);
    void writeConfiguration(quint16 port);

    QString user_;
    QString password_;
    QTemporaryDir dir_;
    QProcess apache_;
    quint16 port_ = 0;
};

} // namespace quillet::testing
