#pragma once

// Apache with mod_dav, started by a test as a child process on 127.0.0.1 at a free port, with a
// private configuration and folders, and stopped when the object goes. It serves
//   /dav/    a WebDAV folder behind basic authentication for the one user given
//   /plain/  a folder without WebDAV
// Tests skip when Apache is not installed.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace quillet::testing {

class LocalDavServer {
public:
    LocalDavServer(QString user, QString password);
    ~LocalDavServer();

    static bool isInstalled();

    // Starts Apache and waits, within a time limit, until it takes connections.
    bool start(QString* error);
    void stop();

    QUrl url(const QString& path) const;
    // The folder behind /dav/.
    QString davFolder() const;

private:
    bool startOn(quint16 port, QString* error);

    QString user_;
    QString password_;
    QTemporaryDir dir_;
    QProcess apache_;
    quint16 port_ = 0;
};

} // namespace quillet::testing
