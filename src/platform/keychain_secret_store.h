#pragma once

#include "platform/secret_store.h"

#include <QObject>

namespace quillet {

// The desktop's Secret Service (GNOME Keyring, KWallet) through QtKeychain, under one service
// name. Without a Secret Service every call fails with QtKeychain's reason: nothing falls back to
// a plain-text file.
class KeychainSecretStore : public QObject, public SecretStore {
    Q_OBJECT

public:
    explicit KeychainSecretStore(QString service, QObject* parent = nullptr);

    void read(const QString& key, std::function<void(ReadAnswer)> done) override;
    void write(const QString& key, const QString& secret, std::function<void(QString error)> done) override;
    void remove(const QString& key, std::function<void(QString error)> done) override;

private:
    QString service_;
};

} // namespace quillet
