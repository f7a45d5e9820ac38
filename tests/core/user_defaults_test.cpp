/*
 * Checks that a typed read from the in-memory settings gives nothing for a value of another type,
 * and that a change is signalled only when a write alters what is stored.
 */
#include "core/user_defaults.h"

#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(UserDefaultsTest, TypedReadsSeeOnlyTheirOwnType)
{
    MemoryUserDefaults defaults;
    defaults.setBool("flag", true);
    defaults.setDouble("when", 1700000000.5);
    // A whole number is stored as a type of its own, yet number() reads it too, as 3.0.
    defaults.setValue("count", UserDefaults::Value(qint64(3)));
    defaults.setString("name", "1");
    // The length is given because the first byte is zero: measured as a C string, the array would
    // be empty.
    defaults.setData("blob", QByteArray("\x00\xff", 2));

    EXPECT_EQ(defaults.boolean("flag"), true);
    EXPECT_EQ(defaults.number("when"), 1700000000.5);
    EXPECT_EQ(defaults.number("count"), 3.0);
    EXPECT_EQ(defaults.string("name"), "1");
    EXPECT_EQ(defaults.data("blob"), QByteArray("\x00\xff", 2));

    // Another type reads as absent where a Boolean, a number, a text or data is asked for.
    EXPECT_EQ(defaults.boolean("count"), std::nullopt);
    EXPECT_EQ(defaults.number("flag"), std::nullopt);
    EXPECT_EQ(defaults.number("name"), std::nullopt);
    EXPECT_EQ(defaults.data("name"), std::nullopt);
    EXPECT_EQ(defaults.string("blob"), std::nullopt);
    EXPECT_TRUE(defaults.contains("name"));
    EXPECT_FALSE(defaults.contains("missing"));
}

TEST(UserDefaultsTest, SignalsAChangeOnlyWhenTheValueChanges)
{
    MemoryUserDefaults defaults;
    QStringList signalled;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString& key) { signalled.append(key); });

    defaults.setString("a", "x");
    defaults.setString("a", "x");
    defaults.setString("a", "y");
    defaults.setDouble("b", 1);
    defaults.setValue("b", UserDefaults::Value(qint64(1))); // another type is another value
    defaults.remove("a");
    defaults.remove("a");

    EXPECT_EQ(signalled, (QStringList{"a", "a", "b", "b", "a"}));
    // Calls that change nothing are listed here too: the second "x" and the second remove make
    // seven entries against five signals.
    EXPECT_EQ(defaults.writes(), (QStringList{"a", "a", "a", "b", "b", "a", "a"}));
    EXPECT_FALSE(defaults.contains("a"));
}
