/*
 * Checks a settings store that keeps its keys in a JSON file, one object with a type and a value
 * per key. Tests write through one FileUserDefaults and then look from two sides: fileObject()
 * parses the bytes on disk, and a second instance on the same path reads them back through the
 * store's own calls. Further tests let several instances or processes share a file, damage or
 * remove it, and lay launch arguments over the stored values. Files live in temporary folders;
 * tests that open suites by name first create a ConfigHome, because the suite's path follows from
 * XDG_CONFIG_HOME.
 */
#include "platform/file_user_defaults.h"

#include "core/json.h"
#include "core/safe_file.h"

#include "support/printers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/wait.h>
#include <unistd.h>

using namespace quillet;

namespace {

// A file that cannot be read, bytes that are not JSON and JSON that is not an object all give an
// empty object, so a comparison with expected keys fails instead of crashing.
QJsonObject fileObject(const QString& path)
{
    const SafeFile::ReadResult read = SafeFile::read(path);
    const std::optional<QJsonValue> value = read.ok() ? json::parse(read.bytes) : std::nullopt;
    return value ? value->toObject() : QJsonObject();
}

// Builds the form a stored value has on disk: entry("int", -7) is {"type": "int", "value": -7}.
QJsonObject entry(const char* type, const QJsonValue& value)
{
    return QJsonObject{{"type", type}, {"value", value}};
}

// Points $XDG_CONFIG_HOME at a private folder while it lives.
class ConfigHome {
public:
    // The old value is taken in the initialiser list, before the body overwrites the variable.
    // wasSet_ is kept apart from the bytes so that a variable set to nothing can be told from one
    // that was not set.
    ConfigHome() : wasSet_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), saved_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    ~ConfigHome()
    {
        // An unset variable has to be unset again; restoring it as an empty string would leave
        // later tests with a different environment.
        if (wasSet_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString path() const { return dir_.path(); }

private:
    // Members are destroyed after the destructor's body, so the variable has stopped pointing at
    // this folder by the time the folder is deleted.
    QTemporaryDir dir_;
    bool wasSet_;
    QByteArray saved_;
};

} // namespace

TEST(FileUserDefaultsTest, KeepsEveryTypeInItsFileAndReadsItBack)
{
    QTemporaryDir dir;
    // The "quillet" subfolder does not exist yet, so the first write has to create it.
    const QString path = dir.filePath("quillet/suite.json");
    {
        // This instance ends with the block, so the checks below rest on the file and not on its
        // memory.
        FileUserDefaults defaults(path);
        defaults.setBool("hasUnread", true);
        defaults.setDouble("lastDeliveryAt", 1700000000.25);
        defaults.setValue("count", UserDefaults::Value(qint64(-7)));
        defaults.setString("currentID", "A/B");
        // The length is given because the data holds a zero byte, at which a plain C string would
        // end: 7 characters of JSON plus \x00 and \xff make 9. Such bytes are no valid JSON text,
        // which is why the file is expected to hold them as base64.
        defaults.setData("schedule", QByteArray("{\"x\":1}\x00\xff", 9));
        defaults.setValue("names", UserDefaults::Value(QStringList{"a", "b"}));
    }
    EXPECT_EQ(fileObject(path),
              (QJsonObject{
                  {"hasUnread", entry("bool", true)},
                  {"lastDeliveryAt", entry("double", 1700000000.25)},
                  {"count", entry("int", -7)},
                  {"currentID", entry("string", "A/B")},
                  {"schedule", entry("data", QString::fromLatin1(QByteArray("{\"x\":1}\x00\xff", 9).toBase64()))},
                  {"names", entry("list", QJsonArray{"a", "b"})},
              }));

    const FileUserDefaults again(path);
    EXPECT_EQ(again.boolean("hasUnread"), true);
    EXPECT_EQ(again.number("lastDeliveryAt"), 1700000000.25);
    // A value stored as an integer can be read as a number too: -7 comes back as -7.0.
    EXPECT_EQ(again.number("count"), -7.0);
    EXPECT_EQ(again.string("currentID"), "A/B");
    EXPECT_EQ(again.data("schedule"), QByteArray("{\"x\":1}\x00\xff", 9));
    EXPECT_EQ(again.value("names"), UserDefaults::Value(QStringList{"a", "b"}));
}

TEST(FileUserDefaultsTest, MalformedEntriesReadAsAbsentAndSurviveOtherWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("suite.json");
    // Every member is valid JSON but no valid entry: a bool that holds a number, a type the store
    // does not know, text outside the base64 alphabet, a bare number in place of an object, and an
    // int with a fraction.
    const QJsonObject odd{
        {"wrongValue", entry("bool", 1)},    {"unknownType", entry("date", "2024-01-01")},
        {"badBase64", entry("data", "***")}, {"notAnEntry", 5},
        {"fraction", entry("int", 1.5)},
    };
    ASSERT_TRUE(SafeFile::write(path, json::write(odd, json::Layout::compact)));

    FileUserDefaults defaults(path);
    for (const QString& key : odd.keys())
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    defaults.setBool("added", false);

    // The write has to carry the five entries it cannot read over unchanged, so the file ends up
    // with six keys.
    QJsonObject expected = odd;
    expected.insert("added", entry("bool", false));
    EXPECT_EQ(fileObject(path), expected);
}

TEST(FileUserDefaultsTest, WritersSharingAFileKeepEachOthersKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("suite.json");
    // Both instances are opened before the file exists, so neither starts out knowing a key of the
    // other.
    FileUserDefaults first(path);
    FileUserDefaults second(path);
    QStringList seenBySecond;
    QObject::connect(&second, &UserDefaults::changed, [&](const QString& key) { seenBySecond.append(key); });

    first.setString("windowSection", "settings");
    second.setBool("addShowsMore", true);
    // Removing a key that was never set must not cost the file any other key, including the one
    // the second instance has just added.
    first.remove("missing");

    const FileUserDefaults reader(path);
    EXPECT_EQ(reader.string("windowSection"), "settings");
    EXPECT_EQ(reader.boolean("addShowsMore"), true);
    // The second writer learnt of the first one's key when it read the file before writing.
    EXPECT_EQ(second.string("windowSection"), "settings");
    // The key being set is signalled first, then the one picked up from the file, so a listener
    // also hears of changes made by another writer.
    EXPECT_EQ(seenBySecond, (QStringList{"addShowsMore", "windowSection"}));
}

TEST(FileUserDefaultsTest, ProcessesWritingAtOnceLoseNoKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("suite.json");
    constexpr int writers = 3;
    constexpr int keysEach = 40;

    QList<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileUserDefaults defaults(path);
            // The names run from "w0.k0" to "w2.k39", 120 in all, and no two processes share one.
            // A key missing at the end was therefore lost when one process overwrote the work of
            // another.
            for (int k = 0; k < keysEach; ++k)
                defaults.setDouble(QStringLiteral("w%1.k%2").arg(w).arg(k), k);
            // _exit() skips destructors. The child's copy of dir would otherwise delete the folder
            // its siblings still write to. The destructor of defaults does not run either, so each
            // value must be in the file by the time setDouble() returns.
            _exit(0);
        }
        children.append(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit code has a meaning only after a normal exit, so a child killed by a signal is
        // caught by the first half.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const FileUserDefaults reader(path);
    for (int w = 0; w < writers; ++w) {
        for (int k = 0; k < keysEach; ++k)
            EXPECT_EQ(reader.number(QStringLiteral("w%1.k%2").arg(w).arg(k)), double(k)) << w << "/" << k;
    }
}

TEST(FileUserDefaultsTest, SignalsEachKeyWhoseValueChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("suite.json");
    FileUserDefaults defaults(path);
    QStringList signalled;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString& key) { signalled.append(key); });

    defaults.setBool("a", true);
    defaults.setBool("a", true);
    defaults.setBool("a", false);
    defaults.setDouble("b", 2);
    defaults.remove("b");
    defaults.remove("b");
    // Six calls give four signals: "a" is set, then changed to false, "b" is set, then removed.
    // The repeated true and the second removal change nothing and stay silent.
    EXPECT_EQ(signalled, (QStringList{"a", "a", "b", "b"}));
}

