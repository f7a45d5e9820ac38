/*
 * Checks how a saying is laid out on its card: text size, credit, chips, note, link and stars,
 * along with the helpers that measure and wrap text. Fixture tests call build() first to make the
 * model, then use show(), which puts one card alone in a popover frame, or rateInPlace(), which
 * goes through the whole page. They read back from the widget tree what a user would see. The
 * choices of kind and themes are tested by calling static functions on sayings made by own(). The
 * Qt object declared here is why the moc file is included at the end.
 */
#include "today_fixture.h"

#include "ui/chip.h"
#include "ui/credit_line.h"
#include "app/saying_card.h"
#include "ui/selectable_text.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "app/verse_size.h"
#include "ui/wrapping_text.h"

#include "support/printers.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

// Receives the addresses the program asks the desktop to open.
class OpenedLinks : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // setUrlHandler() is given this slot's name as the string "open", so a rename here still
    // compiles but must be repeated there. It has to stay a slot that takes one QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// Each call draws a fresh random id, so two sayings with the same text still count as different
// ones. Work, link and themes stay at their defaults; tests that need them set them on the result.
Saying own(const QString& text, const QString& credit = {}, std::optional<Saying::Kind> kind = std::nullopt)
{
    Saying saying;
    saying.id = QUuid::createUuid();
    saying.text = text;
    saying.credit = credit;
    saying.kind = kind;
    return saying;
}

// Finds chips at any depth below the widget. isVisible() holds only when a chip and its parents
// are shown, so call this after show(); before that the list is empty.
QStringList chipTexts(const QWidget* widget)
{
    QStringList texts;
    for (const Chip* chip : widget->findChildren<const Chip*>()) {
        if (chip->isVisible())
            texts.append(chip->text());
    }
    return texts;
}

// A card shown alone in the popover's frame.
class SayingCardTest : public TodayFixture {
protected:
    // Needs build() first, because it dereferences the model. A second call builds the new card
    // and frame, then destroys the old frame, so keep no pointers into an earlier card; the card
    // member follows the newest one.
    SayingCard& show(const Saying& saying)
    {
        card = new SayingCard(saying, *model);
        frame = std::make_unique<PopoverFrame>(card);
        frame->show();
        settle();
        return *card;
    }

    // The credit area: everything shown between the saying's text and the stars.
    QStringList credits() const
    {
        // Relies on the rating hint being the last text shown. With "Seneca,", "Letters" and the
        // hint, dropping the last leaves the two credit texts. The list must not be empty, since
        // removeLast() requires an element.
        QStringList texts = shownTexts(card);
        texts.removeLast(); // the rating hint
        return texts;
    }

    // Clicks the fourth star of the current saying's card on the page: the rating is stored,
    // and the same card shows it, without a new current saying or a change to the unread flag.
    void rateInPlace()
    {
        // The id and the flag are copied before the click so that they can be compared afterwards.
        // The id is read from an optional, so a test must have made some saying current before
        // calling this.
        const QUuid id = *model->currentID();
        const bool unread = model->hasUnread();
        page();
        // These addresses are kept to prove that nothing was rebuilt. A new card could show the
        // same four stars, but it would be another object, and a text selection in the old view
        // would be gone.
        SayingCard* shown = view->card();
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void. They end the helper, not the test that called it.
        ASSERT_NE(shown, nullptr);
        const SelectableText* text = shown->textView();
        EXPECT_EQ(shown->ratingHint()->text(), QStringLiteral("Rate it to see it more or less often"));

        // The list counts from 0, so at(3) is the fourth star and the rating expected below is 4.
        QTest::mouseClick(shown->stars()->stars().at(3), Qt::LeftButton);
        settle();
        ASSERT_TRUE(model->saying(id).has_value());
        EXPECT_EQ(model->saying(id)->rating, 4);
        EXPECT_EQ(model->currentID(), id);
        EXPECT_EQ(model->hasUnread(), unread);
        EXPECT_EQ(view->card(), shown);
        EXPECT_EQ(shown->textView(), text);
        EXPECT_EQ(shown->stars()->rating(), 4);
        EXPECT_EQ(shown->ratingHint()->text(), QStringLiteral("You'll see this one often"));
    }

    SayingCard* card = nullptr;
};

} // namespace

