/*
 * Checks how the program enters itself into the desktop's autostart folder: the quoting of its
 * path, the writing and removing of the entry, and when an existing entry counts as registered.
 * PrivateConfig points XDG_CONFIG_HOME at a temporary folder and has to exist before LoginItem is
 * asked for its path, or the tests would touch the user's own autostart entry. Some tests place
 * entries by hand with writeFile() to imitate what a desktop leaves behind, and the last one hands
 * a written entry to an outside validator.
 */
#include "platform/login_item.h"

#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// A private XDG_CONFIG_HOME for the test's life.
struct PrivateConfig {
    QTemporaryDir dir;
    // Read by its initialiser before the constructor's body changes the variable.
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    PrivateConfig() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    ~PrivateConfig() { qputenv("XDG_CONFIG_HOME", saved); }
    QString autostart() const { return dir.filePath(QStringLiteral("autostart")); }
};

// Creates the parent folders first, since a private configuration folder starts out without
// "autostart". True means that every byte was accepted.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(LoginItemTest, TheProgramPathIsQuotedAsDesktopEntriesRequire)
{
    struct Case {
        QString program;
        QString exec; // as it stands in the file
    };
    // A space needs nothing beyond the quotes, and é, the semicolon and single quotes pass
    // unchanged. A real line break becomes a backslash and an n, because an entry's value has to
    // stay on one line.
    const Case cases[] = {
        {QStringLiteral("/usr/bin/quillet"), QStringLiteral("\"/usr/bin/quillet\"")},
        {QStringLiteral("/home/ana maria/bin/quillet"), QStringLiteral("\"/home/ana maria/bin/quillet\"")},
        // Inside the quotes ", `, $ and \ take a backslash, and then every backslash is doubled
        // as in any string value: a literal $ ends up as \\$ and a literal \ as four.
        {QStringLiteral("/opt/a\"b/q"), QStringLiteral("\"/opt/a\\\\\"b/q\"")},
        {QStringLiteral("/opt/$HOME/`id`/q"), QStringLiteral("\"/opt/\\\\$HOME/\\\\`id\\\\`/q\"")},
        {QStringLiteral("/opt/back\\slash/q"), QStringLiteral("\"/opt/back\\\\\\\\slash/q\"")},
        // % would start a field code.
        {QStringLiteral("/opt/100%u/q"), QStringLiteral("\"/opt/100%%u/q\"")},
        {QStringLiteral("/opt/new\nline/q"), QStringLiteral("\"/opt/new\\nline/q\"")},
        {QStringLiteral("/opt/caf\u00e9;'x'/q"), QStringLiteral("\"/opt/caf\u00e9;'x'/q\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginItem::execArgument(c.program), c.exec) << c.program.toStdString();
}

TEST(LoginItemTest, RegisteringWritesTheAutostartEntryAndUnregisteringRemovesIt)
{
    PrivateConfig config;
    const QString path = config.autostart() + QStringLiteral("/studio.velmora.quillet.desktop");
    EXPECT_EQ(LoginItem::filePath(), path);
    EXPECT_FALSE(LoginItem::isRegistered());

    QString error;
    ASSERT_TRUE(LoginItem::set(true, QStringLiteral("/opt/My Apps/quillet"), &error)) << error.toStdString();
    EXPECT_TRUE(LoginItem::isRegistered());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The line breaks on both sides make sure that Exec is a whole line of its own and not part of
    // another.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/My Apps/quillet\"\n")));
    // Hidden files are listed too, so a temporary file left over from writing would show up here.
    EXPECT_EQ(QDir(config.autostart()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("studio.velmora.quillet.desktop")});

    // Registering again replaces the entry, also one that the desktop switched off.
    ASSERT_TRUE(writeFile(path, "[Desktop Entry]\nType=Application\nExec=old\nHidden=true\n"));
    // The file exists, yet Hidden=true makes it count as not registered; the presence of the file
    // alone does not decide.
    EXPECT_FALSE(LoginItem::isRegistered());
    ASSERT_TRUE(LoginItem::set(true, QStringLiteral("/usr/bin/quillet"), &error));
    EXPECT_TRUE(LoginItem::isRegistered());

    ASSERT_TRUE(LoginItem::set(false, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(LoginItem::isRegistered());
    EXPECT_TRUE(LoginItem::set(false, &error)) << "unregistering what is not registered is no failure";
}

TEST(LoginItemTest, AnEntryThatSaysHiddenIsNotRegistered)
{
    struct Case {
        const char* text;
        bool registered;
    };
    // Spaces around the equals sign are allowed, and Hidden=false is the same as no such key. A
    // commented line does not count, nor does a Hidden key in another group: in the last case it
    // belongs to the action, so the entry itself stays registered.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=quillet\n", true},
        {"[Desktop Entry]\nType=Application\nExec=quillet\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\nExec=quillet\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"# Hidden=true\n[Desktop Entry]\nExec=quillet\n", true},
        {"[Desktop Entry]\nExec=quillet\n\n[Desktop Action add]\nHidden=true\n", true},
    };
    PrivateConfig config;
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(LoginItem::filePath(), c.text));
        EXPECT_EQ(LoginItem::isRegistered(), c.registered) << c.text;
    }
}

TEST(LoginItemTest, AFailureIsReportedToTheCaller)
{
    PrivateConfig config;
    // A file where the autostart folder should be.
    ASSERT_TRUE(writeFile(config.autostart(), "not a folder"));
    QString error;
    EXPECT_FALSE(LoginItem::set(true, QStringLiteral("/usr/bin/quillet"), &error));
    // The caller gets a text to show as well as the false result.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(LoginItem::isRegistered());
}

TEST(LoginItemTest, TheEntryPassesTheDesktopFileValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    PrivateConfig config;
    // One path brings together a space, quotes, a dollar sign, a percent sign and a backslash, so
    // the validator sees these escapes at work at once.
    ASSERT_TRUE(LoginItem::set(true, QStringLiteral("/opt/odd \"name\"/$x/100%/back\\slash/quillet")));
    QProcess process;
    process.start(validator, {LoginItem::filePath()});
    ASSERT_TRUE(process.waitForFinished(10000));
    // The output is read here only when the check fails. After a success it is still unread, so
    // the next check sees all of it.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().trimmed().isEmpty()) << "no warnings either";
}
