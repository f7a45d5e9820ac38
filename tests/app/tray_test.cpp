// The tray icon, its menu and the popover it opens.

#include "app/app_delegate.h"

#include "app/popover.h"
#include "app/window_manager.h"
#include "library/window_router.h"

#include "support/printers.h"
#include "support/running_app.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Route = PopoverRouter::Route;

// Separators become "---", so comparing with an expected list checks where the dividing lines are
// as well as the titles and their order.
QStringList titles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return titles;
}

// Looks for the exact title and returns null if no item has it, so callers can assert on the
// result.
QAction* action(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// QIcon has no comparison of its own. Drawn at one fixed size, two icons can be compared pixel by
// pixel as images.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(22).toImage();
}

} // namespace

// Walks a table of clicks, with a new application for each row. Every row starts with a delivered
// saying, then sets the unread flag and the popover as the row asks, clicks once, and checks menu,
// popover, route, flag and notifications together.
TEST(TrayTest, ClicksOnTheIcon)
{
    struct Case {
        const char* name;
        std::optional<Route> shownOn; // the popover before the click; none: hidden
        bool unread;
        QSystemTrayIcon::ActivationReason reason;
        Qt::KeyboardModifiers modifiers;
        bool menu;
        bool shownAfter;
        // Checked for a hidden popover too: closing it puts the route back to today, so a row that
        // closes the add form expects today here.
        Route routeAfter;
        bool unreadAfter;
    };
    const auto left = QSystemTrayIcon::Trigger;
    const auto right = QSystemTrayIcon::Context;
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Only a click that opens on today clears the flag. Closing the add form leaves it set,
    // because the saying was never on show, and modifiers other than Ctrl leave a left click as it
    // is.
    const Case cases[] = {
        {"left click opens today and reads it", std::nullopt, true, left, none, false, true, Route::today, false},
        {"left click opens today", std::nullopt, false, left, none, false, true, Route::today, false},
        {"left click closes today", Route::today, false, left, none, false, false, Route::today, false},
        {"left click closes the add form", Route::add, true, left, none, false, false, Route::today, true},
        {"shift does not change a left click", std::nullopt, true, left, Qt::ShiftModifier, false, true, Route::today,
         false},
        {"right click pops up the menu", std::nullopt, true, right, none, true, false, Route::today, true},
        {"right click leaves the popover as it is", Route::add, true, right, none, true, true, Route::add, true},
        {"ctrl left click pops up the menu", std::nullopt, true, left, ctrl, true, false, Route::today, true},
        {"ctrl left click leaves the popover as it is", Route::today, false, left, ctrl, true, true, Route::today,
         false},
        {"middle click does nothing", std::nullopt, true, QSystemTrayIcon::MiddleClick, none, false, false,
         Route::today, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running app({{"demo", QString("1")}});
        app.addSaying(QStringLiteral("Fortune favours the bold."));
        // The delivery is what sets the unread flag; without it the rows that expect a waiting
        // saying would mean nothing.
        ASSERT_TRUE(app.deliver());
        if (!c.unread)
            app.model().markRead();
        // Opening on today reads the saying by itself, so the rows that start on today start with
        // the flag already cleared.
        if (c.shownOn)
            app.delegate->showPopover(*c.shownOn);
        // Counted after the set-up, since showing the popover there may already have taken
        // notifications away; only the click itself is to be measured.
        const int removalsBefore = app.center->removals;

        app.delegate->statusItemClicked(c.reason, c.modifiers);

        // Null when the click brought up no menu, which is the expected outcome of a plain left
        // click.
        QMenu* menu = app.delegate->statusMenu();
        EXPECT_EQ(menu != nullptr && menu->isVisible(), c.menu);
        EXPECT_EQ(app.delegate->popover().isShown(), c.shownAfter);
        EXPECT_EQ(app.delegate->router().route(), c.routeAfter);
        EXPECT_EQ(app.model().hasUnread(), c.unreadAfter);
        // Opening on today takes the delivered notifications away too.
        const bool openedToday = !c.shownOn && c.shownAfter;
        EXPECT_EQ(app.center->removals > removalsBefore, openedToday);
        if (menu)
            menu->close();
    }
}

TEST(TrayTest, TheMenuIsBuiltAfreshOnEveryRightClick)
{
    Running app({{"demo", QString("1")}});
    // A menu set on the icon would pop up by itself; ours is built on the click.
    EXPECT_EQ(app.delegate->statusItem()->contextMenu(), nullptr);
    const QStringList expected = {
        QStringLiteral("Add a Saying\u2026"),
        QStringLiteral("Your Sayings\u2026"),
        QStringLiteral("Collections\u2026"),
        QStringLiteral("Settings\u2026"),
        QStringLiteral("---"),
        QStringLiteral("About Quillet"),
        QStringLiteral("Quit Quillet"),
    };

    app.delegate->statusItemClicked(QSystemTrayIcon::Context, {});
    // A QPointer turns null when its object is destroyed, which is how the test sees that a closed
    // menu is deleted and not kept.
    QPointer<QMenu> first = app.delegate->statusMenu();
    ASSERT_TRUE(first);
    EXPECT_EQ(titles(*first), expected);
    for (const QAction* item : first->actions())
        EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
    // Marks this menu: were it reused for the second click, the extra item would show up in the
    // titles.
    first->addAction(QStringLiteral("left over"));
    first->close();
    // The deletion need not happen within close(), so the event loop gets up to two seconds to
    // carry it out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));

    app.delegate->statusItemClicked(QSystemTrayIcon::Context, {});
    ASSERT_TRUE(app.delegate->statusMenu());
    EXPECT_EQ(titles(*app.delegate->statusMenu()), expected);
}

// Triggers the items as a user would after a right click. Three of them share the main window and
// differ only in its section, so the router is checked as well as the window.
TEST(TrayTest, MenuItemsOpenThePopoverAndTheWindows)
{
    struct Case {
        QString title;
        const char* window; // the window that opens, or none
        WindowRouter::Section section;
    };
    // About has a window of its own, and its row expects the router to be on the sayings section.
    const Case cases[] = {
        {QStringLiteral("Your Sayings\u2026"), "main", WindowRouter::Section::sayings},
        {QStringLiteral("Collections\u2026"), "main", WindowRouter::Section::collections},
        {QStringLiteral("Settings\u2026"), "main", WindowRouter::Section::settings},
        {QStringLiteral("About Quillet"), "about", WindowRouter::Section::sayings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // A new application for each row, so a window left open by an earlier one cannot satisfy
        // the check.
        Running app({{"demo", QString("1")}});
        app.delegate->statusItemClicked(QSystemTrayIcon::Context, {});
        QAction* item = action(*app.delegate->statusMenu(), c.title);
        ASSERT_TRUE(item);
        item->trigger();
        DismissableWindow* window = app.delegate->windows().window(QString::fromLatin1(c.window));
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(app.delegate->windowRouter().section(), c.section);
    }

    // Adding opens the popover rather than a window, so it is checked apart from the table.
    Running app({{"demo", QString("1")}});
    app.delegate->statusItemClicked(QSystemTrayIcon::Context, {});
    action(*app.delegate->statusMenu(), QStringLiteral("Add a Saying\u2026"))->trigger();
    EXPECT_TRUE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), Route::add);
    EXPECT_TRUE(app.delegate->openedToAdd());
}

