/*
 * Prepares nginx for one test, with the same root layout as the other servers. configure() creates
 * the folders, writes the passwords and nginx.conf, and returns the command that the base class
 * then starts and watches. The access log is given the method, path and status format that
 * requests() promises.
 */
#include "support/local_nginx_dav_server.h"

#include <QDir>
#include <QFileInfo>

namespace quillet::testing {

namespace {

const QString nginxProgram = QStringLiteral("/usr/sbin/nginx");
const QString davModule = QStringLiteral("/usr/lib/nginx/modules/ngx_http_dav_ext_module.so");

} // namespace

LocalNginxDavServer::LocalNginxDavServer(QString user, QString password)
    : LocalWebServer(QStringLiteral("nginx"), std::move(user), std::move(password))
{}

bool LocalNginxDavServer::isInstalled()
{
    // The WebDAV extension is a separate file that load_module names in the configuration, so the
    // program alone is not enough.
    return QFileInfo(nginxProgram).isExecutable() && QFileInfo::exists(davModule);
}

LocalWebServer::Command LocalNginxDavServer::configure(quint16 port)
{
    const QString root = this->root();
    // nginx creates temp/body and its siblings by itself, but not their parent.
    for (const char* folder : {"htdocs/dav", "run", "temp"})
        QDir(root).mkpath(QLatin1String(folder));
    writePasswords();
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
    write(filePath(QStringLiteral("nginx.conf")), config.toUtf8());
    // The error log is named here as well because nginx opens one before it has read the
    // configuration; otherwise it would try its built-in path, outside the private root.
    return {nginxProgram,
            {QStringLiteral("-p"), root + u'/', QStringLiteral("-e"), filePath(QStringLiteral("run/error.log")),
             QStringLiteral("-c"), filePath(QStringLiteral("nginx.conf"))}};
}

} // namespace quillet::testing
