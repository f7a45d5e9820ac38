#include "core/saying_import.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace quillet;

TEST(SayingKeyTest, Table)
{
    struct Case {
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"Hello,   world!", "hello, world"},
        {"...?!", ""},
        {"Carpe diem.", "carpe diem"},
        {"carpe  DIEM", "carpe diem"},
        {"“Carpe diem”", "carpe diem"},
        {"  “The Road, Not Taken…”  ", "the road, not taken"},
        {"wait ~", "wait ~"},
        {"price $", "price $"},
        {"Two\nlines", "two lines"},
        {"Two\r\n  lines", "two lines"},
        {"tab\tfolds", "tab folds"},
        {"«Bonjour»", "bonjour"},
        {"「静かに」", "静かに"},
        {"  ÉTÉ   À Paris!", "été à paris"},
        {"“LINE\u2028Break”", "line break"},
        {"'single'", "single"},
        {" \t \n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SayingImport::key(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
}

// The key of ASCII text is read eight units at a time where no white space follows white
// space: compared here with the key made by its rules, on texts where runs of white space
// start and end anywhere in such a block.
TEST(SayingKeyTest, AsciiTextAgreesWithTheRules)
{
    const QString alphabet = QStringLiteral("aB Z.!\"'\t\n\r\v\fqx");
    const QString trimmedFromEnds = QStringLiteral(".!\"'");
    quint32 state = 7;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        state = state * 1664525u + 1013904223u;
        const int length = int(state >> 24) % 41;
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            text.append(alphabet.at(int(state >> 16) % alphabet.size()));
        }
        QString expected = text.toLower().split(QRegularExpression(QStringLiteral("[ \\t\\n\\r\\v\\f]+")),
                                                Qt::SkipEmptyParts)
                               .join(u' ');
        while (!expected.isEmpty() && trimmedFromEnds.contains(expected.front()))
            expected.remove(0, 1);
        while (!expected.isEmpty() && trimmedFromEnds.contains(expected.back()))
            expected.chop(1);
        ASSERT_EQ(SayingImport::key(text), expected) << text.toStdString();
    }
}