TEST(TrayTest, TheClickThatClosesThePopupDoesNotReopenIt)
{
    Running app({{"demo", QString("1")}});
    app.delegate->statusItemClicked(QSystemTrayIcon::Trigger, {});
    ASSERT_TRUE(app.delegate->popover().isShown());

    // The popup closes itself on the press on the icon; the same click then reaches the icon.
    app.delegate->popover().performClose();
    // Coming right after the close, this click counts as the one that closed the popup and is
    // ignored. Without that rule a click on the icon could never close it: it would close and open
    // again at once.
    app.delegate->statusItemClicked(QSystemTrayIcon::Trigger, {});
    EXPECT_FALSE(app.delegate->popover().isShown());

    // Long enough for the earlier close to be forgotten, so the next click opens the popover as
    // usual.
    QTest::qWait(400);
    app.delegate->statusItemClicked(QSystemTrayIcon::Trigger, {});
    EXPECT_TRUE(app.delegate->popover().isShown());
}

// How the popover was opened decides what finishing does. Opened on the form it closes, even after
// a visit to today in between; the next test covers the opposite case.
TEST(TrayTest, OpenedDirectlyOnTheAddFormFinishingClosesThePopover)
{
    Running app({{"demo", QString("1")}});
    app.addSaying(QStringLiteral("Haste makes waste."));
    ASSERT_TRUE(app.deliver());

    app.delegate->showPopover(Route::add);
    EXPECT_TRUE(app.delegate->openedToAdd());
    EXPECT_TRUE(app.model().hasUnread()); // the add form does not read today's saying
    SayingDraft draft;
    draft.text = QStringLiteral("Half typed");
    app.delegate->router().setDraft(draft);
    // Switching to today while open keeps how it was opened.
    app.delegate->showPopover(Route::today);
    EXPECT_TRUE(app.delegate->openedToAdd());
    EXPECT_FALSE(app.model().hasUnread());
    app.delegate->showPopover(Route::add);

    // Besides closing, this must reset the route and drop the half-typed draft, or the next
    // opening would start from both.
    app.delegate->popoverActions().finishAdding();
    EXPECT_FALSE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), Route::today);
    EXPECT_TRUE(app.delegate->router().draft().text.isEmpty());
}

