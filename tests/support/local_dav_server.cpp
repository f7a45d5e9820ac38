/*
 * Prepares Apache for one test: isInstalled() looks for the program and its file-backed WebDAV
 * module, and configure() fills the private root with folders, a password file and httpd.conf,
 * then returns the command to run. The base class calls configure() before each launch, so it also
 * runs over a root that already holds files.
 */
#include "support/local_dav_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace quillet::testing {

namespace {

const QString apacheProgram = QStringLiteral("/usr/sbin/apache2");
const QString modules = QStringLiteral("/usr/lib/apache2/modules");

} // namespace

LocalDavServer::LocalDavServer(QString user, QString password)
    : LocalWebServer(QStringLiteral("Apache"), std::move(user), std::move(password))
{}

bool LocalDavServer::isInstalled()
{
    return QFileInfo(apacheProgram).isExecutable() && QFileInfo::exists(modules + QStringLiteral("/mod_dav_fs.so"));
}

LocalWebServer::Command LocalDavServer::configure(quint16 port)
{
    const QString root = this->root();
    const QStringList folders = {QStringLiteral("htdocs/dav"), QStringLiteral("htdocs/plain"), QStringLiteral("lock"),
                                 QStringLiteral("run")};
    for (const QString& folder : folders)
        QDir(root).mkpath(folder);
    writePasswords();

    // Run as root, Apache serves as another user: it must be able to read and write the folders.
    QString account;
    if (::geteuid() == 0) {
        // Ends in a newline because %3 stands directly before DocumentRoot; for other users it
        // stays empty.
        account = QStringLiteral("User nobody\nGroup nogroup\n");
        const passwd* nobody = ::getpwnam("nobody");
        // The empty path stands for the root itself. QTemporaryDir opens its folder to the owner
        // alone, so without these rights the other account could not reach anything below it.
        for (const QString& path : QStringList{QString()} + QStringList{QStringLiteral("htdocs")} + folders) {
            const QString full = path.isEmpty() ? root : root + u'/' + path;
            QFile::setPermissions(full, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
            // Only the WebDAV folder and the lock database's folder change owner, since uploads
            // and locks are written there.
            if (nobody && (path.endsWith(QStringLiteral("/dav")) || path == QStringLiteral("lock")))
                (void)::chown(full.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid);
        }
        QFile::setPermissions(filePath(QStringLiteral("passwords")),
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
    // Apache reads the file from the top, and a directive such as Dav is unknown until its module
    // is loaded.
    config.prepend(loads);
    write(filePath(QStringLiteral("httpd.conf")), config.toUtf8());
    // -DFOREGROUND keeps Apache from detaching, so stop() signals the server itself and not a
    // finished launcher.
    return {apacheProgram,
            {QStringLiteral("-f"), filePath(QStringLiteral("httpd.conf")), QStringLiteral("-DFOREGROUND")}};
}

} // namespace quillet::testing
