#pragma once

// Apache with mod_dav, started by a test as a child process on 127.0.0.1 with a private
// configuration and folders, and stopped when the object goes. It serves
//   /dav/    a WebDAV folder behind basic authentication for the one user given
//   /plain/  a folder without WebDAV
// Tests skip when Apache is not installed.

#include "support/local_web_server.h"

namespace quillet::testing {

class LocalDavServer : public LocalWebServer {
public:
    explicit LocalDavServer(QString user = QStringLiteral("ann"), QString password = QStringLiteral("correct horse"));

    static bool isInstalled();

    using LocalWebServer::errorLog;
    using LocalWebServer::password;
    using LocalWebServer::user;

protected:
    Command configure(quint16 port) override;
};

} // namespace quillet::testing