TEST(TrayTest, OpenedOnTodayFinishingGoesBackToToday)
{
    Running app({{"demo", QString("1")}});
    app.addSaying(QStringLiteral("Haste makes waste."));
    app.delegate->showPopover(Route::today);
    EXPECT_FALSE(app.delegate->openedToAdd());
    // Moves to the form inside the open popover, so openedToAdd stays false and finishing will
    // lead back to today.
    app.delegate->popoverActions().startAdding();
    EXPECT_EQ(app.delegate->router().route(), Route::add);
    EXPECT_FALSE(app.delegate->openedToAdd());

    // A saying arrives while the add form is open: it is posted and stays unread.
    ASSERT_TRUE(app.deliver());
    EXPECT_TRUE(app.model().hasUnread());
    // Taken after the delivery and before finishing, so the increase checked below comes from the
    // return to today.
    const int removalsBefore = app.center->removals;

    app.delegate->popoverActions().finishAdding();
    EXPECT_TRUE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), Route::today);
    // Coming back to today reads the saying just as opening on it does, and takes its notification
    // away.
    EXPECT_FALSE(app.model().hasUnread());
    EXPECT_GT(app.center->removals, removalsBefore);
}

TEST(TrayTest, ClosingThePopoverThrowsAnUnfinishedDraftAway)
{
    Running app({{"demo", QString("1")}});
    app.delegate->showPopover(Route::add);
    SayingDraft draft;
    draft.text = QStringLiteral("Never finished");
    app.delegate->router().setDraft(draft);

    // Closing does the tidying itself: the route is back on today before anything is opened again.
    app.delegate->popover().performClose();
    EXPECT_EQ(app.delegate->router().route(), Route::today);
    app.delegate->showPopover(Route::add);
    EXPECT_TRUE(app.delegate->router().draft().text.isEmpty());
}