// The stub makes widths exact whatever fonts are installed: "abcd" at size 21 is 4 * 21 / 2 = 42
// wide. That fits a width of 42, while a width of 41 needs size 20, which gives 40. Recording the
// sizes asked for also pins down how much measuring is done, not just the answer.
TEST(VerseSizeTest, CountsDownToTheLargestSizeAtWhichTheWidestLineFits)
{
    // A stub measure: every character is half the font size wide.
    QList<double> sizes;
    QStringList measured;
    const VerseSize::Measure measure = [&](const QString& line, double size) {
        sizes.append(size);
        measured.append(line);
        return line.size() * size / 2;
    };
    // In the row with width 36, all three lines are measured at each size, even after one proved
    // too wide: four sizes from 21 to 18 make twelve measurements, and 4 * 18 / 2 = 36 fits. The
    // smallest size is a fallback that is not measured: ten characters need 75 at size 15, far
    // over 10, so 14 is returned as it is.
    struct Case {
        const char* what;
        QString text;
        double width, largest, smallest;
        double size;
        QList<double> sizesMeasured;
    } cases[] = {
        {"fits at once (an equal width fits)", "abcd", 42, 21, 14, 21, {21}},
        {"one step down", "abcd", 41, 21, 14, 20, {21, 20}},
        {"the widest line decides", "ab\nabcd\nabc", 36, 21, 14, 18, {21, 21, 21, 20, 20, 20, 19, 19, 19, 18, 18, 18}},
        {"never fits: the smallest, unmeasured", "abcdefghij", 10, 21, 14, 14, {21, 20, 19, 18, 17, 16, 15}},
        {"largest equal to smallest: unmeasured", "abcdefghij", 10, 14, 14, 14, {}},
        {"largest below smallest: unmeasured", "abcdefghij", 10, 12, 14, 12, {}},
        {"empty text keeps the largest", "", 10, 21, 14, 21, {}},
    };
    for (const Case& c : cases) {
        // The measure appends to lists shared by all rows, so they are emptied before each one.
        sizes.clear();
        EXPECT_EQ(VerseSize::fitting(c.text, c.width, c.largest, c.smallest, measure), c.size) << c.what;
        // Element by element: Qt 6.4's == on lists of numbers hands memcmp a null pointer when one
        // list is empty (undefined behaviour that the sanitizer build stops on).
        EXPECT_THAT(sizes, ::testing::ElementsAreArray(c.sizesMeasured)) << c.what;
    }

    // Empty lines are not measured.
    measured.clear();
    // Breaks at the start, in a row and at the end all produce empty lines. The width of 1000 fits
    // at the first size, so each remaining line is measured once and the list has exactly two
    // entries.
    VerseSize::fitting(QStringLiteral("\nfirst\n\n\nsecond\n"), 1000, 21, 14, measure);
    EXPECT_EQ(measured, (QStringList{"first", "second"}));
}

TEST_F(SayingCardTest, VerseIsSizedSoThatItsLinesAreNotBroken)
{
    build({});
    // A long line that fits somewhere between the largest and the smallest size.
    const QString widest = QStringLiteral("The Carriage held but just Ourselves \u2013");
    // These two conditions depend on the font in use. If the line fitted at 21 or was still too
    // wide at 15, the strict bounds below could not hold. The lower check uses 15 because 14 is
    // also what comes back when nothing fits.
    ASSERT_GT(VerseSize::lineWidth(widest, 21), SayingCard::textWidth);
    ASSERT_LE(VerseSize::lineWidth(widest, 15), SayingCard::textWidth);
    const Saying verse =
        own(QStringLiteral("Because I could not stop\n") + widest + QStringLiteral("\n\nAnd Immortality."), QString(),
            Saying::Kind::verse);
    const double size = SayingCard::textSize(verse);
    EXPECT_LT(size, 21);
    EXPECT_GT(size, 14);
    // Tested from both sides: the line fits at the chosen size and no longer fits one step larger,
    // so this is the largest whole size that works.
    EXPECT_LE(VerseSize::lineWidth(widest, size), SayingCard::textWidth);
    EXPECT_GT(VerseSize::lineWidth(widest, size + 1), SayingCard::textWidth);

    // Shown at that size, every line of the verse stays one line.
    show(verse);
    const QTextDocument* document = card->textView()->document();
    EXPECT_EQ(card->textView()->font().pixelSize(), int(size));
    EXPECT_EQ(card->textView()->width(), 348);
    // A block is one line of the source text, blank lines included. More than one layout line in a
    // block would mean that the verse had been wrapped.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.layout()->lineCount(), 1) << block.text().toStdString();

    // Only verses are sized by width. The same 120 letters give 14 as a verse, where even 15 is
    // too wide, but stay at 26 as a quote, as does a saying without a kind.
    struct Case {
        const char* what;
        Saying saying;
        double size;
    } cases[] = {
        {"short verse", own("Hope is the thing with feathers", {}, Saying::Kind::verse), 21},
        {"verse too wide even at 15", own(QString(120, QLatin1Char('m')), {}, Saying::Kind::verse), 14},
        {"a quote", own(QString(120, QLatin1Char('m')), {}, Saying::Kind::quote), 26},
        {"no kind", own("Short", {}), 26},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SayingCard::textSize(c.saying), c.size) << c.what;
}

