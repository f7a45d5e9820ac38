#include "support/local_nginx_dav_server.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace quillet::testing {

namespace {

const QString nginxProgram = QStringLiteral("/usr/sbin/nginx");
const QString davModule = QStringLiteral("/usr/lib/nginx/modules/ngx_http_dav_ext_module.so");

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

LocalNginxDavServer::LocalNginxDavServer(QString user, QString password)
    : user_(std::move(user)), password_(std::move(password))
{}

LocalNginxDavServer::~LocalNginxDavServer()
{
    stop();
}

bool LocalNginxDavServer::isInstalled()
{
    return QFileInfo(nginxProgram).isExecutable() && QFileInfo::exists(davModule);
}

QUrl LocalNginxDavServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

QString LocalNginxDavServer::davFolder() const
{
    return dir_.filePath(QStringLiteral("htdocs/dav"));
}

QStringList LocalNginxDavServer::requests() const
{
    return readText(dir_.filePath(QStringLiteral("run/access.log"))).split(u'\n', Qt::SkipEmptyParts);
}

bool LocalNginxDavServer::start(QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (isRunning())
        return true;
    // Another program may take the port between the probe and nginx's start: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freePort();
        if (port != 0 && startOn(port, error)) {
            port_ = port;
            return true;
        }
    }
    return false;
}

bool LocalNginxDavServer::startOn(quint16 port, QString* error)
{
    const QString root = dir_.path();
    for (const char* folder : {"htdocs/dav", "run", "temp"})
        QDir(root).mkpath(QLatin1String(folder));
    const QByteArray sha1 = QCryptographicHash::hash(password_.toUtf8(), QCryptographicHash::Sha1).toBase64();
    write(dir_.filePath(QStringLiteral("passwords")), user_.toUtf8() + ":{SHA}" + sha1 + "\n");
    // One process, in the foreground: the test's child, and nothing left behind it.
    const QString config = QStringLiteral(R"(load_module "%3";
daemon off;
master_process off;
worker_processes 1;
pid "%1/run/nginx.pid";
error_log "%1/run/error.log" warn;
events { worker_connections 64; }
http {
  log_format short '$request_method $uri $status';
  access_log "%1/run/access.log" short;
  client_body_temp_path "%1/temp/body";
  proxy_temp_path "%1/temp/proxy";
  fastcgi_temp_path "%1/temp/fastcgi";
  uwsgi_temp_path "%1/temp/uwsgi";
  scgi_temp_path "%1/temp/scgi";
  server {
    listen 127.0.0.1:%2;
    root "%1/htdocs";
    location /dav/ {
      auth_basic "Quillet test";
      auth_basic_user_file "%1/passwords";
      dav_methods PUT DELETE MKCOL COPY MOVE;
      dav_ext_methods PROPFIND OPTIONS;
      create_full_put_path on;
      dav_access user:rw;
    }
  }
}
)")
                               .arg(root)
                               .arg(port)
                               .arg(davModule);
    write(dir_.filePath(QStringLiteral("nginx.conf")), config.toUtf8());

    nginx_.setProcessChannelMode(QProcess::MergedChannels);
    nginx_.start(nginxProgram, {QStringLiteral("-p"), root + u'/', QStringLiteral("-e"),
                                dir_.filePath(QStringLiteral("run/error.log")), QStringLiteral("-c"),
                                dir_.filePath(QStringLiteral("nginx.conf"))});
    if (!nginx_.waitForStarted(5000)) {
        *error = nginx_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (!isRunning()) {
            *error =
                QString::fromLocal8Bit(nginx_.readAll()) + readText(dir_.filePath(QStringLiteral("run/error.log")));
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        nginx_.waitForFinished(50);
    }
    *error = QStringLiteral("nginx did not take connections in time");
    stop();
    return false;
}

void LocalNginxDavServer::stop()
{
    if (!isRunning())
        return;
    // SIGTERM: a single nginx process leaves at once.
    nginx_.terminate();
    if (!nginx_.waitForFinished(10000)) {
        nginx_.kill();
        nginx_.waitForFinished(5000);
    }
}

} // namespace quillet::testing
