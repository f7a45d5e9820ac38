// src/sync/webdav_account.h
#pragma once
#include <QString>
#include <QUrl>
namespace quillet {
// Where and as whom the WebDAV engine syncs. The password is held in memory only.
struct WebDavAccount {
    QUrl address;
    QString userName;
    QString password;
};
} // namespace quillet