// Leaves the form by each way out, once opened by itself and once from today. Only Escape on a
// form reached from today keeps the popover open; a click elsewhere closes it in both cases. The
// draft is lost every time.
TEST(TrayTest, ADraftIsDroppedByACancelOrAClickElsewhereAndNothingIsAdded)
{
    struct Case {
        const char* name;
        Route openedOn; // add: straight onto the form; today: its add button pressed
        std::function<void(Popover&)> leave;
        bool staysOpen;
    };
    // Returns a function that remembers its key, so the table can hold key presses and clicks
    // alike as one type.
    const auto press = [](Qt::Key key) {
        return [key](Popover& popover) {
            QWidget* focused = QApplication::focusWidget();
            // The focus can be nowhere or in another window; the key then goes to the popover
            // itself.
            QTest::keyClick(focused && popover.isAncestorOf(focused) ? focused : &popover, key);
        };
    };
    const auto clickElsewhere = [](Popover& popover) {
        // Forty pixels left of the popover's edge, at half its height: a press outside, which a
        // popup receives because it has the mouse to itself.
        QTest::mouseClick(&popover, Qt::LeftButton, {}, QPoint(-40, popover.height() / 2));
    };
    const Case cases[] = {
        {"Escape on the form opened by itself", Route::add, press(Qt::Key_Escape), false},
        {"Escape on the form opened from today", Route::today, press(Qt::Key_Escape), true},
        {"a click elsewhere", Route::add, clickElsewhere, false},
        {"a click elsewhere, the form opened from today", Route::today, clickElsewhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running app({{"demo", QString("1")}});
        app.addSaying(QStringLiteral("Kept before."));
        app.model().ensureCurrent(clock::now());
        Popover& popover = app.delegate->popover();
        app.delegate->showPopover(c.openedOn);
        // For the rows opened on today this is the step to the form; for the others the route is
        // add already and nothing changes.
        app.delegate->router().setRoute(Route::add);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
        QCoreApplication::processEvents();
        SayingDraft draft;
        draft.text = QStringLiteral("Never finished");
        app.delegate->router().setDraft(draft);

        c.leave(popover);
        QCoreApplication::processEvents();
        EXPECT_EQ(popover.isShown(), c.staysOpen);
        EXPECT_EQ(app.delegate->router().route(), Route::today);
        EXPECT_TRUE(app.delegate->router().draft().text.isEmpty());
        // Only "Kept before." is stored, so the draft was not saved on the way out.
        EXPECT_EQ(app.model().store().sayings().size(), 1);
        // One row leaves the popover open on purpose; it is closed here before the application
        // goes away.
        popover.performClose();
    }
}

TEST(TrayTest, TabGoesThroughTheTodayPageAsItIsDrawnEveryStopNamed)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> sayings; // text and credit
        // Only the first stops are compared with this list. What follows on the page is checked
        // for names and positions, not against fixed names.
        QStringList header;                         // the header's stops, left to right
    };
    const Case cases[] = {
        {"a saying shown",
         {{QStringLiteral("Fortune favours the bold."), QStringLiteral("Virgil")},
          {QStringLiteral("Still waters run deep."), QString()}},
         {"another", "sayingMenu", "add", "settings"}},
        {"nothing to show", {}, {"add", "settings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running app({{"demo", QString("1")}});
        for (const auto& [text, credit] : c.sayings) {
            SayingDraft draft;
            draft.text = text;
            draft.credit = credit;
            app.model().add(draft, clock::now());
        }
        app.model().ensureCurrent(clock::now());
        app.delegate->showPopover(Route::today);
        Popover& popover = app.delegate->popover();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
        // Handling one event can queue others, such as a rebuild followed by a new layout, so the
        // loop is run several times.
        const auto settle = [] {
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
        };
        settle();
        // With nothing focused the first Tab lands on the first stop; a focus set beforehand would
        // shift the whole round.
        ASSERT_EQ(popover.focusWidget(), nullptr);

        // Round the page once with Tab, from nothing focused back to the first stop.
        const auto press = [&](Qt::Key key) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused && popover.isAncestorOf(focused) ? focused : &popover, key);
            settle();
            return QApplication::focusWidget();
        };
        QList<QWidget*> stops;
        // Ends when a stop comes up again, when nothing has the focus, or after 40 stops, so a
        // broken tab order cannot keep the test running forever. The repeated stop is not added
        // but keeps the focus, and the way back starts from there.
        for (QWidget* stop = press(Qt::Key_Tab); stop && !stops.contains(stop) && stops.size() < 40;
             stop = press(Qt::Key_Tab))
            stops.append(stop);
        // Asserted first, so a round that broke off early is reported as such and not as a wrong
        // order.
        ASSERT_GE(stops.size(), qsizetype(c.header.size()));

        QStringList names;
        for (QWidget* stop : stops) {
            // Widgets without an object name go by their class name, so that a failure can still
            // say which stop it means.
            const QString name = stop->objectName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className())
                                                              : stop->objectName();
            names.append(name);
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(popover.content()->isAncestorOf(stop)) << "a stop on the page, not around it";
            EXPECT_TRUE(stop->isVisible());
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name).isEmpty());
        }
        EXPECT_EQ(names.mid(0, c.header.size()).join(", ").toStdString(), c.header.join(", ").toStdString())
            << names.join(", ").toStdString();
        // As drawn: each stop beside the one before on its right, or below it.
        for (qsizetype i = 1; i < stops.size(); ++i) {
            const QRect before(stops.at(i - 1)->mapTo(&popover, QPoint(0, 0)), stops.at(i - 1)->size());
            const QRect after(stops.at(i)->mapTo(&popover, QPoint(0, 0)), stops.at(i)->size());
            // Two stops share a line when their vertical spans overlap: 10 to 40 and 20 to 50 do,
            // 10 to 40 and 50 to 80 do not. On one line the later stop must lie to the right,
            // otherwise its top must be lower.
            const bool sameLine = after.top() < before.bottom() && before.top() < after.bottom();
            EXPECT_TRUE(sameLine ? after.left() >= before.right() : after.top() > before.top())
                << names.at(i).toStdString() << " after " << names.at(i - 1).toStdString();
        }
        // Shift+Tab goes back the same way.
        QList<QWidget*> back;
        // The focus is on the first stop again. With stops A, B and C, Shift+Tab visits C, B and
        // A; putting each in front gives A, B, C, the order of the way there.
        for (qsizetype i = 0; i < stops.size(); ++i)
            back.prepend(press(Qt::Key_Backtab));
        EXPECT_EQ(back, stops);
        popover.performClose();
        settle();
    }
}

