#pragma once

// nginx with its WebDAV modules, started by a test as a child process on 127.0.0.1 with a private
// configuration and folders, and stopped when the object goes. It serves /dav/, a WebDAV folder
// behind basic authentication for the one user given. nginx takes a PUT whatever its If-Match or
// If-None-Match says, and its listings carry no entity tags: a server Quillet must refuse. Tests
// skip when nginx or its module is not installed.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace quillet::testing {

class LocalNginxDavServer {
public:
    explicit LocalNginxDavServer(QString user = QStringLiteral("ann"),
                                 QString password = QStringLiteral("correct horse"));
    ~LocalNginxDavServer();

    static bool isInstalled();

    // Starts nginx and waits, within a time limit, until it takes connections; false with the
    // reason in *error otherwise.
    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const { return nginx_.state() != QProcess::NotRunning; }

    QUrl url(const QString& path = QStringLiteral("/dav/")) const;
    // The folder behind /dav/.
    QString davFolder() const;
    // The request lines served so far ("METHOD /path STATUS"), from the access log.
    QStringList requests() const;

private:
    bool startOn(quint16 port, QString* error);

    QString user_;
    QString password_;
    QTemporaryDir dir_;
    QProcess nginx_;
    quint16 port_ = 0;
};

} // namespace quillet::testing
