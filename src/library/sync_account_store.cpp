/*
 * Splits one account over two stores that are joined by a key made from the address and user name.
 * Loading reads the defaults first, since without them there is no key to ask the keyring for;
 * saving goes the other way, keyring first, so the defaults come to name an account only once its
 * password has been taken. Both answer through callbacks, which may come after this object is
 * gone, so the callbacks hold a QPointer to it.
 */
#include "library/sync_account_store.h"

#include "core/user_defaults.h"
#include "platform/secret_store.h"
#include "sync/sync_log.h"

#include <QPointer>

namespace quillet {

SyncAccountStore::SyncAccountStore(UserDefaults& defaults, SecretStore& secrets, QObject* parent)
    : QObject(parent), defaults_(defaults), secrets_(secrets)
{}

QString SyncAccountStore::typedAddress() const
{
    return defaults_.string(QString(SyncServer::addressKey)).value_or(QString());
}

QString SyncAccountStore::userName() const
{
    return defaults_.string(QString(SyncServer::userKey)).value_or(QString());
}

void SyncAccountStore::load(std::function<void(std::optional<WebDavAccount>)> done)
{
    const std::optional<SyncServer::Kept> kept = SyncServer::kept(defaults_);
    if (!kept) {
        // Queued, so that even this early answer comes after load has returned, and a caller need
        // handle only one order of events.
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QPointer<SyncAccountStore> self(this);
    secrets_.read(SyncServer::secretKey(kept->address, kept->userName),
                  [self, kept = *kept, done = std::move(done)](SecretStore::ReadAnswer answer) {
                      if (!answer.error.isEmpty())
                          qCWarning(lcSync, "The sync server's password could not be read from the keyring: %s",
                                    qUtf8Printable(answer.error));
                      // The caller hears back even when the store is gone or the keyring holds no
                      // password for this key; both count as no account. In save, by contrast, a
                      // vanished store means that done is not called.
                      if (!self || !answer.secret) {
                          done(std::nullopt);
                          return;
                      }
                      done(SyncServer::complete(kept.address, kept.userName, *answer.secret));
                  });
}

void SyncAccountStore::save(const WebDavAccount& account, std::function<void(QString error)> done)
{
    const std::optional<WebDavAccount> complete =
        SyncServer::complete(account.address, account.userName, account.password);
    if (!complete) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(tr("The address, user name and password are not all there.")); },
            Qt::QueuedConnection);
        return;
    }
    // Read before the write, because the defaults are overwritten in the callback and the old key
    // could not be worked out afterwards.
    const std::optional<SyncServer::Kept> before = SyncServer::kept(defaults_);
    const QString key = SyncServer::secretKey(complete->address, complete->userName);
    const QPointer<SyncAccountStore> self(this);
    secrets_.write(key, complete->password,
                   [self, key, before, account = *complete, done = std::move(done)](QString error) {
                       if (!self)
                           return;
                       if (!error.isEmpty()) {
                           qCWarning(lcSync, "The sync server's password could not be kept in the keyring: %s",
                                     qUtf8Printable(error));
                           done(tr("Your desktop's keyring did not take the password: %1").arg(error));
                           return;
                       }
                       // Reached only once the keyring has the password; a refused write returns
                       // above and leaves the former address and user name in place.
                       self->defaults_.setString(QString(SyncServer::addressKey), account.address.toString());
                       self->defaults_.setString(QString(SyncServer::userKey), account.userName);
                       if (before) {
                           const QString oldKey = SyncServer::secretKey(before->address, before->userName);
                           // With the same address and user name the key is the same and the write
                           // has already replaced the password under it; removing it here would
                           // delete the new one. A failed removal is only logged, as the new
                           // account is already kept.
                           if (oldKey != key)
                               self->secrets_.remove(oldKey, [](const QString& removeError) {
                                   if (!removeError.isEmpty())
                                       qCWarning(lcSync, "The former sync server's password could not be removed: %s",
                                                 qUtf8Printable(removeError));
                               });
                       }
                       emit self->accountSaved(account);
                       done(QString());
                   });
}

} // namespace quillet
