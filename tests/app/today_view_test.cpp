/*
 * Drives the today page through its fixture and reads back what a user would see or hear. A test
 * usually prepares the model with build(), puts the page up with page(), changes the model or
 * presses a button, and compares the widgets found by object name with the wording expected. Model
 * changes reach the widgets only when the event loop runs, so settle() stands between a change and
 * the checks that depend on it. Locale, time zone and palette belong to the whole process, and the
 * tests that change them put them back at the end.
 */
#include "today_fixture.h"

#include "app/popover.h"
#include "app/saying_card.h"
#include "app/saying_menu.h"
#include "ui/selectable_text.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/words.h"
#include "ui/wrapping_text.h"

#include "support/focus_ring.h"
#include "support/printers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The helpers look their widgets up again on every call, so a check made after settle() reads what
// is on the page then, not a widget from before the rebuild.
class TodayViewTest : public TodayFixture {
protected:
    QString title() const { return find<WrappingText>("title")->text(); }
    // Joins all the shown texts of the line, so a stray second label would make an exact
    // comparison fail.
    QString nextArrival() const { return shownTexts(find("nextArrival")).join(QLatin1Char('\n')); }
    // Maps the widget's origin into the frame, which lets widgets with different parents be
    // compared by height; a larger value is further down.
    int top(const char* name) const { return find(name)->mapTo(frame.get(), QPoint()).y(); }
    // The card is null while the empty state shows. An empty string then makes the comparison fail
    // instead of crashing the test.
    QString shownSaying() const { return view->card() ? view->card()->textView()->text() : QString(); }
};

} // namespace

TEST_F(TodayViewTest, WithNothingToShowThePageInvitesToAddOrChooseCollections)
{
    build({});
    page();

    EXPECT_TRUE(shown("emptyState"));
    EXPECT_EQ(view->card(), nullptr);
    EXPECT_EQ(view->sayingMenu(), nullptr);
    // The header keeps only the title, the add button and the gear.
    EXPECT_FALSE(shown("another"));
    EXPECT_TRUE(shown("add"));
    EXPECT_TRUE(shown("settings"));
    EXPECT_TRUE(shown("nextArrival"));
    EXPECT_FALSE(shown("problem"));
    EXPECT_EQ(shownTexts(find("emptyState")),
              (QStringList{"Your sayings will live here.",
                           "Add the first one now. Or turn on a collection and let Quillet bring you a line each day "
                           "while you gather your own."}));

    // The counters tell the routes apart: addFirst and the header's add both start adding, so that
    // count reaches 2, while chooseCollections and the gear have counters of their own.
    QTest::mouseClick(find<QAbstractButton>("addFirst"), Qt::LeftButton);
    EXPECT_EQ(startAddingCalls, 1);
    QTest::mouseClick(find<QAbstractButton>("chooseCollections"), Qt::LeftButton);
    EXPECT_EQ(showCollectionsCalls, 1);
    QTest::mouseClick(find<QAbstractButton>("add"), Qt::LeftButton);
    EXPECT_EQ(startAddingCalls, 2);
    QTest::mouseClick(find<QAbstractButton>("settings"), Qt::LeftButton);
    EXPECT_EQ(showWindowCalls, 1);

    EXPECT_EQ(find<QAbstractButton>("add")->toolTip(),
              QStringLiteral("Add a saying. Super+Shift+K does this from anywhere."));
    EXPECT_EQ(find<QAbstractButton>("addFirst")->accessibleDescription(), QStringLiteral("Super+Shift+K"));
    // Both follow the keys that are bound; without any they name none.
    router.setAddShortcutText(QString());
    // Without a shortcut the whole second sentence goes, not only the keys in it.
    EXPECT_EQ(find<QAbstractButton>("add")->toolTip(), QStringLiteral("Add a saying"));
    EXPECT_EQ(find<QAbstractButton>("addFirst")->accessibleDescription(), QString());
    router.setAddShortcutText(QStringLiteral("Ctrl+Alt+Q"));
    EXPECT_EQ(find<QAbstractButton>("add")->toolTip(),
              QStringLiteral("Add a saying. Ctrl+Alt+Q does this from anywhere."));
    EXPECT_EQ(find<QAbstractButton>("addFirst")->accessibleDescription(), QStringLiteral("Ctrl+Alt+Q"));
    // The name stays free of the keys, which were changed just above; they belong in the tooltip
    // and the description.
    EXPECT_EQ(find<QAbstractButton>("add")->accessibleName(), QStringLiteral("Add a saying"));
    EXPECT_EQ(find<QAbstractButton>("settings")->accessibleName(),
              QStringLiteral("Your sayings, collections and settings"));
}