TEST(FileUserDefaultsTest, AnEqualValueIsWrittenBackWhenTheFileLostIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("suite.json");
    FileUserDefaults defaults(path);
    defaults.setString("k", "v");
    ASSERT_TRUE(QFile::remove(path));
    // The instance already holds "v" here. Comparing the new value with memory alone would skip
    // the write and leave the file missing.
    defaults.setString("k", "v");
    EXPECT_EQ(fileObject(path), (QJsonObject{{"k", entry("string", "v")}}));
}

// A change that could not be written stays unsaved until a write of that very key succeeds: a
// later write of another key starts from the file, which still lacks it.
TEST(FileUserDefaultsTest, AKeyWhoseChangeCouldNotBeWrittenIsUnsavedUntilItsOwnWriteSucceeds)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("settings");
    const QString path = folder + "/suite.json";
    FileUserDefaults defaults(path);
    defaults.setString("changed", "one");
    defaults.setString("removed", "one");
    ASSERT_TRUE(defaults.isSaved("changed"));

    // A file where the folder goes: neither the lock nor the settings file can be made there.
    ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
    // The temporary QFile closes at the end of the statement and leaves an empty file under the
    // folder's name.
    ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));
    defaults.setString("changed", "two");
    defaults.remove("removed");
    EXPECT_FALSE(defaults.isSaved("changed"));
    EXPECT_FALSE(defaults.isSaved("removed"));
    // A key that was never changed has nothing waiting to be written, so it counts as saved even
    // while writing is impossible.
    EXPECT_TRUE(defaults.isSaved("untouched"));

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + ".aside", folder));
    // The old folder is back, and its file still says "one" for both keys. This write succeeds but
    // must not make the two failed changes look saved.
    defaults.setString("other", "one");
    EXPECT_TRUE(defaults.isSaved("other"));
    EXPECT_FALSE(defaults.isSaved("changed"));
    EXPECT_FALSE(defaults.isSaved("removed"));

    // Repeating the two failed calls is what ends the unsaved state; the removal needs its own
    // successful write just as the new value does.
    defaults.setString("changed", "two");
    defaults.remove("removed");
    EXPECT_TRUE(defaults.isSaved("changed"));
    EXPECT_TRUE(defaults.isSaved("removed"));
    EXPECT_EQ(fileObject(path), (QJsonObject{{"changed", entry("string", "two")}, {"other", entry("string", "one")}}));
}

