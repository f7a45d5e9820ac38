// Passwords in a real Secret Service: GNOME Keyring, started by the test on the test session's
// bus with a login keyring unlocked by a test password, and stopped after.

#include "platform/keychain_secret_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

const QString secretsService = QStringLiteral("org.freedesktop.secrets");

// Needs a connected session bus, which SetUp() checks before its first call.
bool hasSecretService()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(secretsService);
}

// Gives each test a keyring daemon of its own. SetUp() skips the test where the program or the bus
// is missing, but fails it when another service already holds the name, since the test would then
// write into a keyring that is not its own.
class KeychainSecretStoreTest : public ::testing::Test {
protected:
    QProcess keyring;

    void SetUp() override
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (program.isEmpty())
            GTEST_SKIP() << "GNOME Keyring is not installed";
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        ASSERT_FALSE(hasSecretService()) << "another Secret Service runs on this bus";
        keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // In the foreground the daemon stays a child of this process, so TearDown() can stop it
        // through the same QProcess.
        keyring.start(program, {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                                QStringLiteral("--unlock")});
        ASSERT_TRUE(keyring.waitForStarted(5000));
        keyring.write("test password");
        // The daemon reads the password from its standard input up to the end, so it goes on only
        // once the channel is closed.
        keyring.closeWriteChannel();
        // A started process has not necessarily claimed its bus name yet, hence the second wait,
        // which keeps the event loop running.
        ASSERT_TRUE(QTest::qWaitFor(hasSecretService, 10000)) << "the keyring did not come up";
    }

    void TearDown() override
    {
        // TearDown() also runs after a skipped or failed SetUp(), when there may be no process to
        // stop.
        if (keyring.state() == QProcess::NotRunning)
            return;
        keyring.terminate();
        if (!keyring.waitForFinished(5000))
            keyring.kill();
        keyring.waitForFinished(5000);
    }

    template <typename Answer>
    static Answer wait(const std::function<void(std::function<void(Answer)>)>& call)
    {
        // Turns a call that answers through a callback into one that returns the answer, running
        // the event loop meanwhile. After 20 seconds the test is marked as failed and a default
        // Answer is returned.
        std::optional<Answer> answer;
        call([&](Answer a) { answer = std::move(a); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
        return answer.value_or(Answer());
    }
};

} // namespace

TEST_F(KeychainSecretStoreTest, KeepsReadsAndRemovesAPasswordInTheKeyringOnly)
{
    KeychainSecretStore store(QStringLiteral("studio.velmora.quillet.test"));
    const QString key = QStringLiteral("ann on https://cloud.example.org/dav/");
    const QString password = QStringLiteral("correct horse battery staple");

    // A key that is not there is no error: the answer has neither a secret nor an error text.
    const auto missing = wait<SecretStore::ReadAnswer>([&](auto done) { store.read(key, done); });
    EXPECT_FALSE(missing.secret);
    EXPECT_TRUE(missing.error.isEmpty()) << missing.error.toStdString();

    EXPECT_EQ(wait<QString>([&](auto done) { store.write(key, password, done); }), QString());
    const auto read = wait<SecretStore::ReadAnswer>([&](auto done) { store.read(key, done); });
    EXPECT_EQ(read.secret, password) << read.error.toStdString();

    // Nothing of ours holds it in the clear.
    for (const QString& folder : {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)}) {
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // The size limit keeps readAll() from loading huge files that happen to lie in these
            // folders.
            if (file.size() < 16 * 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
                EXPECT_FALSE(file.readAll().contains(password.toUtf8())) << file.fileName().toStdString();
            }
        }
    }

    EXPECT_EQ(wait<QString>([&](auto done) { store.remove(key, done); }), QString());
    EXPECT_FALSE(wait<SecretStore::ReadAnswer>([&](auto done) { store.read(key, done); }).secret);
    EXPECT_EQ(wait<QString>([&](auto done) { store.remove(key, done); }), QString()) << "removing nothing is fine";
}
