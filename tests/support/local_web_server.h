#pragma once

// A web server started by a test as a child process on 127.0.0.1, from a configuration that it
// writes into a private temporary folder, and stopped when the object goes. Each kind of server
// writes its own configuration; they share the folder's layout:
//   htdocs/dav/     the folder served under /dav/
//   passwords       the one user and password for basic authentication
//   run/access.log  one line a request ("METHOD /path STATUS")
//   run/error.log
// The port is picked on the first start and kept across stop() and start(), so that a test can
// take the server away and bring it back under the same address.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace quillet::testing {

class LocalWebServer {
public:
    virtual ~LocalWebServer();
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    // Starts the server (if it is not running) and waits, within a time limit, until it takes
    // connections; false with the reason in *error otherwise.
    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    QUrl url(const QString& path = QStringLiteral("/dav/")) const;
    // The folder behind /dav/.
    QString davFolder() const;
    // The request lines served so far ("METHOD /path STATUS"), from the access log.
    QStringList requests() const;

protected:
    // `name` names the server in errors.
    LocalWebServer(QString name, QString user, QString password);

    struct Command {
        QString program;
        QStringList arguments;
    };
    // Writes the configuration for the port and gives the command that serves it.
    virtual Command configure(quint16 port) = 0;

    QString root() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    const QString& user() const { return user_; }
    const QString& password() const { return password_; }
    QString errorLog() const;
    // Writes the passwords file; {SHA} passwords need no helper program.
    void writePasswords() const;

    static bool write(const QString& path, const QByteArray& bytes);

private:
    bool startOn(quint16 port, QString* error);

    QString name_;
    QString user_;
    QString password_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace quillet::testing
