/*
 * Checks how a command line is divided between files to open, a text to add, options and launch
 * keys. Most tests are tables: each row is parsed with "/w" as the directory for relative names,
 * and the fields that matter are compared. The last test also gives its rows to
 * FileUserDefaults::argumentDomain, because both readers must take each word the same way.
 */
#include "app/launch_request.h"

#include "platform/file_user_defaults.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(LaunchRequestTest, SeparatesFilesAddAndLaunchKeys)
{
    // "-open" takes the next word as its value and "--profile=test" carries its own, so neither
    // "today" nor "test" may turn up among the files. "a.quillet" is completed with the directory
    // in the second argument, and the absolute path stays as it is.
    const auto request = LaunchRequest::parse(
        {"quillet", "-open", "today", "a.quillet", "--profile=test", "/abs/b.quillet", "--add", "Carpe diem"},
        "/home/u");
    EXPECT_EQ(request.files, QStringList({"/home/u/a.quillet", "/abs/b.quillet"}));
    EXPECT_EQ(request.add, QString("Carpe diem"));
    EXPECT_FALSE(request.addSelection);
    EXPECT_TRUE(request.error.isEmpty());
}

TEST(LaunchRequestTest, Table)
{
    struct Case {
        QStringList arguments;
        QStringList files;
        std::optional<QString> add;
        bool selection;
        bool error;
    };
    // An empty add means no value at all, which differs from a present text. "--add" as the last
    // word has no text, so it is an error and add stays unset. "../x.quillet" seen from "/w" must
    // give "/x.quillet": the path is cleaned, not only joined.
    const Case cases[] = {
        {{"quillet"}, {}, {}, false, false},
        {{"quillet", "--add-selection"}, {}, {}, true, false},
        {{"quillet", "--add=x y"}, {}, QString("x y"), false, false},
        {{"quillet", "--add"}, {}, {}, false, true},
        {{"quillet", "--frobnicate"}, {}, {}, false, true},
        {{"quillet", "--", "-odd.quillet"}, {"/w/-odd.quillet"}, {}, false, false},
        {{"quillet", "-demo", "1", "../x.quillet"}, {"/x.quillet"}, {}, false, false},
        // A key without its value: the option after it is an option, as the defaults read it.
        {{"quillet", "-demo", "--add", "x"}, {}, QString("x"), false, false},
        {{"quillet", "-snapshot", "--add-selection"}, {}, {}, true, false},
        // The text of --add is text, even when it looks like a key; after "--" only files.
        {{"quillet", "--add", "-profile", "x"}, {"/w/x"}, QString("-profile"), false, false},
        {{"quillet", "--", "-profile", "x"}, {"/w/-profile", "/w/x"}, {}, false, false},
    };
    for (const Case& c : cases) {
        const auto request = LaunchRequest::parse(c.arguments, "/w");
        EXPECT_EQ(request.files, c.files) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.add, c.add) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.addSelection, c.selection) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(!request.error.isEmpty(), c.error) << c.arguments.join(' ').toStdString();
    }
}

TEST(LaunchRequestTest, HelpAndVersionAreOptionsNotLaunchKeys)
{
    struct Case {
        QStringList arguments;
        bool help;
        bool version;
    };
    // "-h" has one dash like a launch key, yet it must count as an option, also right after a key
    // and its value. Only as the word after "--add" does it lose that meaning.
    const Case cases[] = {
        {{"quillet", "--help"}, true, false},
        {{"quillet", "-h"}, true, false},
        {{"quillet", "--version"}, false, true},
        {{"quillet", "-profile", "work", "-h"}, true, false},
        {{"quillet", "--add", "-h"}, false, false}, // the text to add
        {{"quillet"}, false, false},
    };
    for (const Case& c : cases) {
        const auto request = LaunchRequest::parse(c.arguments, "/w");
        EXPECT_EQ(request.help, c.help) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.version, c.version) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(request.error.isEmpty()) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(request.files.isEmpty()) << c.arguments.join(' ').toStdString();
    }
}

// The program's requests and the defaults' launch keys come from one reading of the command line:
// no word is both a request and a key.
TEST(LaunchRequestTest, AgreesWithTheLaunchKeysOfTheDefaults)
{
    struct Case {
        QStringList arguments;
        QHash<QString, QString> keys;
    };
    // In the fourth row "-open" takes "add" as its value and "--add" takes "--profile=y" as its
    // text, so open is the only key and no profile is set.
    const Case cases[] = {
        {{"quillet", "--add", "-profile", "x"}, {}},
        {{"quillet", "--", "-profile", "x"}, {}},
        {{"quillet", "--add=-profile", "x"}, {}},
        {{"quillet", "-open", "add", "--add", "--profile=y", "a.quillet"}, {{"open", "add"}}},
        {{"quillet", "a.quillet", "-profile", "x", "--appearance=dark"}, {{"profile", "x"}, {"appearance", "dark"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QHash<QString, QString> keys = FileUserDefaults::argumentDomain(c.arguments);
        EXPECT_EQ(keys, c.keys);
        const LaunchRequest request = LaunchRequest::parse(c.arguments, "/w");
        // A word read twice would show up here: "x" as the value of a key and also as the file
        // "/w/x", or "-profile" as a key and also as "/w/-profile".
        for (const QString& file : request.files) {
            for (auto key = keys.begin(); key != keys.end(); ++key) {
                EXPECT_NE(file, "/w/" + key.value());
                EXPECT_NE(file, "/w/-" + key.key());
            }
        }
        if (request.add) {
            // mid(1) drops the leading dash, so the text "-profile" is looked up as the key
            // "profile".
            EXPECT_FALSE(keys.contains(request.add->mid(1)));
            EXPECT_FALSE(keys.values().contains(*request.add));
        }
    }
}
