#include "ui/saying_picture_card.h"

#include "support/printers.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

Saying saying(const QString& text, const QString& credit = {}, const QString& work = {})
{
    Saying s;
    s.text = text;
    s.credit = credit;
    s.work = work;
    return s;
}

// Whether two colours differ by at most `tolerance` in each channel.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of the rows [top, bottom) are (nearly) white: the saying's text.
int whitePixels(const QImage& image, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
                ++count;
        }
    }
    return count;
}

void keep(const QImage& image, const char* name)
{
    image.save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/%1.png").arg(QLatin1String(name)));
}

} // namespace

TEST(SayingPictureCardTest, TextSizeStepsDownWithTheNumberOfCharacters)
{
    struct Case {
        qsizetype characters;
        double size;
    } cases[] = {{0, 40}, {59, 40}, {60, 32}, {119, 32}, {120, 26}, {219, 26}, {220, 21}, {2000, 21}};
    for (const Case& c : cases) {
        const auto size = SayingPictureCard::textSize(QString(c.characters, QLatin1Char('a')));
        EXPECT_EQ(size.size, c.size) << c.characters;
        EXPECT_DOUBLE_EQ(size.lineSpacing, 0.18 * c.size) << c.characters;
    }
    // Characters are what a reader counts: an accented letter written with a combining mark is one.
    QString decomposed;
    for (int i = 0; i < 59; ++i)
        decomposed += QStringLiteral("e\u0301");
    EXPECT_EQ(SayingPictureCard::textSize(decomposed).size, 40);
}

