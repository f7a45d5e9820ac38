/*
 * Drives the collections pane of the library window and checks what it shows against the model
 * behind it. The fixture opens the window on that pane, and its helpers read rows by collection id
 * and the texts the model may pick from. Tests act from both ends: they click switches, mix
 * segments and menus and then look at the model, or change the model and then look at the widgets.
 * settle() stands between an action and the checks that depend on it. Where a change must outlast
 * the session, a second model from make(now) is asked for the same state.
 */
#include "library/collection_row.h"
#include "library/collections_view.h"
#include "library/segmented_control.h"
#include "ui/toggle_switch.h"

#include "library_fixture.h"
#include "support/collection_fixture.h"
#include "support/printers.h"
#include "ui/wrapping_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The saying is taken by value, so the argument is left as it was and the caller has to assign the
// result back. Passing std::nullopt for the kind clears a kind the saying had.
Saying withCredit(Saying saying, const QString& credit, std::optional<Saying::Kind> kind)
{
    saying.credit = credit;
    saying.kind = kind;
    return saying;
}

class CollectionsViewTest : public LibraryFixture {
protected:
    // The section is written to the settings before build(), because the window is expected to
    // come up with the collections pane already showing. A test with its own library passes it
    // here, since build() receives it.
    void open(const QList<SayingCollection>& library = shipped())
    {
        standard.setString("windowSection", "collections");
        build(library);
    }

    CollectionsView* pane() const { return find<CollectionsView>("collectionsView"); }
    // Looks the row up afresh on each call, because adding or removing a collection changes the
    // set of rows. An unknown id gives nullptr, so a test whose row might be absent asserts on it
    // before use.
    CollectionRow* row(const QString& id) const
    {
        for (CollectionRow* each : pane()->rows()) {
            if (each->collection().id == id)
                return each;
        }
        return nullptr;
    }
    QStringList ids() const
    {
        QStringList result;
        for (CollectionRow* each : pane()->rows())
            result.append(each->collection().id);
        return result;
    }
    // Keeps the order of activeSayings(), so the comparisons check the order of the sayings as
    // well as which ones are active.
    QStringList activeTexts() const
    {
        QStringList result;
        for (const Saying& saying : model->collections().activeSayings())
            result.append(saying.text);
        return result;
    }
    // Right-clicks the row and chooses "Remove This Collection"; false when there is no such item.
    static bool removeThrough(CollectionRow* row)
    {
        // The event is sent straight to the row and handled before sendEvent() returns, so a
        // missing menu on the next line means the row made none.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(row, &click);
        if (!row->menu())
            return false;
        // The item is found by its object name and then checked by its visible text, so renaming
        // either one makes this return false.
        auto* remove = row->menu()->findChild<QAction*>("remove");
        if (!remove || remove->text() != "Remove This Collection")
            return false;
        // Nothing touches the row after the trigger, since removing the collection may take the
        // row with it.
        remove->trigger();
        settle();
        return true;
    }
};

