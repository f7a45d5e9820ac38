#pragma once

// A keyring in memory for tests: answers on the next turn of the event loop, like the real one,
// and fails every call while `failure` holds a reason.

#include "platform/secret_store.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace quillet::testing {

class MemorySecretStore : public SecretStore {
public:
    QHash<QString, QString> secrets;
    QString failure;
    int calls = 0;

    void read(const QString& key, std::function<void(ReadAnswer)> done) override
    {
        ++calls;
        const ReadAnswer answer =
            failure.isEmpty()
                ? ReadAnswer{secrets.contains(key) ? std::optional(secrets.value(key)) : std::nullopt, QString()}
                : ReadAnswer{std::nullopt, failure};
        later([done = std::move(done), answer] { done(answer); });
    }

    void write(const QString& key, const QString& secret, std::function<void(QString)> done) override
    {
        ++calls;
        if (failure.isEmpty())
            secrets.insert(key, secret);
        later([done = std::move(done), error = failure] { done(error); });
    }

    void remove(const QString& key, std::function<void(QString)> done) override
    {
        ++calls;
        if (failure.isEmpty())
            secrets.remove(key);
        later([done = std::move(done), error = failure] { done(error); });
    }

private:
    static void later(std::function<void()> call) { QTimer::singleShot(0, std::move(call)); }
};

} // namespace quillet::testing
