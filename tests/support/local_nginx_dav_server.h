#pragma once

// nginx with its WebDAV modules, started by a test as a child process on 127.0.0.1 with a private
// configuration and folders, and stopped when the object goes. It serves /dav/, a WebDAV folder
// behind basic authentication for the one user given. nginx takes a PUT whatever its If-Match or
// If-None-Match says, and its listings carry no entity tags: a server Quillet must refuse. Tests
// skip when nginx or its module is not installed.

#include "support/local_web_server.h"

namespace quillet::testing {

class LocalNginxDavServer : public LocalWebServer {
public:
    explicit LocalNginxDavServer(QString user = QStringLiteral("ann"),
                                 QString password = QStringLiteral("correct horse"));

    static bool isInstalled();

protected:
    Command configure(quint16 port) override;
};

} // namespace quillet::testing