TEST_F(CollectionsViewTest, EachCollectionIsARowOfItsWordsWithASwitchAndDividersBetween)
{
    // The edits are made on a local list before the window is built from it, so the rows show them
    // from the start.
    QList<SayingCollection> library = shipped();
    library[0].sayings[0] = withCredit(library[0].sayings[0], "Snorri", std::nullopt);
    library[0].sayings[0].text = "Snow\non the\nroof";
    library[1].sayings[0] = withCredit(library[1].sayings[0], "Everyone", Saying::Kind::proverb);
    library.append(SayingCollection("empty", "Nothing yet", QString(), {}));
    open(library);
    model->addCollection(stoics(), now);
    SharedCollection mine = sharedCollection("Mine", QString(), {"Onward"});
    mine.about.clear();
    model->addCollection(mine, now);
    settle();

    // Shipped collections come first in library order, then the added ones in the order they were
    // added.
    EXPECT_EQ(ids(), QStringList({"north", "south", "empty", stoics().id(), mine.id()}));
    struct Case {
        QString id;
        QStringList words;
    };
    const Case cases[] = {
        // Line breaks read as spaces; a credit shows for a saying without a kind.
        {"north", {"North", "Cold words", "Snow on the roof", "Snorri"}},
        // A proverb shows no credit.
        {"south", {"South", "Warm words", "Sun"}},
        // No blurb, no sayings: the name alone.
        {"empty", {"Nothing yet"}},
        {stoics().id(), {"Stoics", "From Ann. Right-click to remove it.", "About Stoics", "Be brave"}},
        {mine.id(), {"Mine", "Added by you. Right-click to remove it.", "Onward"}},
    };
    // The words are compared as whole lists, so an extra line, such as a credit on the proverb,
    // fails as surely as a missing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        ASSERT_TRUE(row(c.id));
        EXPECT_EQ(row(c.id)->words(), c.words);
    }
    // The sample never takes more than two lines.
    auto* sample = row("north")->findChild<WrappingText*>("sample");
    EXPECT_EQ(sample->maxLines(), 2);

    // Both added collections were switched on as they came; the shipped ones are off.
    EXPECT_FALSE(row("north")->isOn());
    EXPECT_TRUE(row(stoics().id())->isOn());
    // A divider between rows, none under the last.
    auto* list = find("collectionList");
    // Five rows need four dividers. Only direct children are counted, so a frame inside a row
    // would not add to the number.
    EXPECT_EQ(list->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly).size(), 4);
    EXPECT_EQ(list->layout()->itemAt(list->layout()->count() - 1)->widget(), row(mine.id()));
}