TEST(SayingCardChoicesTest, KindChipAndThemes)
{
    // The kind is left out when it is a proverb and the credit already says so, in upper or lower
    // case. Both conditions are needed: "Confucius" does not name the kind, and a verse credited
    // to "Proverbs of Hell" is still a verse.
    struct KindCase {
        const char* what;
        std::optional<Saying::Kind> kind;
        QString credit;
        std::optional<Saying::Kind> shown;
    } kinds[] = {
        {"a proverb credited as one", Saying::Kind::proverb, "Chinese proverb", std::nullopt},
        {"in any case", Saying::Kind::proverb, "An old PROVERB", std::nullopt},
        {"a proverb credited to a person", Saying::Kind::proverb, "Confucius", Saying::Kind::proverb},
        {"a verse that mentions proverbs", Saying::Kind::verse, "Proverbs of Hell", Saying::Kind::verse},
        {"no kind", std::nullopt, "", std::nullopt},
    };
    for (const KindCase& c : kinds)
        EXPECT_EQ(SayingCard::kindToShow(own(QStringLiteral("x"), c.credit, c.kind)), c.shown) << c.what;

    Saying saying = own(QStringLiteral("x"));
    // With the collection "Poetry", the theme "poetry" goes because case is ignored, but "POETRY "
    // stays because its trailing space is not trimmed. The empty theme stays there too, and is
    // dropped only when there is no collection name.
    saying.themes = {QStringLiteral("poetry"), QStringLiteral("Hope"), QString(), QStringLiteral("POETRY ")};
    EXPECT_EQ(SayingCard::themesToShow(saying, QStringLiteral("Poetry")), (QStringList{"Hope", QString(), "POETRY "}));
    // Without a collection name only an empty theme goes.
    EXPECT_EQ(SayingCard::themesToShow(saying, std::nullopt), (QStringList{"poetry", "Hope", "POETRY "}));
}

TEST_F(SayingCardTest, ACollectionSayingShowsItsCollectionChipsAndNote)
{
    build();
    model->setCollection(QStringLiteral("poetry"), true, now);
    const std::optional<Saying> poem = model->collections().saying(poemID(1));
    ASSERT_TRUE(poem.has_value());
    show(*poem);
    EXPECT_EQ(shownTexts(frame->findChild<QWidget*>(QStringLiteral("creditArea"))),
              (QStringList{"Emily Dickinson", "\u00B7", "Poetry collection"}));
    // The kind first, then the themes without the collection's own name.
    EXPECT_EQ(chipTexts(card), (QStringList{"Verse", "Hope", "Evening"}));
    // The tests reach the parts of a card by object name. Renaming "noteText", "note" or
    // "creditArea" in the card makes findChild() return null here.
    const auto* note = frame->findChild<SelectableText*>(QStringLiteral("noteText"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Read it aloud on Sunday mornings."));
    EXPECT_EQ(shownTexts(frame->findChild<QWidget*>(QStringLiteral("note"))).first(), QStringLiteral("YOUR NOTE"));
}

TEST_F(SayingCardTest, CreditAreas)
{
    build({SayingCollection("poetry", "Poetry", "", {poem(1, "Unsigned", "", {})})});
    model->setCollection(QStringLiteral("poetry"), true, now);

    // The first row looks up its saying while the array is being filled, so the collection above
    // must be built and switched on before this point.
    struct Case {
        const char* what;
        Saying saying;
        QStringList shown;
    } cases[] = {
        {"a collection saying without credit shows only its collection",
         *model->collections().saying(poemID(1)),
         {"Poetry collection"}},
        {"an own saying without credit shows nothing", own("Unsigned"), {}},
        {"credit and work on one line",
         [] {
             // The comma belongs to the credit's own text and appears only when the work follows
             // on the same line, hence "Seneca," and then "Letters".
             Saying s = own("x", "Seneca");
             s.work = QStringLiteral("Letters");
             return s;
         }(),
         {"Seneca,", "Letters"}},
        {"too long for one line: the credit without its comma above the work",
         [] {
             Saying s = own("x", "Lucius Annaeus Seneca the Younger");
             s.work = QStringLiteral("Moral Letters to Lucilius, Letter 1, On Saving Time");
             return s;
         }(),
         {"Lucius Annaeus Seneca the Younger", "Moral Letters to Lucilius, Letter 1, On Saving Time"}},
        {"a work without credit",
         [] {
             Saying s = own("x");
             s.work = QStringLiteral("Letters");
             return s;
         }(),
         {"Letters"}},
        {"a link that is no web address shows the work as text",
         [] {
             Saying s = own("x", "Anon");
             s.work = QStringLiteral("Notes");
             // The scheme decides: this address gives no link widget, and the work is still shown
             // as plain text.
             s.link = QStringLiteral("javascript:alert(1)");
             return s;
         }(),
         {"Anon,", "Notes"}},
        {"text that looks like markup is shown as it stands",
         [] {
             Saying s = own("x", "<b>Anon</b> &amp;");
             return s;
         }(),
         {"<b>Anon</b> &amp;"}},
    };
    for (const Case& c : cases) {
        show(c.saying);
        EXPECT_EQ(credits(), c.shown) << c.what;
        EXPECT_EQ(frame->findChild<SayingLink*>(), nullptr) << c.what;
    }
}

TEST_F(SayingCardTest, AReadableLinkOpensInTheBrowser)
{
    build({});
    Saying saying = own(QStringLiteral("x"), QStringLiteral("Seneca"));
    saying.link = QStringLiteral("https://en.wikisource.org/wiki/Moral_letters_to_Lucilius");
    show(saying);

    auto* link = frame->findChild<SayingLink*>();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isVisible());
    EXPECT_EQ(link->label(), QStringLiteral("Where it's from"));
    EXPECT_EQ(link->toolTip(), QStringLiteral("en.wikisource.org"));
    EXPECT_EQ(credits(), (QStringList{"Seneca", "Where it's from"})); // no comma without a work

    OpenedLinks opened;
    // The handler applies to the whole process and points at a local object. It is removed
    // straight after the click, with no ASSERT in between that could return early and leave it
    // set.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, link->height() / 2));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(saying.link)});
}

TEST_F(SayingCardTest, NoKindAndNoThemesLeaveNoChipRowAndNoNoteLeavesNoBox)
{
    build({});
    Saying saying = own(QStringLiteral("Well begun is half done."), QStringLiteral("Aristotle"));
    show(saying);
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("chips")), nullptr);
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("note")), nullptr);
    // Saved as a number, because the next show() replaces the card it was read from.
    const int withoutChips = card->height();

    saying.themes = {QStringLiteral("Wit")};
    show(saying);
    EXPECT_EQ(chipTexts(card), QStringList{"Wit"});
    EXPECT_GT(card->height(), withoutChips);
}

