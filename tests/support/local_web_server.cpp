/*
 * Runs a web server as a child process for a test. start() picks a port, startOn() has the
 * subclass write its configuration for it, launches the command and polls until a connection
 * succeeds, and stop() ends the process. The port, once it has worked, and the temporary folder
 * outlive a stop, so a restart finds the same address and files.
 */
#include "support/local_web_server.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace quillet::testing {

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A port nobody listens on just now.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // The probe closes on return, which frees the port for the server.
    return probe.serverPort();
}

} // namespace

LocalWebServer::LocalWebServer(QString name, QString user, QString password)
    : name_(std::move(name)), user_(std::move(user)), password_(std::move(password))
{}

LocalWebServer::~LocalWebServer()
{
    stop();
}

bool LocalWebServer::write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QUrl LocalWebServer::url(const QString& path) const
{
    // The path is filled in last, so that an escape in it such as %20 is not taken for a place
    // marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

QString LocalWebServer::davFolder() const
{
    return dir_.filePath(QStringLiteral("htdocs/dav"));
}

QStringList LocalWebServer::requests() const
{
    return readText(dir_.filePath(QStringLiteral("run/access.log"))).split(u'\n', Qt::SkipEmptyParts);
}

QString LocalWebServer::errorLog() const
{
    return readText(dir_.filePath(QStringLiteral("run/error.log")));
}

void LocalWebServer::writePasswords() const
{
    const QByteArray sha1 = QCryptographicHash::hash(password_.toUtf8(), QCryptographicHash::Sha1).toBase64();
    write(dir_.filePath(QStringLiteral("passwords")), user_.toUtf8() + ":{SHA}" + sha1 + "\n");
}

bool LocalWebServer::start(QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (isRunning())
        return true;
    // A port that has worked before is the only one tried, as URLs already handed out contain it.
    if (port_ != 0)
        return startOn(port_, error);
    // Another program may take the port between the probe and the server's start: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freePort();
        if (port != 0 && startOn(port, error)) {
            // Kept only after success; a failed attempt leaves 0, and the next one probes afresh.
            port_ = port;
            return true;
        }
    }
    return false;
}

bool LocalWebServer::startOn(quint16 port, QString* error)
{
    const Command command = configure(port);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(command.program, command.arguments);
    if (!process_.waitForStarted(5000)) {
        *error = process_.errorString();
        return false;
    }
    // Ready once it takes a connection; gone when the port or the configuration was refused.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A server that exits early may have explained itself on its output or in its log, so both
        // go into the error.
        if (!isRunning()) {
            *error = QString::fromLocal8Bit(process_.readAll()) + errorLog();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        // Paces the loop and lets QProcess notice an exit: no event loop runs here, so without a
        // wait isRunning() would keep its old answer.
        process_.waitForFinished(50);
    }
    *error = QStringLiteral("%1 did not take connections in time").arg(name_);
    // Leaves no process behind, or the next start() would find it running and report success.
    stop();
    return false;
}

void LocalWebServer::stop()
{
    if (!isRunning())
        return;
    // SIGTERM: the server stops its children, if it has any, and leaves at once.
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

} // namespace quillet::testing