TEST(FileUserDefaultsTest, ADamagedFileIsSetAsideBeforeTheFirstWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("suite.json");
    ASSERT_TRUE(SafeFile::write(path, "{ not json"));

    FileUserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains("anything"));
    // Opening and reading leave the damaged file where it is; it moves only when a write would
    // replace it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"suite.json"});

    defaults.setBool("fresh", true);
    EXPECT_EQ(fileObject(path), (QJsonObject{{"fresh", entry("bool", true)}}));
    // The old bytes are kept under a new name beside the fresh file, so nothing the user had is
    // destroyed.
    const QStringList aside = QDir(dir.path()).entryList({"suite.unreadable.*.json"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{ not json");
}

// A process killed while it cleared a stale lock leaves "suite.json.lock.rmlock" behind, and one
// killed while clearing that leaves one more ".rmlock". A write removes those leftovers once
// they have lain untouched for a while, and nothing else.
TEST(FileUserDefaultsTest, AWriteRemovesStaleLockLeftovers)
{
    QTemporaryDir dir;
    // Makes a file that was last modified ageSeconds ago. A failed ASSERT in here leaves only the
    // lambda: the test is marked as failed but runs on.
    const auto make = [&](const QString& name, qint64 ageSeconds) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4242\nquillet\nhost\n");
        file.flush(); // before the time is set: a later flush would stamp the file anew
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    make("suite.json.lock.rmlock", 3600);
    make("suite.json.lock.rmlock.rmlock", 3600);
    make("suite.json.lock.rmlock.rmlock.rmlock", 3600);
    make("suite.json.lock.rmlock.rmlock.rmlock.rmlock", 2); // may still be at work
    make("other.json.lock.rmlock", 3600);                   // another file's
    make("suite.json.lock.rmlock.bak", 3600);               // not a leftover of a lock
    make("suite.json.lock.rmlockx", 3600);

    FileUserDefaults defaults(dir.filePath("suite.json"));
    defaults.setBool("fresh", true);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    // Of the seven files made above, the three old leftovers of this lock are gone and four stay;
    // suite.json is new. The lock file itself must be gone as well once the write is over, or it
    // would be listed here.
    EXPECT_EQ(left, QStringList({"other.json.lock.rmlock", "suite.json", "suite.json.lock.rmlock.bak",
                                 "suite.json.lock.rmlock.rmlock.rmlock.rmlock", "suite.json.lock.rmlockx"}));
}

TEST(FileUserDefaultsTest, RefusesNumbersJsonCannotHold)
{
    QTemporaryDir dir;
    FileUserDefaults defaults(dir.filePath("suite.json"));
    defaults.setDouble("n", 1);
    // JSON has no form for NaN or infinity. Refusing them keeps the earlier 1 both in memory and
    // in the file, which the fresh instance below confirms.
    defaults.setDouble("n", std::nan(""));
    defaults.setDouble("n", INFINITY);
    EXPECT_EQ(defaults.number("n"), 1.0);
    EXPECT_EQ(FileUserDefaults(dir.filePath("suite.json")).number("n"), 1.0);
}

TEST(FileUserDefaultsTest, ReadsLaunchArgumentsAsStrings)
{
    // Each case pairs a whole command line with the keys it should yield. "-name value" and
    // "--name=value" count, and the last of two equal names wins. "-5" is taken as a value, while
    // "--add-selection" is not. "--add" without an equals sign, "--=x" without a name and a lone
    // "-" yield nothing.
    const struct {
        QStringList arguments;
        QHash<QString, QString> domain;
    } cases[] = {
        {{"quillet", "-open", "settings"}, {{"open", "settings"}}},
        {{"quillet", "--profile=test", "-demo", ""}, {{"profile", "test"}, {"demo", ""}}},
        {{"quillet", "--profile="}, {{"profile", ""}}},
        {{"quillet", "-open", "today", "-open", "add"}, {{"open", "add"}}},
        {{"quillet", "-offset", "-5"}, {{"offset", "-5"}}},
        // No value follows, or the next argument is an option of its own.
        {{"quillet", "-snapshot"}, {}},
        {{"quillet", "-demo", "--add-selection"}, {}},
        {{"quillet", "--add", "some text", "--=x", "-"}, {}},
        {{"-open", "settings"}, {}}, // the first argument is the program
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(FileUserDefaults::argumentDomain(c.arguments), c.domain);
    }
}

TEST(FileUserDefaultsTest, TheStandardSuiteSeesLaunchArgumentsFirst)
{
    const ConfigHome home;
    std::unique_ptr<FileUserDefaults> standard =
        FileUserDefaults::standard({"quillet", "-open", "about", "--appearance=dark"});
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->filePath(), home.path() + "/quillet/studio.velmora.quillet.json");

    QStringList signalled;
    QObject::connect(standard.get(), &UserDefaults::changed, [&](const QString& key) { signalled.append(key); });
    standard->setString("open", "library");
    standard->setString("windowSection", "collections");

    // The stored value is kept for later launches, but this launch's argument is what is read.
    EXPECT_EQ(standard->string("open"), "about");
    EXPECT_EQ(standard->string("appearance"), "dark");
    // Setting "open" gives no signal because what a reader gets for it is still "about"; only
    // "windowSection" changed as seen from outside.
    EXPECT_EQ(signalled, QStringList{"windowSection"});
    EXPECT_EQ(fileObject(standard->filePath()).value("open"), entry("string", "library"));
    EXPECT_FALSE(fileObject(standard->filePath()).contains("appearance"));

    std::unique_ptr<FileUserDefaults> profile = FileUserDefaults::suite("studio.velmora.quillet.test");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->filePath(), home.path() + "/quillet/studio.velmora.quillet.test.json");
    // The named suite has a file of its own and was given no arguments, so it sees neither the
    // launch argument nor the key stored in the standard suite.
    EXPECT_FALSE(profile->contains("appearance"));
    EXPECT_FALSE(profile->contains("windowSection"));
}

TEST(FileUserDefaultsTest, OnlyAPlainNameOtherThanTheStandardOneOpensASuite)
{
    const ConfigHome home;
    // A name becomes part of a file path, so separators, a leading dot, spaces, an empty name and
    // one of 201 characters are refused. The standard suite's own name is refused too.
    for (const QString& name : {QString(), QString("studio.velmora.quillet"), QString("../escape"), QString("a/b"),
                                QString(".hidden"), QString("with space"), QString(201, 'x')}) {
        EXPECT_EQ(FileUserDefaults::suite(name), nullptr) << name.toStdString();
    }
    EXPECT_NE(FileUserDefaults::suite("studio.velmora.quillet.a_b-9"), nullptr);
}