TEST_F(CollectionsViewTest, SwitchingACollectionChangesWhatThePickerMayChooseAndIsSaved)
{
    open();
    // The test needs to start with nothing current, or the saying shown after the first click
    // would prove nothing.
    ASSERT_FALSE(model->currentID());
    EXPECT_TRUE(activeTexts().isEmpty());

    // On: its sayings can be picked, and one is shown at once to a user with nothing current.
    QTest::mouseClick(row("south")->switchButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(activeTexts(), QStringList({"Sun", "Sand"}));
    ASSERT_TRUE(model->current());
    EXPECT_EQ(model->current()->text, "Sun");
    EXPECT_TRUE(row("south")->isOn());
    // A model made anew reports the same set, so the switch changed what is stored and not just
    // the model in the window.
    EXPECT_EQ(make(now)->collections().enabled(), QSet<QString>({"south"}));

    // Off while its saying is current: nothing else to show, so nothing is current.
    QTest::mouseClick(row("south")->switchButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(activeTexts().isEmpty());
    EXPECT_FALSE(model->current());
    EXPECT_TRUE(make(now)->collections().enabled().isEmpty());

    // A change made elsewhere moves the switch.
    model->collections().setEnabled(true, "north", now);
    settle();
    EXPECT_TRUE(row("north")->isOn());
}

TEST_F(CollectionsViewTest, TheMixIsSavedAndItsHelpFollowsTheMixAndTheOwnList)
{
    open();
    EXPECT_EQ(pane()->mixPicker()->currentIndex(), 0);
    const QString empty =
        "You haven't added any sayings of your own yet, so the collections you turn on fill every day.";
    // The same label is read through the whole test, so its text has to change in place.
    auto* help = pane()->findChild<WrappingText*>("mixHelp");
    EXPECT_EQ(help->text(), empty);

    // Without own sayings the help stays, but the choice is stored.
    QTest::mouseClick(pane()->mixPicker()->segment(2), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->collections().mix(), CollectionMix::mostlyCollections);
    EXPECT_EQ(help->text(), empty);

    model->add("Mine", QString(), 0, now);
    settle();
    struct Case {
        int segment;
        CollectionMix mix;
        QString help;
    };
    // Segment 2 was chosen above, so the clicks go 2 to 0 to 1 to 2 and each one is a real change
    // of mix.
    const Case cases[] = {
        {0, CollectionMix::mostlyMine, "Your own sayings come round about three times as often as the collections."},
        {1, CollectionMix::halfAndHalf, "About every other saying is one of your own."},
        {2, CollectionMix::mostlyCollections,
         "The collections come round about three times as often as your own sayings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        QTest::mouseClick(pane()->mixPicker()->segment(c.segment), Qt::LeftButton);
        settle();
        EXPECT_EQ(model->collections().mix(), c.mix);
        EXPECT_EQ(help->text(), c.help);
        EXPECT_EQ(make(now)->collections().mix(), c.mix);
    }
}

TEST_F(CollectionsViewTest, ChoosingAMixShowsNoSaying)
{
    open();
    // Turning the collection on through the model leaves nothing current, unlike a click on its
    // switch. That gives the state this test needs: sayings to pick from, but none shown yet.
    model->collections().setEnabled(true, "north", now);
    ASSERT_FALSE(model->currentID());
    QTest::mouseClick(pane()->mixPicker()->segment(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->collections().mix(), CollectionMix::halfAndHalf);
    EXPECT_FALSE(model->currentID());
}

// An added collection's menu opened from the keyboard (the menu key where the row's switch has
// the focus) starts on its first item; opened with the pointer, on nothing.
TEST_F(CollectionsViewTest, ACollectionsMenuOpenedWithAKeyStartsOnItsFirstItem)
{
    open();
    model->addCollection(stoics(), now);
    settle();
    // Keyboard focus is only given in an active window, and without it focusWidget() below could
    // not return the switch.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    CollectionRow* added = row(stoics().id());
    ASSERT_TRUE(added);
    // The key comes first, so the pointer round also shows that no highlight is left over from the
    // round before.
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "a key" : "the pointer");
        const QContextMenuEvent::Reason reason = key ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse;
        QWidget* target = added;
        if (key) {
            added->switchButton()->setFocus();
            // The event goes to whichever widget really got the focus, which must lie inside the
            // row for the row to be the one that answers.
            target = QApplication::focusWidget();
            ASSERT_TRUE(added->isAncestorOf(target));
            QTest::keyClick(target, Qt::Key_Menu);
        } else {
            QTest::mouseClick(added, Qt::RightButton, {}, QPoint(5, 5));
        }
        // What the desktop sends on that press.
        QContextMenuEvent asked(reason, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(target, &asked);
        ASSERT_TRUE(added->menu());
        ASSERT_TRUE(QTest::qWaitFor([&] { return added->menu()->isVisible(); }, 2000));
        if (key) {
            // The active item is awaited separately, as it may be set a little after the menu
            // becomes visible.
            ASSERT_TRUE(QTest::qWaitFor([&] { return added->menu()->activeAction(); }, 2000));
            EXPECT_EQ(added->menu()->activeAction()->text(), "Remove This Collection");
        } else {
            // Gives a highlight time to appear before its absence is checked.
            settle();
            EXPECT_EQ(added->menu()->activeAction(), nullptr);
        }
        // Closed here so that the next round's wait for a visible menu is met by its own opening.
        added->menu()->close();
        settle();
    }
}

TEST_F(CollectionsViewTest, RemovingAnAddedCollectionKeepsTheStatesOfItsSayings)
{
    open();
    model->addCollection(stoics(), now);
    settle();
    ASSERT_TRUE(model->current());
    EXPECT_EQ(model->current()->text, "Be brave");
    // The id is copied now because nothing is current after the removal, and it is needed to find
    // the saying again.
    const QUuid brave = *model->currentID();
    model->setRating(5, brave);
    const QList<Saying> active = model->collections().activeSayings();
    model->neverShow(active[1].id, now); // "Wait"
    settle();

    // A shipped collection offers nothing to remove.
    EXPECT_FALSE(removeThrough(row("north")));

    ASSERT_TRUE(removeThrough(row(stoics().id())));
    EXPECT_EQ(ids(), QStringList({"north", "south"}));
    EXPECT_TRUE(model->collections().added().isEmpty());
    EXPECT_FALSE(model->collections().enabled().contains(stoics().id()));
    // Its saying was current: nothing is left to show.
    EXPECT_FALSE(model->current());
    // The states stay: the saying sent away still counts, and the stars come back with it.
    EXPECT_EQ(model->collections().hiddenCount(), 1);
    EXPECT_TRUE(pane()->restoreLine()->isVisible());
    auto reopened = make(now);
    reopened->addCollection(stoics(), now);
    // The id still finds the saying because stoics() gives its sayings the same ids each time, and
    // the stored rating hangs on that id.
    ASSERT_TRUE(reopened->saying(brave));
    EXPECT_EQ(reopened->saying(brave)->rating, 5);
    EXPECT_EQ(reopened->collections().activeSayings().size(), 2);
}

TEST_F(CollectionsViewTest, SayingsKeptOrSentAwayComeBack)
{
    open();
    EXPECT_FALSE(pane()->restoreLine()->isVisible());
    model->collections().setEnabled(true, "north", now);
    model->neverShow(sayingID(2), now);
    settle();
    ASSERT_TRUE(pane()->restoreLine()->isVisible());
    EXPECT_EQ(pane()->restoreLine()->findChild<WrappingText*>()->text(), "1 kept or sent away so far.");
    EXPECT_EQ(pane()->restoreButton()->text(), "Bring them all back");
    EXPECT_EQ(pane()->restoreButton()->toolTip(), "Lets every saying you kept or sent away be shown again");
    EXPECT_EQ(activeTexts(), QStringList({"Snow", "Wind"}));
    // Kept as an optional, so the comparison after the restore also holds when nothing is current.
    const std::optional<QUuid> current = model->currentID();

    QTest::mouseClick(pane()->restoreButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->collections().hiddenCount(), 0);
    EXPECT_FALSE(pane()->restoreLine()->isVisible());
    // "Ice" returns between "Snow" and "Wind", its old place, and not at the end.
    EXPECT_EQ(activeTexts(), QStringList({"Snow", "Ice", "Wind"}));
    EXPECT_EQ(model->currentID(), current);
    EXPECT_EQ(make(now)->collections().hiddenCount(), 0);
}

TEST_F(CollectionsViewTest, AHostileAddedCollectionNeitherWidensThePaneNorReadsAsMarkup)
{
    open();
    // The long run of letters has no space, so there is no ordinary place to break the line and an
    // unbounded label would push the pane wider.
    const QString name = "<b>Bold</b> <img src=x> &amp; " + QString(10000, QChar('W'));
    SharedCollection hostile = sharedCollection(name, "<i>Eve</i>", {QString(100 * 1024, QChar('x'))});
    hostile.about = QString(5000, QChar('a'));
    model->addCollection(hostile, now);
    settle();

    CollectionRow* added = row(hostile.id());
    ASSERT_TRUE(added);
    EXPECT_LE(pane()->minimumSizeHint().width(), CollectionsView::maximumWidth);
    EXPECT_EQ(window->width(), 640);
    EXPECT_LE(pane()->width(), 640);
    auto* shownName = added->findChild<WrappingText*>("name");
    // At a width of 400 the name must fit two lines: the first still shows its tags and "&amp;" as
    // typed, and the second ends in an ellipsis.
    const QStringList lines = shownName->shownLines(400);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith("<b>Bold</b> <img src=x> &amp;"));
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(added->findChild<WrappingText*>("origin")->text(), "From <i>Eve</i>. Right-click to remove it.");
    EXPECT_LE(added->heightForWidth(600), 300);
}

} // namespace