TEST_F(SayingCardTest, TheSayingIsShownAsItStands)
{
    build({});
    const QString text = QStringLiteral("<b>Bold?</b> & <a href=\"https://example.com\">no link</a>\nline two");
    show(own(text));
    // If the text were taken as rich text, the tags would vanish from what text() returns. The
    // line break becomes a second block, which the count below checks.
    EXPECT_EQ(card->textView()->text(), text);
    EXPECT_EQ(card->textView()->document()->blockCount(), 2);
    EXPECT_TRUE(card->textView()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(card->textView()->isReadOnly());
}

TEST_F(SayingCardTest, AnOwnSayingIsRatedInPlace)
{
    build();
    model->add(SayingDraft(own(QStringLiteral("Mine"))), now);
    rateInPlace();
    EXPECT_EQ(model->store().saying(*model->currentID())->rating, 4);
}

TEST_F(SayingCardTest, ACollectionSayingIsRatedInPlace)
{
    build();
    model->setCollection(QStringLiteral("poetry"), true, now);
    rateInPlace();
    EXPECT_EQ(model->collections().saying(poemID(1))->rating, 4);
    // Rating a collection saying must not work by copying it into the user's own sayings, so the
    // store stays empty.
    EXPECT_EQ(model->store().sayings().size(), 0);
}

TEST(WrappingTextTest, ALineLimitEndsTheLastLineWithAnEllipsis)
{
    WrappingText text(QStringLiteral("one two three four five six seven eight nine ten"), QFont(), Styles::primary);
    const QFontMetricsF metrics(text.font());
    // The width is taken from the first three words in the font actually used, so the ten words
    // need at least three lines and a limit of two really cuts something off.
    const int width = int(metrics.horizontalAdvance(QStringLiteral("one two three ")));
    EXPECT_GE(text.shownLines(width).size(), 3);
    text.setMaxLines(2);
    const QStringList lines = text.shownLines(width);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_EQ(text.heightForWidth(width), int(std::ceil(2 * metrics.lineSpacing())));
    // Line breaks start new lines; on one allowed line the rest follows after the ellipsis point.
    WrappingText broken(QStringLiteral("first\nsecond"), QFont(), Styles::primary);
    // At a width of 1000 nothing needs wrapping, so the second line comes from the line break
    // alone.
    EXPECT_EQ(broken.shownLines(1000), (QStringList{"first", "second"}));
    broken.setMaxLines(1);
    EXPECT_EQ(broken.shownLines(1000).size(), 1);
    EXPECT_TRUE(broken.shownLines(1000).first().endsWith(QChar(0x2026)));
}

#include "saying_card_test.moc"
