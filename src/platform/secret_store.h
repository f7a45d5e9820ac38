#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quillet {

// Where passwords are kept: the desktop's keyring, never a file of ours. Every call answers
// exactly once, later, on the main thread. Secrets never reach a log line.
class SecretStore {
public:
    struct ReadAnswer {
        // Absent when nothing is kept under the key (not an error) or the read failed.
        std::optional<QString> secret;
        // Why the read failed; empty when it went through.
        QString error;
    };

    virtual ~SecretStore() = default;

    virtual void read(const QString& key, std::function<void(ReadAnswer)> done) = 0;
    // `done` gets an empty text when the secret was kept, else why it was not.
    virtual void write(const QString& key, const QString& secret, std::function<void(QString error)> done) = 0;
    // Removing a key that holds nothing is not an error.
    virtual void remove(const QString& key, std::function<void(QString error)> done) = 0;
};

} // namespace quillet
