// Renders the today page in the popover's frame for people to look at (today-*.png in the build
// folder): a short quote, a long verse, a collection saying with chips and a note (also in the
// dark appearance), the empty state and the sayings file's problem.

#include "today_fixture.h"

#include "app/saying_card.h"
#include "ui/selectable_text.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/wrapping_text.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Adds a kind and a rating to the fixture's two-argument draft. The kind has no default, so a call
// with only a text and a credit still finds the fixture's version without ambiguity.
SayingDraft draft(const QString& text, const QString& credit, Saying::Kind kind, int rating = 0)
{
    SayingDraft d;
    d.text = text;
    d.credit = credit;
    d.kind = kind;
    d.rating = rating;
    return d;
}

// Style and palette belong to the whole application, not to a page, so they are set before each
// test and the palette is put back after it.
class TodayPictureTest : public TodayFixture {
protected:
    void SetUp() override
    {
        // The base stores the last delivery at 700000000, one hour before the fixture's now; an
        // override that left this call out would lose it.
        TodayFixture::SetUp();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Read from the style set just above, so the two lines keep this order.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    // A test may leave the dark palette on, which would otherwise stay for the tests that run
    // after it in this process.
    void TearDown() override { QApplication::setPalette(QApplication::style()->standardPalette()); }

    // Every text the page shows, in the order of the widget tree.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (QWidget* widget : frame->findChildren<QWidget*>()) {
            // A widget counts as visible only when its ancestors are too, so the frame must be
            // shown first; page() does that.
            if (!widget->isVisible())
                continue;
            // The first type that matches wins, so a widget gives at most one text.
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts << label->text();
            else if (auto* wrapping = dynamic_cast<WrappingText*>(widget))
                texts << wrapping->text();
            else if (auto* selectable = dynamic_cast<SelectableText*>(widget))
                texts << selectable->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty())
                texts << button->text();
        }
        texts.removeAll(QString());
        return texts;
    }

    // Saves the page, checks it stays within the popover's width and shows the texts, in order.
    void keep(const char* name, const QStringList& texts)
    {
        // Builds the page on the first call only; a second keep in the same test grabs the same
        // widgets.
        page();
        settle();
        EXPECT_EQ(frame->width(), 384);
        // The frame's 384 less its side margins of 18 each.
        EXPECT_EQ(view->width(), 348);
        const QStringList shown = shownTexts();
        // Each text is looked for after the one found before it, and others may lie between. With
        // a match at 3 the next search starts at 4; a missing text gives -1, and the maximum then
        // leaves the start where it was, so the rest are still checked.
        qsizetype from = 0;
        for (const QString& text : texts) {
            const qsizetype at = shown.indexOf(text, from);
            EXPECT_GE(at, 0) << name << ": " << text.toStdString() << " after " << from << " in\n"
                             << shown.join("\n").toStdString();
            from = std::max(from, at + 1);
        }
        ASSERT_TRUE(
            frame->grab().save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/today-%1.png").arg(QLatin1String(name))));
    }

    // The rating the page's stars show.
    int stars() const
    {
        const auto* row = frame->findChild<StarRating*>();
        // -1 means that no stars are shown, which keeps it apart from 0, a saying not yet rated.
        return row && row->isVisible() ? row->rating() : -1;
    }
};

} // namespace

TEST_F(TodayPictureTest, ShortQuote)
{
    build({});
    model->add(draft(QStringLiteral("Well begun is half done."), QStringLiteral("Aristotle"), Saying::Kind::quote, 4),
               now);
    keep("short-quote", {"TODAY'S SAYING", "Well begun is half done.", "Aristotle", "Quote", "You'll see this one often",
                        "Your next saying arrives the first time you open your computer tomorrow"});
    EXPECT_EQ(stars(), 4);
}

TEST_F(TodayPictureTest, LongVerse)
{
    build({});
    // The rating is left at 0, which the hint to rate it and the star count below rely on.
    SayingDraft verse = draft(QStringLiteral("Because I could not stop for Death –\nHe kindly stopped for me –\n"
                                             "The Carriage held but just Ourselves –\nAnd Immortality.\n\n"
                                             "We slowly drove – He knew no haste\nAnd I had put away\n"
                                             "My labor and my leisure too,\nFor His Civility –"),
                              QStringLiteral("Emily Dickinson"), Saying::Kind::verse);
    verse.work = QStringLiteral("Poems, Series 1");
    verse.link = QStringLiteral("https://www.poetryfoundation.org/poems/47652/because-i-could-not-stop-for-death-479");
    model->add(verse, now);
    // The credit ends in a comma here because the work follows it; in the short quote it stands
    // alone without one.
    keep("long-verse", {"TODAY'S SAYING", verse.text, "Emily Dickinson,",
                       "Poems, Series 1", "Verse", "Rate it to see it more or less often"});
    EXPECT_EQ(stars(), 0);
    // Ends the test on a null card, since the next line reads through it.
    ASSERT_NE(view->card(), nullptr);
    EXPECT_LT(SayingCard::textSize(view->card()->saying()), 21);
}

TEST_F(TodayPictureTest, CollectionSayingWithChipsAndNote)
{
    build();
    model->setCollection(QStringLiteral("poetry"), true, now);
    // The verse's themes also include "poetry", which is not listed here; keep would accept it as
    // a text in between.
    const QStringList shown{"Hope is the thing with feathers\nThat perches in the soul",
                            "Emily Dickinson",
                            "Poetry collection",
                            "Verse",
                            "Hope",
                            "Evening",
                            "YOUR NOTE",
                            "Read it aloud on Sunday mornings."};
    keep("collection-note", shown);
    // The page stays up while the palette changes, so the second picture shows the same widgets
    // recoloured, with the same texts expected.
    QApplication::setPalette(Styles::darkPalette());
    settle();
    keep("collection-note-dark", shown);
}

TEST_F(TodayPictureTest, EmptyState)
{
    build({});
    keep("empty", {"Your sayings will live here.", "Add a saying", "Choose some collections"});
    EXPECT_EQ(stars(), -1);
}

TEST_F(TodayPictureTest, ProblemLine)
{
    // Written before build, so that the damaged file is already there when the model is made.
    QFile damaged(sayingsPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not a list of sayings");
    damaged.close();
    build({});
    ASSERT_TRUE(model->store().problem().has_value());
    // The damaged file is set aside under the moment's Unix time: 700003600 + 978307200.
    keep("problem", {"Your sayings will live here.",
                     "Your list of sayings could not be read, so Quillet started a new one. The old file is safe, "
                     "next to the new one, as sayings.unreadable.1678310800.json."});
}
