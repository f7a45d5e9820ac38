#pragma once

// The user's sync server as the settings keep it: the address and user name in the user
// defaults, the password in the desktop's keyring under secretKey(). The rules here are the
// same for the settings dialog and for the set-up that attaches the engine.

#include "webdav_account.h"

#include <QLatin1StringView>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace quillet {

class UserDefaults;

namespace SyncServer {

inline constexpr QLatin1StringView addressKey{"syncServerAddress"};
inline constexpr QLatin1StringView userKey{"syncServerUser"};
// The service name the password is kept under in the keyring.
inline constexpr QLatin1StringView secretService{"studio.velmora.quillet"};

// True for addresses that never leave this computer: localhost, 127.0.0.0/8 and ::1.
bool isOnThisComputer(const QUrl& address);

// The typed address as the engine will use it, or the sentence that says why it is refused: it
// must be an http or https address with a host and nothing but a path after it, and https
// unless it is on this computer (a password sent over plain http could be read on the way).
// The address given back is a folder's: its path ends with "/".
std::variant<QUrl, QString> checkedAddress(const QString& typed);

// The keyring key of the account's password, so that another address or user never gets it.
QString secretKey(const QUrl& address, const QString& userName);

// The address and user name kept in the defaults, when both are there and the address passes.
struct Kept {
    QUrl address;
    QString userName;
};
std::optional<Kept> kept(const UserDefaults& defaults);

// An account the engine can use: every part there and the address allowed.
std::optional<WebDavAccount> complete(const QUrl& address, const QString& userName, const QString& password);

} // namespace SyncServer

} // namespace quillet
