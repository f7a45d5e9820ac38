/*
 * Drives the main window through its section switch, the router and the shared collection offer,
 * and checks that the three keep in step. State that has to be there from the start, such as a
 * stored section, a damaged sayings file or a waiting collection, is put in place before build().
 * Later changes come from clicks, keys or direct calls, each followed by settle() before anything
 * is checked. The offer is reached through a shared accessor and not through the fixture, so it
 * has to be emptied between tests.
 */
#include "library/collection_offer.h"
#include "library/offer_sheet.h"
#include "library/segmented_control.h"

#include "library_fixture.h"
#include "support/collection_fixture.h"
#include "support/printers.h"
#include "ui/wrapping_text.h"

#include <QAbstractButton>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

class MainWindowViewTest : public LibraryFixture {
protected:
    // The last test ends with a collection still waiting; left there, it would be offered in the
    // window of whichever test runs next.
    void TearDown() override { CollectionOffer::shared().setWaiting(std::nullopt); }

    SegmentedControl* sections() const { return window->sectionSwitch(); }
    QStringList titles() const
    {
        QStringList result;
        for (int i = 0; i < sections()->count(); ++i)
            result.append(sections()->segment(i)->text());
        return result;
    }
};

TEST_F(MainWindowViewTest, TheSwitchShowsTheRoutersSectionAndStoresEveryChoice)
{
    // Stored before build(), because the window has to open on this section by itself: index 2,
    // the third title.
    standard.setString("windowSection", "settings");
    build();
    EXPECT_EQ(titles(), QStringList({"My sayings", "Collections", "Settings"}));
    EXPECT_EQ(sections()->currentIndex(), 2);
    EXPECT_EQ(window->minimumSize(), QSize(540, 440));
    EXPECT_EQ(sections()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // Choosing a segment moves the router and makes the section's view afresh.
    QPointer<QWidget> settingsView = window->sectionView();
    // Counts the writes so far, so that mid(writes) below holds only those caused by the two
    // clicks.
    const qsizetype writes = standard.writes().size();
    QTest::mouseClick(sections()->segment(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(router->section(), WindowRouter::Section::sayings);
    // A QPointer turns null when its object is destroyed, so this shows the old view is gone and
    // not merely hidden.
    EXPECT_TRUE(settingsView.isNull());
    QPointer<QWidget> sayingsView = window->sectionView();

    // The chosen segment again: stored again, nothing rebuilt.
    QTest::mouseClick(sections()->segment(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(standard.writes().mid(writes), QStringList({"windowSection", "windowSection"}));
    EXPECT_EQ(window->sectionView(), sayingsView.data());

    // The application setting the section moves the switch.
    router->setSection(WindowRouter::Section::collections);
    settle();
    EXPECT_EQ(sections()->currentIndex(), 1);
    EXPECT_TRUE(sayingsView.isNull());
}

TEST_F(MainWindowViewTest, TheSayingsFilesProblemShowsInEverySection)
{
    QFile damaged(sayingsPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // JSON that breaks off inside its first object, so it cannot be parsed.
    damaged.write("[{\"text\": ");
    damaged.close();
    build();

    ASSERT_TRUE(model->store().problem().has_value());
    auto* note = find("problem");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->findChild<WrappingText*>()->text(), *model->store().problem());
    router->setSection(WindowRouter::Section::settings);
    settle();
    // This is the pointer found before the section changed: the note has to outlive the section
    // views, which are made afresh.
    EXPECT_TRUE(note->isVisible());
}

TEST_F(MainWindowViewTest, NoProblemNoNote)
{
    build();
    // The note is there without a problem too, only hidden, so find() still returns it.
    EXPECT_FALSE(find("problem")->isVisible());
}

TEST_F(MainWindowViewTest, AWaitingCollectionIsOfferedInAWindowModalSheetThatClearsItWhenItGoes)
{
    build();
    CollectionOffer::shared().setWaiting(stoics());
    settle();
    OfferSheet* sheet = window->offerSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(router->section(), WindowRouter::Section::sayings); // the sheet never moves the section

    // Escape is "Not Now": nothing added, nothing waits.
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(CollectionOffer::shared().waiting());
    EXPECT_FALSE(window->offerSheet());
    EXPECT_TRUE(model->collections().added().isEmpty());

    // Confirming adds it (switched on) and closes the sheet.
    CollectionOffer::shared().setWaiting(stoics());
    settle();
    ASSERT_TRUE(window->offerSheet());
    // Looked up on the current sheet, since the one dismissed with Escape is gone and this offer
    // brought its own.
    auto* confirm = window->offerSheet()->findChild<QPushButton*>("confirm");
    EXPECT_EQ(confirm->text(), "Add Collection");
    QTest::mouseClick(confirm, Qt::LeftButton);
    settle();
    ASSERT_EQ(model->collections().added().size(), 1);
    EXPECT_TRUE(model->collections().enabled().contains(stoics().id()));
    EXPECT_FALSE(CollectionOffer::shared().waiting());
    EXPECT_FALSE(window->offerSheet());

    // The same collection again is an update.
    CollectionOffer::shared().setWaiting(stoics());
    settle();
    ASSERT_TRUE(window->offerSheet());
    // The button's wording depends on what the model already holds: the confirmed collection is
    // still among those added.
    EXPECT_EQ(window->offerSheet()->findChild<QPushButton*>("confirm")->text(), "Update Collection");

    // Emptied from outside, the sheet goes.
    CollectionOffer::shared().setWaiting(std::nullopt);
    settle();
    EXPECT_FALSE(window->offerSheet());
}

TEST_F(MainWindowViewTest, ACollectionPlacedWhileTheWindowIsClosedIsOfferedWhenItShows)
{
    // Set before there is a window to hear of the change, so the window has to look for a waiting
    // collection itself.
    CollectionOffer::shared().setWaiting(stoics());
    build();
    ASSERT_TRUE(window->offerSheet());
    EXPECT_EQ(window->offerSheet()->collection(), stoics());
}

} // namespace