TEST(TrayTest, TheFlameFollowsTheUnreadFlag)
{
    Running app({{"demo", QString("1")}});
    QSystemTrayIcon* icon = app.delegate->statusItem();
    // The two pictures must differ, or the comparisons below would pass whichever icon was set.
    ASSERT_NE(picture(AppDelegate::statusIcon(true)), picture(AppDelegate::statusIcon(false)));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Quillet"));
    EXPECT_EQ(picture(icon->icon()), picture(AppDelegate::statusIcon(false)));

    app.addSaying(QStringLiteral("Still waters run deep."));
    ASSERT_TRUE(app.deliver());
    // The icon may follow the flag a little later, so the test waits for the tooltip and only then
    // compares the picture.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return icon->toolTip() == QStringLiteral("Quillet, a new saying is waiting"); }, 2000));
    EXPECT_EQ(picture(icon->icon()), picture(AppDelegate::statusIcon(true)));

    // Opening on today reads the saying, which must bring back both the plain tooltip and the
    // plain icon.
    app.delegate->showPopover(Route::today);
    EXPECT_TRUE(QTest::qWaitFor([&] { return icon->toolTip() == QStringLiteral("Quillet"); }, 2000));
    EXPECT_EQ(picture(icon->icon()), picture(AppDelegate::statusIcon(false)));
}

TEST(TrayTest, WithoutATrayASecondLaunchShowsThePopoverAtTheTopRight)
{
    Running app({{"demo", QString("1")}});
    // The offscreen platform has no tray, as a desktop without one.
    ASSERT_TRUE(app.delegate->statusItem()->geometry().isEmpty());
    // Stands for the second launch: the request goes to the running application, which has no icon
    // position to place the popover by.
    app.delegate->open({}, QStringLiteral("today"));
    ASSERT_TRUE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), Route::today);
    // The available area leaves out panels and docks, so the popover is measured against the space
    // it may really use.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = app.delegate->popover().geometry();
    EXPECT_LE(available.right() - frame.right(), 16);
    EXPECT_GE(frame.right(), available.right() - 16);
    EXPECT_LE(frame.top() - available.top(), 16);
    EXPECT_GE(frame.left(), available.left());
}

// The second argument keeps the application from launching. A request made then is dropped, not
// put off: the route stays on today too.
TEST(TrayTest, BeforeLaunchThePopoverDoesNotOpen)
{
    Running app({}, false);
    app.delegate->showPopover(Route::add);
    EXPECT_FALSE(app.delegate->popover().isShown());
    EXPECT_EQ(app.delegate->router().route(), Route::today);
}

TEST(TrayTest, APopoverTallerThanTheScreenFitsAndScrolls)
{
    Running app({{"demo", QString("1")}});
    // About 3,400 characters: far taller than the screen at the popover's width.
    QString text;
    // The sentence is 65 characters long with its final space, so 53 rounds give 3,445 characters.
    while (text.size() < 3400)
        text += QStringLiteral("The longest journey begins with a single step, and then another. ");
    app.addSaying(text);
    app.model().ensureCurrent(clock::now());
    ASSERT_TRUE(app.model().current());
    // The model stores the text without the space at its end, so the comparison trims it as well.
    ASSERT_EQ(app.model().current()->text, text.trimmed());
    app.delegate->showPopover(Route::today);
    Popover& popover = app.delegate->popover();
    ASSERT_TRUE(popover.isShown());
    auto* scroll = popover.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The page shows the saying once control returns to the event loop; the popover follows.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bar->isVisible() && popover.content()->height() > popover.height(); }, 2000));

    const QRect available = popover.screen()->availableGeometry();
    // The whole frame must lie inside the available area; checking the height alone would miss a
    // popover pushed over an edge.
    EXPECT_TRUE(available.contains(popover.geometry()))
        << popover.height() << " high at " << popover.y() << " on " << available.height();
    // The page is whole inside, and scrolls down to its last line.
    bar->setValue(bar->maximum());
    // Scrolled to the end, the page's lower edge must meet the popover's. A page 2,000 high in a
    // popover of 600 scrolls by 1,400, which puts its lower edge at 600; one pixel is allowed for
    // rounding.
    const QPoint bottom = popover.content()->mapTo(&popover, QPoint(0, popover.content()->height()));
    EXPECT_LE(std::abs(bottom.y() - popover.height()), 1);
    popover.grab().save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/popover-long-saying.png"));

    // A short saying brings the popover back to the page's own height.
    app.addSaying(QStringLiteral("Brevity is the soul of wit."));
    // Adding the short saying did not replace the long one, so the current one is still the long
    // one. Removing it leaves the short one as the only choice.
    app.model().remove(*app.model().currentID(), clock::now());
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover.height() == popover.content()->height(); }, 2000))
        << popover.height() << " " << popover.content()->height();
    // With the page at its own height nothing is left to scroll, so the bar must go as well.
    EXPECT_FALSE(bar->isVisible());
}
