/*
 * Runs one apache2 child process over a temporary folder that holds its configuration, password
 * file, served files and logs. The constructor does the work that is done once: it finds a free
 * port and writes files that name that port and folder, without starting anything. start() and
 * stop() can then be repeated over the same address and contents, and the destructor stops a
 * server still running. The log readers read back whatever Apache has written to disk so far.
 */
#include "apache_server.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace quillet::testing {

namespace {

const QString binary = QStringLiteral("/usr/sbin/apache2");
const QString modules = QStringLiteral("/usr/lib/apache2/modules");

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

bool ApacheServer::isAvailable()
{
    // The configuration loads mod_dav_fs, and Apache refuses to start when a module it is told to
    // load is missing, so finding the program alone is not enough.
    return QFile::exists(binary) && QFile::exists(modules + QStringLiteral("/mod_dav_fs.so"));
}

ApacheServer::ApacheServer()
{
    // Port 0 lets the system choose a free port. The probe closes again so that Apache can bind
    // the same number later.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port_ = probe.serverPort();
    probe.close();

    const QString root = dir_.path();
    QDir(root).mkpath(QStringLiteral("dav"));
    // Apache puts its pid file, locks and logs here and does not create the folder itself, so it
    // has to exist before start().
    QDir(root).mkpath(QStringLiteral("run"));
    // {SHA} passwords need no helper program.
    const QByteArray hash = QCryptographicHash::hash(password, QCryptographicHash::Sha1).toBase64();
    write(root + QStringLiteral("/users"), QByteArray(userName) + ":{SHA}" + hash + '\n');
    QByteArray config = R"(ServerRoot /usr/lib/apache2
ServerName 127.0.0.1
Listen 127.0.0.1:@PORT@
PidFile @ROOT@/run/httpd.pid
DefaultRuntimeDir @ROOT@/run
Mutex file:@ROOT@/run default
ErrorLog @ROOT@/run/error.log
LogLevel warn
LoadModule mpm_event_module modules/mod_mpm_event.so
LoadModule authn_core_module modules/mod_authn_core.so
LoadModule authz_core_module modules/mod_authz_core.so
LoadModule authn_file_module modules/mod_authn_file.so
LoadModule authz_user_module modules/mod_authz_user.so
LoadModule auth_basic_module modules/mod_auth_basic.so
LoadModule dav_module modules/mod_dav.so
LoadModule dav_fs_module modules/mod_dav_fs.so
LogFormat "%m %U %>s" short
CustomLog @ROOT@/run/access.log short
StartServers 1
ServerLimit 1
ThreadsPerChild 32
MaxRequestWorkers 32
DavLockDB @ROOT@/run/davlock
DocumentRoot @ROOT@/dav
<Directory @ROOT@/dav>
  Dav On
  AuthType Basic
  AuthName "Quillet test"
  AuthUserFile @ROOT@/users
  Require valid-user
</Directory>
)";
    config.replace("@PORT@", QByteArray::number(port_)).replace("@ROOT@", root.toUtf8());
    write(root + QStringLiteral("/httpd.conf"), config);
}

ApacheServer::~ApacheServer()
{
    stop();
}

bool ApacheServer::start()
{
    if (isRunning())
        return true;
    // What Apache prints before it has opened its error log, such as a mistake in the
    // configuration, shows in the test's own output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(binary,
                   {QStringLiteral("-f"), dir_.filePath(QStringLiteral("httpd.conf")), QStringLiteral("-DFOREGROUND")});
    if (!process_.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(10000);
    // A started process is not yet a listening one, so a TCP connection that succeeds counts as
    // the answer. A refused connection fails at once, hence the short sleep between tries.
    while (!deadline.hasExpired() && isRunning()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port_);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(20);
    }
    return false;
}

void ApacheServer::stop()
{
    if (!isRunning())
        return;
    // SIGTERM: Apache stops its children and leaves at once.
    process_.terminate();
    // Waiting for the exit leaves the port free for the next start().
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QUrl ApacheServer::address() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_));
}

QString ApacheServer::folder() const
{
    return dir_.filePath(QStringLiteral("dav"));
}

QStringList ApacheServer::requests() const
{
    // Apache appends to this log, so requests from before a stop() and start() stay in the list.
    // No log yet gives an empty list.
    QFile file(dir_.filePath(QStringLiteral("run/access.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString ApacheServer::errorLog() const
{
    QFile file(dir_.filePath(QStringLiteral("run/error.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace quillet::testing