TEST(SayingPictureCardTest, CreditLineNeedsACreditAndAddsTheWork)
{
    struct Case {
        QString credit, work, line;
    } cases[] = {
        {"Seneca", "Letters", "Seneca, Letters"},
        {"Seneca", "", "Seneca"},
        {"", "Letters", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SayingPictureCard(saying(QStringLiteral("x"), c.credit, c.work)).creditLine(), c.line);
}

TEST(SayingPictureCardTest, FileNameTakesTheFirstFiveWordsWithoutTroublesomeCharacters)
{
    struct Case {
        const char* what;
        QString text;
        QString name;
    } cases[] = {
        {"short", "Know thyself", "Know thyself.png"},
        {"only five words", "one two three four five six seven", "one two three four five.png"},
        {"white space and line breaks collapse", "  one\t two\n\nthree \u2028four  ", "one two three four.png"},
        {"removed characters go", "a/b:c\\d? 50% *x|y \"q\" <z>", "abcd 50 xy q z.png"},
        {"a word of removed characters leaves its spaces", "before ?? after", "before  after.png"},
        {"a leading one leaves a leading space", "// after", " after.png"},
        {"control characters go", "bell\u0007 and\u007F del\u0085ete", "bell and del ete.png"},
        {"empty text", "", "Quillet.png"},
        {"only white space", " \n\t ", "Quillet.png"},
        {"one word of removed characters", "???", "Quillet.png"},
        {"two such words leave only a space", "?? **", "Quillet.png"},
        {"trailing full stops and blanks go before the extension", "Amen. ...", "Amen.png"},
        {"a cut that ends in a space drops it", "one two three four five. six", "one two three four five.png"},
        {"dots inside stay", "Wait... what?", "Wait... what.png"},
        {"other scripts stay", "知之为知之 不知为不知", "知之为知之 不知为不知.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SayingPictureCard::fileName(saying(c.text)), c.name) << c.what;
}

TEST(SayingPictureCardTest, FileNameStaysWithin200BytesAndCutsBetweenCharacters)
{
    // A first word of 193 bytes, a space, then a letter with a combining accent: the letter alone
    // would still fit in the 196 bytes before ".png", the letter with its accent would not.
    const QString first = QString(64, QChar(0x20AC)) + QLatin1Char('a'); // 64 × € (3 bytes) and a
    QString accented;
    for (int i = 0; i < 20; ++i)
        accented += QStringLiteral("e\u0301");
    const QString text = first + QLatin1Char(' ') + accented + QStringLiteral(" more words");

    const QString name = SayingPictureCard::fileName(saying(text));
    const QByteArray bytes = name.toUtf8();
    EXPECT_LE(bytes.size(), 200);
    EXPECT_EQ(bytes.size(), 193 + 4); // the space the cut left at the end goes too
    EXPECT_TRUE(name.endsWith(QStringLiteral(".png")));
    const QString stem = name.chopped(4);
    // No character is split: no broken code unit, and the accent stays with its letter.
    EXPECT_EQ(QString::fromUtf8(bytes), name);
    EXPECT_EQ(stem, first); // not "e" with its accent cut off
    EXPECT_TRUE(text.startsWith(stem));
}

TEST(SayingPictureCardTest, RendersA1080PixelSquareOnTheDarkGround)
{
    const SayingPictureCard card(saying(QStringLiteral("The obstacle is the way."), QStringLiteral("Marcus Aurelius"),
                                        QStringLiteral("Meditations")));
    const QImage image = card.render();
    keep(image, "picture-card-short");
    ASSERT_EQ(image.size(), QSize(1080, 1080));

    // The corners are outside the glow: the ground's top and bottom colours.
    EXPECT_TRUE(near(image.pixelColor(0, 0), QColor::fromRgbF(0.145f, 0.208f, 0.282f)))
        << image.pixelColor(0, 0).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(0, 1079), QColor::fromRgbF(0.071f, 0.102f, 0.141f), 3))
        << image.pixelColor(0, 1079).name().toStdString();
    // The glow warms the top right.
    const QColor glow = image.pixelColor(int(0.8 * 1080), int(0.15 * 1080));
    EXPECT_GT(glow.red(), glow.blue());

    // White text in the room above the footer, none in the footer or the padding.
    const int footerTop = (540 - 48 - 26) * 2;
    EXPECT_GT(whitePixels(image, 96, footerTop), 1000);
    EXPECT_EQ(whitePixels(image, footerTop, 1080), 0);
    EXPECT_EQ(whitePixels(image, 0, 96), 0);
}

TEST(SayingPictureCardTest, ShortTextSitsCentredAboveTheFooter)
{
    const QImage image = SayingPictureCard(saying(QStringLiteral("Be here now."))).render();
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (whitePixels(image, y, y + 1) > 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    ASSERT_GE(first, 0);
    // The room above the footer runs from 96 to 932 pixels; its middle is 514.
    const int middle = (first + last) / 2;
    EXPECT_NEAR(middle, (96 + (540 - 48 - 26) * 2) / 2, 20);
}

TEST(SayingPictureCardTest, VeryLongTextShrinksAndIsCutAboveTheFooter)
{
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("Every word here is part of a saying far too long for any card. ");
    const QImage image = SayingPictureCard(saying(text, QStringLiteral("Someone patient"))).render();
    keep(image, "picture-card-overlong");
    const int footerTop = (540 - 48 - 26) * 2;
    EXPECT_GT(whitePixels(image, 96, footerTop), 1000);
    EXPECT_EQ(whitePixels(image, footerTop, 1080), 0);
}

TEST(SayingPictureCardTest, KeepsAPictureOfAVerseForPeopleToLookAt)
{
    const QString verse = QStringLiteral(
        "Because I could not stop for Death –\nHe kindly stopped for me –\nThe Carriage held but just "
        "Ourselves –\nAnd Immortality.\n\nWe slowly drove – He knew no haste\nAnd I had put away\nMy labor and "
        "my leisure too,\nFor His Civility –");
    const QImage image =
        SayingPictureCard(saying(verse, QStringLiteral("Emily Dickinson"), QStringLiteral("479"))).render();
    keep(image, "picture-card-verse");
    EXPECT_EQ(image.size(), QSize(1080, 1080));
    // Line breaks are kept: eight lines of verse do not fit in fewer than eight text rows.
    int bands = 0;
    bool inText = false;
    for (int y = 96; y < (540 - 48 - 26) * 2; ++y) {
        const bool text = whitePixels(image, y, y + 1) > 0;
        if (text && !inText)
            ++bands;
        inText = text;
    }
    EXPECT_GE(bands, 8);
}
