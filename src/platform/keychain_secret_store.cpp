/*
 * Each call builds one keychain job, sets what it needs, connects to its end and only then starts
 * it. The answer comes later through `done`, and the job then deletes itself. The store is both
 * the parent of the jobs and the context of the connections, so once it is destroyed no pending
 * `done` is called.
 */
#include "platform/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

namespace quillet {

namespace {

// A job that deletes itself once it has answered, with no plain-text fallback.
template <typename Job>
Job* makeJob(const QString& service, const QString& key, QObject* parent)
{
    auto* job = new Job(service, parent);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QObject* parent)
    : QObject(parent), service_(std::move(service))
{}

void KeychainSecretStore::read(const QString& key, std::function<void(ReadAnswer)> done)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(service_, key, this);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        switch (job->error()) {
        case QKeychain::NoError:
            done({job->textData(), QString()});
            break;
        // No entry is an answer and not a failure: text and error both stay empty, which lets the
        // caller tell it from a refused read.
        case QKeychain::EntryNotFound:
            done({std::nullopt, QString()});
            break;
        default:
            done({std::nullopt, job->errorString()});
            break;
        }
    });
    job->start();
}

void KeychainSecretStore::write(const QString& key, const QString& secret, std::function<void(QString error)> done)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(service_, key, this);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        done(job->error() == QKeychain::NoError ? QString() : job->errorString());
    });
    job->start();
}

void KeychainSecretStore::remove(const QString& key, std::function<void(QString error)> done)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(service_, key, this);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        // Removing an absent key counts as done, so a repeated remove gives an empty error.
        const bool gone = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        done(gone ? QString() : job->errorString());
    });
    job->start();
}

} // namespace quillet
