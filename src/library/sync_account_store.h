#pragma once

#include "sync/sync_server.h"
#include "sync/webdav_account.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quillet {

class SecretStore;
class UserDefaults;

// The user's sync server account: the address and user name in the user defaults, the password
// in the keyring (SecretStore). The settings dialog saves through it; the program's set-up
// loads the account at launch and hears of every new one, to attach the engine.
class SyncAccountStore : public QObject {
    Q_OBJECT

public:
    SyncAccountStore(UserDefaults& defaults, SecretStore& secrets, QObject* parent = nullptr);

    // The address and user name as typed when last saved (empty when none).
    QString typedAddress() const;
    QString userName() const;

    // The whole account, later on the main thread: nothing when a part is missing, the address
    // is not allowed, or the keyring could not be read (logged, without the password).
    void load(std::function<void(std::optional<WebDavAccount>)> done);

    // Keeps the password in the keyring, then the address and user name in the defaults, and
    // removes the password of the account kept before when it was another. `done` gets an empty
    // text on success, else the sentence to show; nothing is changed then.
    void save(const WebDavAccount& account, std::function<void(QString error)> done);

signals:
    // After each successful save, with the account as kept.
    void accountSaved(const quillet::WebDavAccount& account);

private:
    UserDefaults& defaults_;
    SecretStore& secrets_;
};

} // namespace quillet
