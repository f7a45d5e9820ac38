#include "app/launch_request.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(LaunchRequestTest, SeparatesFilesAddAndLaunchKeys)
{
    const auto request = LaunchRequest::parse(
        {"quillet", "-open", "today", "a.quillet", "--profile=test", "/abs/b.quillet", "--add", "Carpe diem"}, "/home/u");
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
    const Case cases[] = {
        {{"quillet", "--help"}, true, false},
        {{"quillet", "-h"}, true, false},
        {{"quillet", "--version"}, false, true},
        {{"quillet", "-profile", "work", "-h"}, true, false},
        {{"quillet", "--add", "-h"}, false, false},  // the text to add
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