TEST_F(TodayViewTest, EveryTextOnThePageIsALabelOfItsWords)
{
    build({});
    page();
    QStringList read;
    // findChildren also returns labels that are hidden at the moment, such as those of a state not
    // on show, so these are passed over.
    for (const WrappingText* text : frame->findChildren<const WrappingText*>()) {
        if (!text->isVisible())
            continue;
        // The accessibility call takes a non-const object, hence the cast; the label is only read
        // here.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(const_cast<WrappingText*>(text));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::StaticText) << text->text().toStdString();
        read.append(element->text(QAccessible::Name));
    }
    // The title, the headline and its body among them, each named by what it shows.
    for (const QString& shown : QStringList{title()} + shownTexts(find("emptyState")))
        EXPECT_TRUE(read.contains(shown)) << shown.toStdString();
}

TEST_F(TodayViewTest, TheFirstSayingReplacesTheEmptyState)
{
    build({});
    page();
    // With nothing shown before, the added saying becomes the current one by itself; no
    // showAnother is needed.
    model->add(draft(QStringLiteral("Well begun is half done.")), now);
    settle();
    EXPECT_FALSE(shown("emptyState"));
    ASSERT_NE(view->card(), nullptr);
    EXPECT_EQ(shownSaying(), QStringLiteral("Well begun is half done."));
    EXPECT_TRUE(shown("another"));
    EXPECT_TRUE(shown("sayingMenu"));

    // Taking away the only saying must bring back everything the empty page had, not just hide the
    // card.
    model->remove(view->card()->saying().id, now);
    settle();
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_EQ(view->card(), nullptr);
    EXPECT_FALSE(shown("another"));
    EXPECT_EQ(view->sayingMenu(), nullptr);
}

TEST_F(TodayViewTest, AnotherSayingNeedsASecondChoice)
{
    build({});
    model->add(draft(QStringLiteral("One")), now);
    page();
    // The pointer is used again after later changes, so the header has to keep this same button
    // when the page follows the model.
    auto* another = find<QAbstractButton>("another");
    EXPECT_TRUE(another->isVisible());
    // With a single saying the button stays in its place but is disabled, since there is nothing
    // different to show.
    EXPECT_FALSE(another->isEnabled());
    EXPECT_EQ(another->toolTip(), QStringLiteral("Show a different saying now"));

    model->add(draft(QStringLiteral("Two")), now);
    settle();
    EXPECT_TRUE(another->isEnabled());
    // A new saying only widens the choice; the one on the page stays until the button is pressed.
    // With two in all, the press can only lead to the other.
    EXPECT_EQ(shownSaying(), QStringLiteral("One"));
    QTest::mouseClick(another, Qt::LeftButton);
    settle();
    EXPECT_EQ(shownSaying(), QStringLiteral("Two"));
    EXPECT_EQ(model->current()->text, QStringLiteral("Two"));
}

TEST_F(TodayViewTest, ChangesReachThePageOnceControlReturnsToTheEventLoop)
{
    build({});
    model->add(draft(QStringLiteral("One")), now);
    model->add(draft(QStringLiteral("Two")), now);
    page();
    // Kept to compare identity: the same pointer after the changes shows that no new card was made
    // yet.
    SayingCard* card = view->card();
    ASSERT_NE(card, nullptr);

    // Several changes in a row: the page stays as it is until they are all done.
    model->showAnother(now);
    // The rating goes to the saying that showAnother has just made current, so the five stars
    // belong to "Two" although the page still shows "One".
    model->setRating(5, model->current()->id);
    EXPECT_EQ(view->card(), card);
    EXPECT_EQ(shownSaying(), QStringLiteral("One"));
    settle();
    EXPECT_EQ(shownSaying(), QStringLiteral("Two"));
    EXPECT_EQ(view->card()->stars()->rating(), 5);
}

TEST_F(TodayViewTest, TheTitleSaysTodayOnlyForADailyRhythm)
{
    build({});
    model->add(draft(QStringLiteral("One")), now);
    page();
    // The frequency counts only with set times: the last case has everyFewHours but arrives on the
    // first of the day, and is still titled as today's. The cases share one model, so that case
    // also checks the way back from "YOUR SAYING".
    struct Case {
        const char* what;
        Schedule::Arrival arrival;
        Schedule::Frequency frequency;
        const char* title;
    } cases[] = {
        {"first of day", Schedule::Arrival::firstOfDay, Schedule::Frequency::onceADay, "TODAY'S SAYING"},
        {"every return", Schedule::Arrival::everyReturn, Schedule::Frequency::onceADay, "YOUR SAYING"},
        {"set times once a day", Schedule::Arrival::setTimes, Schedule::Frequency::onceADay, "TODAY'S SAYING"},
        {"set times twice a day", Schedule::Arrival::setTimes, Schedule::Frequency::twiceADay, "YOUR SAYING"},
        {"every few hours", Schedule::Arrival::setTimes, Schedule::Frequency::everyFewHours, "YOUR SAYING"},
        {"back to first of day", Schedule::Arrival::firstOfDay, Schedule::Frequency::everyFewHours, "TODAY'S SAYING"},
    };
    for (const Case& c : cases) {
        // Both fields change in one update, so the page never sees a half-changed rhythm between
        // two cases.
        model->updateSchedule(now, [&](Schedule& schedule) {
            schedule.arrival = c.arrival;
            schedule.frequency = c.frequency;
        });
        settle();
        EXPECT_EQ(title(), QString::fromUtf8(c.title)) << c.what;
    }
}

