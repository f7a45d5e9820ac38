/*
 * Drives the sheet that offers a shared collection: a test places a collection in the one shared
 * CollectionOffer, lets the event loop settle, and reads or works the view the window then shows.
 * What a confirmation did is checked in the model, beyond the sheet itself. The offer outlives a
 * test, and a collection placed while a sheet is up changes that sheet in place, so the offer must
 * be emptied wherever a fresh sheet is wanted.
 */
#include "library/add_collection_view.h"
#include "library/collection_offer.h"
#include "library/offer_sheet.h"

#include "library_fixture.h"
#include "support/collection_fixture.h"
#include "support/printers.h"
#include "ui/styles.h"
#include "ui/wrapping_text.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

SharedCollection numbered(int count, const QString& from)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts.append(QStringLiteral("Line %1").arg(i));
    return sharedCollection(QStringLiteral("Numbers"), from, texts);
}

class AddCollectionViewTest : public LibraryFixture {
protected:
    void SetUp() override { build(shipped()); }
    void TearDown() override { CollectionOffer::shared().setWaiting(std::nullopt); }

    // Places the collection and gives the sheet that shows it.
    AddCollectionView* offer(const SharedCollection& collection)
    {
        // The window answers a change of the offer, so the sheet is looked up only after settling.
        // With no sheet up the result is null.
        CollectionOffer::shared().setWaiting(collection);
        settle();
        return window->offerSheet() ? window->offerSheet()->view() : nullptr;
    }
    static QString textOf(const QWidget* view, const char* name)
    {
        auto* text = view->findChild<WrappingText*>(QString::fromLatin1(name));
        return text ? text->text() : QStringLiteral("(none)");
    }
};

TEST_F(AddCollectionViewTest, TheSheetShowsTheNameTheSummaryTheAboutTextAndAtMostFortyLines)
{
    struct Case {
        const char* name;
        SharedCollection collection;
        QString summary;
        QString about;
        qsizetype shown;
        bool scrolls;
    };
    SharedCollection quiet = numbered(3, QString());
    quiet.about.clear();
    quiet.sayings[1].credit = QStringLiteral("Seneca");
    // 41 lines lie one past the limit of 40, and a single saying needs the singular. The sender
    // "%1 and %2" must come out as typed: were another value filled in after it, its markers would
    // be replaced as well.
    const Case cases[] = {
        {"a sender and 41 lines", numbered(41, "Ann"), "41 sayings, collected by Ann", "About Numbers", 40, true},
        {"no sender, no about text, 3 lines", quiet, "3 sayings", "(none)", 3, false},
        {"a sender with a placeholder in it", numbered(1, "%1 and %2"), "1 saying, collected by %1 and %2",
         "About Numbers", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddCollectionView* view = offer(c.collection);
        ASSERT_TRUE(view);
        EXPECT_EQ(textOf(view, "name"), "Numbers");
        EXPECT_EQ(textOf(view, "summary"), c.summary);
        EXPECT_EQ(textOf(view, "about"), c.about);
        const QList<QWidget*> lines = view->findChildren<QWidget*>("previewLine");
        ASSERT_EQ(lines.size(), c.shown);
        // Dividers stand between lines, so 40 lines have 39 and a single line has none.
        EXPECT_EQ(view->findChildren<QFrame*>("previewDivider").size(), c.shown - 1);
        EXPECT_EQ(lines.last()->findChild<WrappingText*>()->text(), QStringLiteral("Line %1").arg(c.shown));
        EXPECT_EQ(textOf(view, "explanation"),
                  "Add it and it sits with your collections, switched on, and mixes in with your own sayings.");
        EXPECT_EQ(view->confirmButton()->text(), "Add Collection");
        EXPECT_EQ(window->offerSheet()->size().width(), 460);
        // A scroll bar only where there is more to see.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->offerSheet()));
        // isVisible() is true only when the window around the bar is shown too, and the bar's
        // range follows from the layout, so both must be done before the bar is read.
        settle();
        auto* preview = view->findChild<QAbstractScrollArea*>("preview");
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->verticalScrollBar()->isVisible(), c.scrolls);
        // Starts the next case from an empty offer; with a sheet still up, the next collection
        // would be shown in that one.
        CollectionOffer::shared().setWaiting(std::nullopt);
        settle();
    }
    // Only a line with a credit shows one.
    AddCollectionView* view = offer(quiet);
    const QList<QWidget*> lines = view->findChildren<QWidget*>("previewLine");
    EXPECT_EQ(lines[0]->findChildren<WrappingText*>().size(), 1);
    ASSERT_EQ(lines[1]->findChildren<WrappingText*>().size(), 2);
    EXPECT_EQ(lines[1]->findChildren<WrappingText*>()[1]->text(), "Seneca");
}

