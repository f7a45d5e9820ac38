#include "support/local_dav_server.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <pwd.h>
#include <unistd.h>

namespace quillet::testing {

namespace {

const QString apacheProgram = QStringLiteral("/usr/sbin/apache2");
const QString modules = QStringLiteral("/usr/lib/apache2/modules");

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

// A port nobody listens on just now.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

LocalDavServer::LocalDavServer(QString user, QString password) : user_(std::move(user)), password_(std::move(password))
{}

LocalDavServer::~LocalDavServer()
{
    stop();
}

bool LocalDavServer::isInstalled()
{
    return QFileInfo(apacheProgram).isExecutable() && QFileInfo::exists(modules + QStringLiteral("/mod_dav_fs.so"));
}

QUrl LocalDavServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

QString LocalDavServer::davFolder() const
{
    return dir_.filePath(QStringLiteral("htdocs/dav"));
}

QStringList LocalDavServer::requests() const
{
    return readText(dir_.filePath(QStringLiteral("run/access.log"))).split(u'\n', Qt::SkipEmptyParts);
}

QString LocalDavServer::errorLog() const
{
    return readText(dir_.filePath(QStringLiteral("run/error.log")));
}

bool LocalDavServer::start(QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (isRunning())
        return true;
    if (port_ != 0)
        return startOn(port_, error);
    // Another program may take the port between the probe and Apache's start: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freePort();
        if (port != 0 && startOn(port, error)) {
            port_ = port;
            return true;
        }
    }
    return false;
}

void LocalDavServer::writeConfiguration(quint16 port)
{
    const QString root = dir_.path();
    const QStringList folders = {QStringLiteral("htdocs/dav"), QStringLiteral("htdocs/plain"), QStringLiteral("lock"),
                                 QStringLiteral("run")};
    for (const QString& folder : folders)
        QDir(root).mkpath(folder);
    // {SHA} passwords need no helper program.
    const QByteArray sha1 = QCryptographicHash::hash(password_.toUtf8(), QCryptographicHash::Sha1).toBase64();
    write(dir_.filePath(QStringLiteral("passwords")), user_.toUtf8() + ":{SHA}" + sha1 + "\n");

    // Run as root, Apache serves as another user: it must be able to read and write the folders.
    QString account;
    if (::geteuid() == 0) {
        account = QStringLiteral("User nobody\nGroup nogroup\n");
        const passwd* nobody = ::getpwnam("nobody");
        for (const QString& path : QStringList{QString()} + QStringList{QStringLiteral("htdocs")} + folders) {
            const QString full = path.isEmpty() ? root : root + u'/' + path;
            QFile::setPermissions(full, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
            if (nobody && (path.endsWith(QStringLiteral("/dav")) || path == QStringLiteral("lock")))
                (void)::chown(full.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid);
        }
        QFile::setPermissions(dir_.filePath(QStringLiteral("passwords")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    // The event worker serves requests side by side, as the WebDAV engine sends them.
    QString config = QStringLiteral(R"(ServerRoot "%1"
ServerName 127.0.0.1
Listen 127.0.0.1:%2
PidFile "%1/run/httpd.pid"
DefaultRuntimeDir "%1/run"
Mutex file:%1/run default
ErrorLog "%1/run/error.log"
LogLevel warn
LogFormat "%m %U %>s" short
CustomLog "%1/run/access.log" short
StartServers 1
ServerLimit 1
ThreadsPerChild 32
MaxRequestWorkers 32
%3DocumentRoot "%1/htdocs"
DavLockDB "%1/lock/DavLock"
<Directory "%1/htdocs/dav">
  Dav On
  AuthType Basic
  AuthName "Quillet test"
  AuthUserFile "%1/passwords"
  Require valid-user
</Directory>
)")
                         .arg(root)
                         .arg(port)
                         .arg(account);
    QString loads;
    for (const char* module :
         {"mpm_event", "authn_core", "authn_file", "auth_basic", "authz_core", "authz_user", "dav", "dav_fs"}) {
        loads += QStringLiteral("LoadModule %1_module \"%2/mod_%1.so\"\n").arg(QLatin1String(module), modules);
    }
    config.prepend(loads);
    write(dir_.filePath(QStringLiteral("httpd.conf")), config.toUtf8());
}

bool LocalDavServer::startOn(quint16 port, QString* error)
{
    writeConfiguration(port);
    apache_.setProcessChannelMode(QProcess::MergedChannels);
    apache_.start(apacheProgram, {QStringLiteral("-f"), dir_.filePath(QStringLiteral("httpd.conf")),
                                  QStringLiteral("-DFOREGROUND")});
    if (!apache_.waitForStarted(5000)) {
        *error = apache_.errorString();
        return false;
    }
    // Ready once it takes a connection; gone when the port or the configuration was refused.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (!isRunning()) {
            *error = QString::fromLocal8Bit(apache_.readAll()) + errorLog();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        apache_.waitForFinished(50);
    }
    *error = QStringLiteral("Apache did not take connections in time");
    stop();
    return false;
}

void LocalDavServer::stop()
{
    if (!isRunning())
        return;
    // SIGTERM: Apache stops its children and leaves at once.
    apache_.terminate();
    if (!apache_.waitForFinished(10000)) {
        apache_.kill();
        apache_.waitForFinished(5000);
    }
}

} // namespace quillet::testing