TEST_F(TodayViewTest, TheTitleIsUpperCasedAsEnglishOnATurkishDesktop)
{
    // Turkish upper-cases i as a dotted İ; the English title must not follow it.
    const QLocale savedLocale;
    // Set before the page is built, so the title is made under this locale. Cased by Turkish rules
    // its last word would read SAYİNG.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    build({});
    model->add(draft(QStringLiteral("One")), now);
    page();
    EXPECT_EQ(title(), QStringLiteral("TODAY'S SAYING"));
    QLocale::setDefault(savedLocale);
}

TEST_F(TodayViewTest, TheNextArrivalIsWordedForTheLastRebuild)
{
    // A null array means that TZ was not set at all, which differs from set but empty; the end of
    // the test relies on this.
    const QByteArray savedZone = qgetenv("TZ");
    // The wording depends on the local day and hour, so the zone is fixed rather than taken from
    // the machine.
    qputenv("TZ", "Europe/Berlin");
    // British English: 24-hour times.
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    build({});
    model->add(draft(QStringLiteral("One")), now);
    page();

    // No weekday chosen: nothing arrives.
    model->updateSchedule(now, [](Schedule& schedule) { schedule.weekdays.clear(); });
    settle();
    EXPECT_EQ(nextArrival(),
              QStringLiteral("Your sayings are paused. Choose some days in Settings to start them again."));

    // Now is 22:26 in Berlin: a set time at 23:00 every day is still to come today.
    model->updateSchedule(now, [](Schedule& schedule) {
        schedule.arrival = Schedule::Arrival::setTimes;
        schedule.hour = 23;
        schedule.minute = 0;
        schedule.weekdays = {1, 2, 3, 4, 5, 6, 7};
    });
    settle();
    EXPECT_EQ(nextArrival(), QStringLiteral("Your next saying arrives today at 23:00"));

    // The line has no timer: an hour later it still says today, until the page is brought back.
    clock::Override later(now.adding(3600));
    // Running the event loop alone must not reword the line; only the change of route below does.
    QCoreApplication::processEvents();
    EXPECT_EQ(nextArrival(), QStringLiteral("Your next saying arrives today at 23:00"));
    router.setRoute(PopoverRouter::Route::add);
    router.setRoute(PopoverRouter::Route::today);
    settle();
    EXPECT_EQ(nextArrival(), QStringLiteral("Your next saying arrives tomorrow at 23:00"));

    QLocale::setDefault(savedLocale);
    qputenv("TZ", savedZone);
    // Putting back a null value could leave TZ set to an empty string, so the variable is removed
    // instead.
    if (savedZone.isNull())
        qunsetenv("TZ");
}

TEST_F(TodayViewTest, WithNothingToChooseFromTheNextArrivalSaysOnlyWhatWillHappen)
{
    const QString nothing = QStringLiteral("Nothing arrives until you add a saying or turn on a collection.");
    const QString resting =
        QStringLiteral("Nothing arrives while all your sayings rest: wake one, add one or turn on a collection.");
    const QString arrives = QStringLiteral("Your next saying arrives");

    // A first launch: nothing of the user's own, no collection switched on.
    build();
    page();
    EXPECT_EQ(nextArrival(), nothing);

    model->add(draft(QStringLiteral("One")), now);
    settle();
    // Only the beginning is compared, because the rest of the sentence depends on the schedule and
    // the time.
    EXPECT_TRUE(nextArrival().startsWith(arrives)) << nextArrival().toStdString();
    const QUuid one = model->store().sayings().front().id;

    // Each change that takes away or brings back every choice reaches the line.
    model->setResting(true, one, now);
    settle();
    EXPECT_EQ(nextArrival(), resting);
    // A collection is a choice of its own, so sayings arrive again although the user's one still
    // rests.
    model->setCollection(QStringLiteral("poetry"), true, now);
    settle();
    EXPECT_TRUE(nextArrival().startsWith(arrives)) << nextArrival().toStdString();
    model->setCollection(QStringLiteral("poetry"), false, now);
    settle();
    EXPECT_EQ(nextArrival(), resting);
    model->setResting(false, one, now);
    settle();
    EXPECT_TRUE(nextArrival().startsWith(arrives)) << nextArrival().toStdString();
    model->remove(one, now);
    settle();
    EXPECT_EQ(nextArrival(), nothing);
}