TEST_F(AddCollectionViewTest, NotNowAddsNothingAndReturnAddsTheCollectionSwitchedOn)
{
    offer(stoics());
    QTest::mouseClick(window->offerSheet()->view()->notNowButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(window->offerSheet());
    // Declining takes the collection out of the offer too. That lets the same one be offered again
    // below, since an equal collection still waiting would be no change and would bring no signal.
    EXPECT_FALSE(CollectionOffer::shared().waiting());
    EXPECT_TRUE(model->collections().added().isEmpty());

    offer(stoics());
    QTest::keyClick(window->offerSheet(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(window->offerSheet());
    ASSERT_EQ(model->collections().added().size(), 1);
    EXPECT_TRUE(model->collections().enabled().contains(stoics().id()));
    // Added to a user with nothing current, it gives the first saying at once.
    ASSERT_TRUE(model->current());
    EXPECT_EQ(model->current()->text, "Be brave");
}

TEST_F(AddCollectionViewTest, AnEarlierCopyInAnyLetterCaseIsUpdatedAndItsStatesStay)
{
    model->addCollection(stoics(), now);
    const QUuid brave = *model->currentID();
    model->setRating(4, brave);

    SharedCollection again = stoics();
    // Name and sender differ from the first copy in letter case only, which must still count as
    // the same collection. The extra line is what the update has to bring in.
    again.name = "STOICS";
    again.from = "ann";
    again.sayings.append(SharedCollection::Line{"Breathe", QString(), QString(), QString(), std::nullopt});
    AddCollectionView* view = offer(again);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isHereAlready());
    EXPECT_EQ(view->confirmButton()->text(), "Update Collection");
    EXPECT_EQ(textOf(view, "explanation"),
              "You have this collection already. Adding it again brings in anything new and keeps your stars.");

    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(model->collections().added().size(), 1);
    // The newer spelling of the name replaces the old one, while the saying keeps its id and with
    // it the rating of 4.
    EXPECT_EQ(model->collections().added().first().name, "STOICS");
    EXPECT_EQ(model->saying(brave)->rating, 4);
    // A second copy beside the first would count the shared sayings twice; four means only
    // "Breathe" was added.
    EXPECT_EQ(model->collections().activeSayings().size(), 4);
}

TEST_F(AddCollectionViewTest, AnAdditionMadeWhileTheSheetIsUpTurnsItToAnUpdate)
{
    AddCollectionView* view = offer(stoics());
    EXPECT_EQ(view->confirmButton()->text(), "Add Collection");
    model->addCollection(stoics(), now);
    settle();
    // The same view pointer is read again: the view follows the model and changes its button
    // without being opened anew.
    EXPECT_EQ(view->confirmButton()->text(), "Update Collection");
}

TEST_F(AddCollectionViewTest, ACollectionReplacedWhileTheSheetIsUpIsShownInPlaceAndIsTheOneAdded)
{
    offer(stoics());
    // A QPointer turns null when its sheet is deleted, so the comparison below fails if a new
    // sheet took the old one's place, even at the same address.
    QPointer<OfferSheet> sheet = window->offerSheet();
    const SharedCollection other = sharedCollection("Cynics", "Bo", {"Live simply", "Own little"});
    AddCollectionView* view = offer(other);
    EXPECT_EQ(window->offerSheet(), sheet.data());
    ASSERT_TRUE(view);
    EXPECT_EQ(textOf(view, "name"), "Cynics");
    EXPECT_EQ(textOf(view, "summary"), "2 sayings, collected by Bo");

    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(model->collections().added().size(), 1);
    EXPECT_EQ(model->collections().added().first(), other);
}

TEST_F(AddCollectionViewTest, AHostileCollectionIsPlainTextAndTheSheetStaysOnTheScreen)
{
    // The name mixes tags, an entity and a run of 10,000 letters without a break, and the first
    // saying is 102,400 letters long, so neither wrapping at spaces alone nor reading the text as
    // markup could pass.
    SharedCollection hostile =
        sharedCollection("<h1>Big</h1><img src=\"x\">&lt;" + QString(10000, QChar('N')), "<a href=\"x\">Mallory</a>",
                         {QString(100 * 1024, QChar('x')), "a\n<b>b</b>"});
    hostile.about = QString(20000, QChar(' ')) + "<script>";
    AddCollectionView* view = offer(hostile);
    ASSERT_TRUE(view);
    OfferSheet* sheet = window->offerSheet();
    EXPECT_EQ(sheet->size().width(), 460);
    EXPECT_LE(sheet->size().height(), 760);

    // At a width of 420 the name is held to three lines and ends in an ellipsis (U+2026). The
    // opening tags are there letter for letter, which rich text would have swallowed.
    const QStringList name = view->findChild<WrappingText*>("name")->shownLines(420);
    EXPECT_EQ(name.size(), 3);
    EXPECT_TRUE(name.first().startsWith("<h1>Big</h1><img"));
    EXPECT_TRUE(name.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(textOf(view, "summary"), "2 sayings, collected by <a href=\"x\">Mallory</a>");
    const QList<QWidget*> lines = view->findChildren<QWidget*>("previewLine");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1]->findChild<WrappingText*>()->shownLines(400), QStringList({"a", "<b>b</b>"}));

    // Confirming adds the whole collection, not what fitted on the sheet.
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(model->collections().added().size(), 1);
    EXPECT_EQ(model->collections().added().first().name, hostile.name);
}

// The sheet opens with the keyboard on "Add Collection"; Tab goes round named controls only (the
// list of sayings, never the scroll area around it), and on the list the keys scroll it while
// its box shows the focus.
TEST_F(AddCollectionViewTest, TheKeysStartOnANamedControlAndGoRoundNamedStopsOnly)
{
    // Focus belongs to the active window: without this activation and the sheet's own,
    // focusWidget() could be null or lie elsewhere.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    AddCollectionView* view = offer(numbered(40, "Ann"));
    ASSERT_TRUE(view);
    OfferSheet* sheet = window->offerSheet();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), view->confirmButton());

    QStringList stops;
    QWidget* list = nullptr;
    // Six turns bound the walk in case Tab never comes back to the confirm button; the expected
    // round takes three.
    for (int i = 0; i < 6; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        const QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focused);
        stops.append(reader ? reader->text(QAccessible::Name) : QStringLiteral("(nothing)"));
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focused)) << stops.last().toStdString();
        if (reader && reader->role() == QAccessible::List)
            list = focused;
        QTest::keyClick(focused, Qt::Key_Tab);
        settle();
        if (QApplication::focusWidget() == view->confirmButton())
            break;
    }
    EXPECT_EQ(stops, QStringList({"Add Collection", "Sayings in the collection", "Not Now"}));
    ASSERT_TRUE(list);

    auto* box = view->findChild<QWidget*>("previewBox");
    ASSERT_TRUE(box);
    // Takes one pixel in the middle of the box's top edge from a fresh picture, where the focus
    // shows as the accent colour. The walk above ended on the confirm button, so the first reading
    // must differ.
    const auto edge = [box] { return box->grab().toImage().pixelColor(box->width() / 2, 1); };
    EXPECT_NE(edge(), Styles::accent(box->palette()));
    QScrollBar* bar = view->findChild<QAbstractScrollArea*>("preview")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::keyClick(view->confirmButton(), Qt::Key_Tab);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(edge(), Styles::accent(box->palette()));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_GT(bar->value(), 0);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
