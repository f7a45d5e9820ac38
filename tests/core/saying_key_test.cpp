#include "core/saying_import.h"

#include "support/printers.h"

#include <gtest/gtest.h>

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