TEST_F(TodayViewTest, AProblemWithTheSayingsFileShowsBetweenTheEmptyStateAndTheNextArrival)
{
    QFile damaged(sayingsPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // JSON that breaks off in the middle of a value, so it cannot be parsed. It is on disk before
    // build(), so that the model meets it when it loads.
    damaged.write("[{\"text\": ");
    damaged.close();
    build({});
    page();

    // Asserted, since the optional is dereferenced below.
    ASSERT_TRUE(model->store().problem().has_value());
    EXPECT_TRUE(shown("problem"));
    EXPECT_EQ(shownTexts(find("problem")), QStringList{*model->store().problem()});
    EXPECT_LT(top("emptyState"), top("problem"));
    EXPECT_LT(top("problem"), top("nextArrival"));
}

TEST_F(TodayViewTest, TheSayingsMenuActsOnTheCurrentSaying)
{
    build();
    model->setCollection(QStringLiteral("poetry"), true, now);
    page();
    ASSERT_NE(view->sayingMenu(), nullptr);
    // The user owns nothing here, so the first poem of the collection is current. poemID counts
    // from 1, the library's list from 0.
    EXPECT_EQ(view->sayingMenu()->saying().id, poemID(1));

    // Keeping it makes an own copy current; the menu then offers what an own saying allows.
    for (QAction* action : view->sayingMenu()->menu()->actions()) {
        if (action->text() == QLatin1String("Keep as mine"))
            action->trigger();
    }
    settle();
    ASSERT_NE(view->card(), nullptr);
    // An own saying carries no collection, which is what tells the copy from the poem with the
    // same words.
    EXPECT_FALSE(view->card()->saying().collectionID.has_value());
    EXPECT_EQ(shownSaying(), poetryLibrary()[0].sayings[0].text);
    EXPECT_EQ(view->sayingMenu()->menu()->actions().first()->text(), QStringLiteral("Rest it for now"));
}

// The focus on the header's "+" and on the filled "Add a saying" shows as clearly as on the gear
// beside them: a ring at 3:1 or more against what it lies on, in both appearances.
TEST_F(TodayViewTest, EveryButtonOnThePageShowsTheFocusAtThreeToOneInBothAppearances)
{
    const QPalette light = QApplication::style()->standardPalette();
    build({});
    page();
    // A widget gets keyboard focus only in the active window, so the pictures must wait until the
    // frame is active.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? Styles::darkPalette() : light);
        settle();
        // The buttons present with nothing to show; "another" and the saying's menu need a saying.
        for (const char* name : {"add", "settings", "addFirst", "chooseCollections"}) {
            SCOPED_TRACE(name);
            auto* button = find<QAbstractButton>(name);
            ASSERT_NE(button, nullptr);
            EXPECT_GE(weakestRingSide(focusPictures(button)), 3.0);
        }
    }
    QApplication::setPalette(light);
}

TEST_F(TodayViewTest, AKeptSayingFoldedIntoWordsOwnedBeforeStaysOnThePage)
{
    build();
    model->setCollection(QStringLiteral("poetry"), true, now);
    page();
    ASSERT_EQ(view->sayingMenu()->saying().id, poemID(1));
    // The user owns those words already, from another computer, behind another saying.
    model->store().add(QStringLiteral("Another saying."), QString(), 0, now.adding(-900));
    const QString words = poetryLibrary()[0].sayings[0].text;
    const QUuid owned = model->store().add(words, QString(), 0, now.adding(-600))->id;
    for (QAction* action : view->sayingMenu()->menu()->actions()) {
        if (action->text() == QLatin1String("Keep as mine"))
            action->trigger();
    }
    settle();
    // Keeping must have made a second saying with the same words; otherwise the fold below would
    // have nothing to fold.
    ASSERT_NE(view->card()->saying().id, owned);

    // The fold drops the copy just kept; the page shows the same words, as the saying kept.
    model->foldDuplicates(now.adding(60));
    settle();
    ASSERT_NE(view->card(), nullptr);
    EXPECT_EQ(view->card()->saying().id, owned);
    EXPECT_EQ(shownSaying(), words);
    // Taking over the page from the dropped copy does not count as having been shown.
    EXPECT_EQ(model->store().saying(owned)->timesShown, 0);
}
