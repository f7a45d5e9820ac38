#include "core/text_classes.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillet;

TEST(TextClassesTest, Membership)
{
    struct Case {
        char32_t scalar;
        bool whiteSpace, whiteOrBreak, lineBreak, punctuation;
    };
    const Case cases[] = {
        {U' ', true, true, false, false},     {U'\t', true, true, false, false},
        {0x00A0, true, true, false, false}, // no-break space
        {0x3000, true, true, false, false}, // ideographic space
        {U'\n', false, true, true, false},    {U'\r', false, true, true, false},
        {0x000B, false, true, true, false}, // line tabulation
        {0x000C, false, true, true, false}, // form feed
        {0x001F, false, false, false, false}, {0x0008, false, false, false, false},
        {0x0085, false, true, true, false},   {0x2028, false, true, true, false},
        {U'a', false, false, false, false},   {U'.', false, false, false, true},
        {0x2026, false, false, false, true}, // ellipsis
        {U'~', false, false, false, false},  // a symbol, not punctuation
        {U'$', false, false, false, false},   {0x201C, false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::isWhiteSpace(c.scalar), c.whiteSpace) << unsigned(c.scalar);
        EXPECT_EQ(text::isWhiteSpaceOrLineBreak(c.scalar), c.whiteOrBreak) << unsigned(c.scalar);
        EXPECT_EQ(text::isLineBreak(c.scalar), c.lineBreak) << unsigned(c.scalar);
        EXPECT_EQ(text::isPunctuation(c.scalar), c.punctuation) << unsigned(c.scalar);
    }
}

TEST(TextClassesTest, TrimsOnlyTheEnds)
{
    EXPECT_EQ(text::trimmed(QString::fromUtf8("\t \n a  b \u2029")), "a  b");
    EXPECT_EQ(text::trimmed(QStringLiteral("\t\t")), "");
    EXPECT_EQ(text::trimmed(QString::fromUtf8("…¡hola!…"), text::isPunctuation), "hola");
    // A scalar outside the basic plane is tested whole, not by its surrogates.
    EXPECT_EQ(text::trimmed(QString::fromUtf8("𝄞 x 𝄞"), text::isWhiteSpaceOrLineBreak), QString::fromUtf8("𝄞 x 𝄞"));
}

TEST(TextClassesTest, LowercasesWithFullMapping)
{
    EXPECT_EQ(text::lowercased(QString::fromUtf8("ÉCOLE İ ΣΑΣ")), QString::fromUtf8("école i̇ σας"));
    // Plain ASCII, with the neighbours of A and Z left alone.
    EXPECT_EQ(text::lowercased(QStringLiteral("@AZ[ az`{ Carpe DIEM 42")), "@az[ az`{ carpe diem 42");
}

TEST(TextClassesTest, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(text::characterCount(QString::fromUtf8("e\u0301")), 1);
    EXPECT_EQ(text::characterCount(QString::fromUtf8("👩‍👩‍👧 ok")), 4);
    EXPECT_EQ(text::characters(QString::fromUtf8("ae\u0301")), QStringList({"a", QString::fromUtf8("e\u0301")}));
    EXPECT_EQ(text::characterCount(QString()), 0);
    // A character outside the Basic Multilingual Plane stays whole beside Indic and Thai script.
    for (const char* other : {"क", "नमस्ते", "สวัสดี", "မြန်မာ"}) {
        const QString tail = QString::fromUtf8(other);
        const QString text = QString::fromUtf8("😀😀 ") + tail;
        EXPECT_EQ(text::characterCount(text), 3 + text::characterCount(tail)) << other;
        EXPECT_EQ(text::characters(text).mid(0, 3), QStringList({"😀", "😀", " "})) << other;
    }
}

TEST(TextClassesTest, CutsToAByteBudgetBetweenCharacters)
{
    const QString family = QString::fromUtf8("👨‍👩‍👧"); // one character of 18 bytes
    const QString eAcute = QString::fromUtf8("e\u0301");            // one character of 3 bytes
    struct Case {
        QString text;
        qsizetype maxBytes;
        QString expected;
    };
    const Case cases[] = {
        {"", 10, ""},
        {"short", 5, "short"},
        {"short", 4, "shor"},
        {"short", 0, ""},
        {QString::fromUtf8("ééé"), 5, QString::fromUtf8("éé")}, // 2 bytes each, none halved
        {"ab" + eAcute + "c", 4, "ab"},                         // the accent stays with its e
        {"ab" + family, 19, "ab"},                              // no half family
        {"ab" + family, 20, "ab" + family},
        {family + "x", 17, QString::fromUtf8("👨\u200D👩\u200D")}, // first character too long: scalars
        {QString::fromUtf8("𝄞"), 3, ""},                         // nor a half scalar
        {QString::fromUtf8("😀😀 क"), 8, QString::fromUtf8("😀😀")}, // pairs stay whole beside Devanagari
        {QString::fromUtf8("😀😀 क"), 7, QString::fromUtf8("😀")},
        {QString::fromUtf8("😀😀 क"), 11, QString::fromUtf8("😀😀 ")},
        {QString(QChar(0xD83D)) + "abc", 3, QString(QChar(0xD83D))}, // a lone surrogate takes 3 bytes
    };
    for (const Case& c : cases) {
        const QString cut = text::cutToUtf8Bytes(c.text, c.maxBytes);
        EXPECT_EQ(cut, c.expected) << c.text.toStdString() << " / " << c.maxBytes;
        EXPECT_LE(cut.toUtf8().size(), std::max<qsizetype>(c.maxBytes, 0));
    }
}
