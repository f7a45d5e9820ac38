// Renders the today page in the popover's frame for people to look at (today-*.png in the build
// folder): a short quote, a long verse, a collection saying with chips and a note (also in the
// dark appearance), the empty state and the sayings file's problem.

#include "today_fixture.h"

#include "app/saying_card.h"
#include "ui/styles.h"

#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

SayingDraft draft(const QString& text, const QString& credit, Saying::Kind kind, int rating = 0)
{
    SayingDraft d;
    d.text = text;
    d.credit = credit;
    d.kind = kind;
    d.rating = rating;
    return d;
}

class TodayPictureTest : public TodayFixture {
protected:
    void SetUp() override
    {
        TodayFixture::SetUp();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    void TearDown() override { QApplication::setPalette(QApplication::style()->standardPalette()); }

    // Saves the page and checks it stays within the popover's width.
    void keep(const char* name)
    {
        page();
        settle();
        EXPECT_EQ(frame->width(), 384);
        EXPECT_EQ(view->width(), 348);
        EXPECT_GT(frame->height(), 120);
        ASSERT_TRUE(
            frame->grab().save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/today-%1.png").arg(QLatin1String(name))));
    }
};

} // namespace

TEST_F(TodayPictureTest, ShortQuote)
{
    build({});
    model->add(draft(QStringLiteral("Well begun is half done."), QStringLiteral("Aristotle"), Saying::Kind::quote, 4),
               now);
    keep("short-quote");
}

TEST_F(TodayPictureTest, LongVerse)
{
    build({});
    SayingDraft verse = draft(QStringLiteral("Because I could not stop for Death –\nHe kindly stopped for me –\n"
                                             "The Carriage held but just Ourselves –\nAnd Immortality.\n\n"
                                             "We slowly drove – He knew no haste\nAnd I had put away\n"
                                             "My labor and my leisure too,\nFor His Civility –"),
                              QStringLiteral("Emily Dickinson"), Saying::Kind::verse);
    verse.work = QStringLiteral("Poems, Series 1");
    verse.link = QStringLiteral("https://www.poetryfoundation.org/poems/47652/because-i-could-not-stop-for-death-479");
    model->add(verse, now);
    keep("long-verse");
    ASSERT_NE(view->card(), nullptr);
    EXPECT_LT(SayingCard::textSize(view->card()->saying()), 21);
}

TEST_F(TodayPictureTest, CollectionSayingWithChipsAndNote)
{
    build();
    model->setCollection(QStringLiteral("poetry"), true, now);
    keep("collection-note");
    QApplication::setPalette(Styles::darkPalette());
    settle();
    keep("collection-note-dark");
}

TEST_F(TodayPictureTest, EmptyState)
{
    build({});
    keep("empty");
}

TEST_F(TodayPictureTest, ProblemLine)
{
    QFile damaged(sayingsPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not a list of sayings");
    damaged.close();
    build({});
    ASSERT_TRUE(model->store().problem().has_value());
    keep("problem");
}
