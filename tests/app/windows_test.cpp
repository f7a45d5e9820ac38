// The library and about windows, and their menu bar.

#include "app/app_delegate.h"

#include "app/main_menu.h"
#include "app/popover.h"
#include "app/window_manager.h"
#include "library/settings_view.h"
#include "library/window_router.h"
#include "platform/realtime_timer.h"

#include "support/printers.h"
#include "support/running_app.h"
#include "ui/wrapping_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// One row for each window, with a pointer to the delegate method that opens it, so the same checks
// run over both windows.
struct WindowCase {
    const char* identifier;
    void (AppDelegate::*open)();
    QString title;
    // The size wanted for the central widget, without menu bar or frame; a small screen cuts it
    // down.
    QSize contentSize;
};

const WindowCase windowCases[] = {
    {"main", &AppDelegate::showWindow, QStringLiteral("Quillet"), QSize(620, 640)},
    {"about", &AppDelegate::showAbout, QStringLiteral("About Quillet"), QSize(620, 780)},
};

// Calls the row's opener, then asks the window manager for the window by its identifier. Returns
// null when none is registered, so callers assert on the result. The exposure check is an EXPECT
// because ASSERT only works in functions that return void.
DismissableWindow* openWindow(Running& app, const WindowCase& c)
{
    (app.delegate.get()->*c.open)();
    DismissableWindow* window = app.delegate->windows().window(QString::fromLatin1(c.identifier));
    if (window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    return window;
}

// Each item as "title<TAB>shortcut", "---" for a separator, menu by menu.
QStringList menuItems(const QMenuBar& bar)
{
    QStringList items;
    for (const QAction* top : bar.actions()) {
        items << QStringLiteral("[%1]").arg(top->text());
        for (const QAction* item : top->menu()->actions()) {
            // An item without a shortcut keeps its tab, as in "About Quillet<TAB>", and the key
            // filter in the menu bar test relies on that. PortableText spells the keys the same on
            // any platform and in any language.
            items << (item->isSeparator()
                          ? QStringLiteral("---")
                          : item->text() + QLatin1Char('\t') + item->shortcut().toString(QKeySequence::PortableText));
        }
    }
    return items;
}

// Finds the first item with exactly this title, looking through the menus in order. The tests
// trigger the result unchecked, so the title has to exist in the bar.
QAction* item(const QMenuBar& bar, const QString& title)
{
    for (const QAction* top : bar.actions()) {
        for (QAction* action : top->menu()->actions()) {
            if (action->text() == title)
                return action;
        }
    }
    return nullptr;
}

} // namespace

TEST(WindowsTest, EachWindowHasItsIdentifierTitleAndContentSizeWithinTheScreen)
{
    for (const WindowCase& c : windowCases) {
        SCOPED_TRACE(c.identifier);
        Running app({{"demo", QString("1")}});
        DismissableWindow* window = openWindow(app, c);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->objectName(), QString::fromLatin1(c.identifier));
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_TRUE(window->isVisible());
        // The content has its size where the screen has room for it; the window, title bar and
        // all, never leaves the screen's available area (the test screen is lower than both).
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->frameGeometry()));
        // The about window has no menu widget, so nothing is taken off the height there.
        const int menuHeight = window->menuWidget() ? window->menuWidget()->height() : 0;
        // boundedTo takes the smaller value of each dimension. With 800 by 600 available and a
        // menu 25 high, a wanted 620 by 640 becomes 620 by 575.
        EXPECT_EQ(window->centralWidget()->size(), c.contentSize.boundedTo(available.size() - QSize(0, menuHeight)));
        // With no saved frame the window is centred.
        EXPECT_LE(std::abs(window->frameGeometry().center().x() - available.center().x()), 3);
        EXPECT_LE(std::abs(window->frameGeometry().center().y() - available.center().y()), 3);
        // Opening again brings up the same window.
        (app.delegate.get()->*c.open)();
        EXPECT_EQ(app.delegate->windows().window(QString::fromLatin1(c.identifier)), window);
    }
}

TEST(WindowsTest, AClosedWindowKeepsItsFrameAndIsBuiltAfreshThere)
{
    for (const WindowCase& c : windowCases) {
        SCOPED_TRACE(c.identifier);
        Running app({{"demo", QString("1")}});
        // A QPointer turns null when the window is destroyed, which tells a released window from
        // one that is merely hidden.
        QPointer<DismissableWindow> first = openWindow(app, c);
        ASSERT_TRUE(first);
        // Away from the centre and smaller than both default sizes, so a window that ignored the
        // saved frame could not match it by chance.
        const QRect frame(30, 40, 600, 470);
        first->setGeometry(frame);
        first->close();

        // The manager forgets the window as soon as it is closed, while the object itself is
        // deleted later, hence the wait further down.
        EXPECT_EQ(app.delegate->windows().window(QString::fromLatin1(c.identifier)), nullptr);
        // The frame is stored under "window." and the identifier, for example "window.main".
        EXPECT_TRUE(app.standard.data(QStringLiteral("window.") + QString::fromLatin1(c.identifier)).has_value());
        EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000)) << "the closed window is released";

        DismissableWindow* second = openWindow(app, c);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->geometry(), frame);
    }
}

TEST(WindowsTest, EscapeClosesAWindow)
{
    for (const WindowCase& c : windowCases) {
        SCOPED_TRACE(c.identifier);
        Running app({{"demo", QString("1")}});
        QPointer<DismissableWindow> window = openWindow(app, c);
        ASSERT_TRUE(window);
        // The key goes to the content first, which leaves it to the window.
        QTest::keyClick(window->centralWidget(), Qt::Key_Escape);
        // The pointer is tested first, because the window may already be deleted by now.
        EXPECT_FALSE(window && window->isVisible());
        EXPECT_EQ(app.delegate->windows().window(QString::fromLatin1(c.identifier)), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));

        // Closing by key must leave the manager able to open the window again.
        ASSERT_TRUE(openWindow(app, c));
    }
}

// Windows have no parent: the delegate takes those still open, and those just closed, with it.
TEST(WindowsTest, WindowsGoWithTheDelegate)
{
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed just before" : "open");
        // Declared outside the inner block so that the pointers outlive the app and can be checked
        // after it is gone.
        QList<QPointer<DismissableWindow>> windows;
        {
            Running app({{"demo", QString("1")}});
            for (const WindowCase& c : windowCases)
                windows.append(openWindow(app, c));
            if (closeFirst) {
                // These windows are closed but may still be waiting for their deletion; no event
                // loop turns between here and the end of the block.
                for (const QPointer<DismissableWindow>& window : std::as_const(windows))
                    window->close();
            }
        }
        // Checked without a wait: destroying the app has to destroy the windows itself and may not
        // leave them to a later turn of the event loop.
        for (const QPointer<DismissableWindow>& window : std::as_const(windows))
            EXPECT_TRUE(window.isNull());
    }
}

TEST(WindowsTest, TheMenuBarHasItsItemsAndShortcuts)
{
    Running app({{"demo", QString("1")}});
    app.delegate->showWindow();
    DismissableWindow* window = app.delegate->windows().window(QStringLiteral("main"));
    ASSERT_TRUE(window);
    auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
    ASSERT_TRUE(bar);
    // In the order of the bar, as menuItems builds it: a heading in brackets, then the items of
    // that menu.
    const QStringList expected = {
        QStringLiteral("[Quillet]"),
        QStringLiteral("About Quillet\t"),
        QStringLiteral("---"),
        QStringLiteral("Settings\u2026\tCtrl+,"),
        QStringLiteral("---"),
        QStringLiteral("Quit Quillet\tCtrl+Q"),
        QStringLiteral("[Edit]"),
        QStringLiteral("Undo\tCtrl+Z"),
        QStringLiteral("Redo\tCtrl+Shift+Z"),
        QStringLiteral("---"),
        QStringLiteral("Cut\tCtrl+X"),
        QStringLiteral("Copy\tCtrl+C"),
        QStringLiteral("Paste\tCtrl+V"),
        QStringLiteral("Select All\tCtrl+A"),
        QStringLiteral("[Window]"),
        QStringLiteral("Close\tCtrl+W"),
    };
    EXPECT_EQ(menuItems(*bar), expected);

    // The about window shows no menu bar but answers the same keys.
    app.delegate->showAbout();
    DismissableWindow* about = app.delegate->windows().window(QStringLiteral("about"));
    ASSERT_TRUE(about);
    EXPECT_EQ(about->menuWidget(), nullptr);
    // A menu bar may exist as a child of the window as long as it stays out of sight.
    for (const QMenuBar* hidden : about->findChildren<QMenuBar*>())
        EXPECT_FALSE(hidden->isVisible());
    QStringList keys;
    // The window carries the actions itself, since that is how their shortcuts work without a
    // visible bar.
    for (const QAction* action : about->actions())
        keys << action->text() + QLatin1Char('\t') + action->shortcut().toString(QKeySequence::PortableText);
    QStringList expectedKeys;
    for (const QString& entry : expected) {
        if (!entry.endsWith(QLatin1Char('\t')) && entry.contains(QLatin1Char('\t')))
            expectedKeys << entry;
    }
    EXPECT_EQ(keys, expectedKeys);
}

TEST(WindowsTest, MenuItemsAct)
{
    Running app({{"demo", QString("1")}});
    app.delegate->showAbout();
    DismissableWindow* about = app.delegate->windows().window(QStringLiteral("about"));
    ASSERT_TRUE(about);
    // Qt delivers shortcuts to the active window, so the key below would do nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));

    // Ctrl+, in any window opens the library window on Settings.
    QTest::keyClick(about, Qt::Key_Comma, Qt::ControlModifier);
    DismissableWindow* library = app.delegate->windows().window(QStringLiteral("main"));
    ASSERT_TRUE(library);
    EXPECT_EQ(app.delegate->windowRouter().section(), WindowRouter::Section::settings);

    // About Quillet brings the about window back up; Close closes the window it belongs to.
    item(*qobject_cast<QMenuBar*>(library->menuWidget()), QStringLiteral("About Quillet"))->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(about));
    // Sent to the about window while the library is open too: only the window with the key may
    // close.
    QTest::keyClick(about, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(app.delegate->windows().window(QStringLiteral("about")), nullptr);
    EXPECT_NE(app.delegate->windows().window(QStringLiteral("main")), nullptr);
}

TEST(WindowsTest, EditItemsWorkOnTheFocusedField)
{
    Running app({{"demo", QString("1")}});
    // A bare window with one line edit, so the edit items are tested on their own, away from the
    // app's real windows.
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    QMenuBar* bar = MainMenu::make(*app.delegate, &window);
    window.setMenuBar(bar);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The edit items look for the focused widget when they are triggered, so the field needs the
    // focus before any of them.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("carpe diem"));

    item(*bar, QStringLiteral("Undo"))->trigger();
    // One Undo clears the whole phrase, because QLineEdit joins characters typed in a row into a
    // single step.
    EXPECT_EQ(field->text(), QString());
    item(*bar, QStringLiteral("Redo"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("carpe diem"));
    // The same round trip by keyboard: Ctrl+Z and Ctrl+Shift+Z cancel out, so the text ends as it
    // began.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), QStringLiteral("carpe diem"));

    item(*bar, QStringLiteral("Select All"))->trigger();
    // Needs the selection made just before, and leaves the phrase on the clipboard for the two
    // pastes.
    item(*bar, QStringLiteral("Cut"))->trigger();
    EXPECT_EQ(field->text(), QString());
    item(*bar, QStringLiteral("Paste"))->trigger();
    // The cursor stands after the pasted text, so the second paste is appended rather than
    // replacing the first.
    item(*bar, QStringLiteral("Paste"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("carpe diemcarpe diem"));
}

TEST(WindowsTest, ASectionActionWhileTheLibraryIsOpenSwitchesAndRaisesIt)
{
    Running app({{"demo", QString("1")}});
    app.delegate->showLibrary();
    DismissableWindow* library = app.delegate->windows().window(QStringLiteral("main"));
    ASSERT_TRUE(library);
    EXPECT_EQ(app.delegate->windowRouter().section(), WindowRouter::Section::sayings);
    app.delegate->showAbout();
    DismissableWindow* about = app.delegate->windows().window(QStringLiteral("about"));
    // With the about window in front, the library can only become active again if the section
    // action raises it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));

    app.delegate->showCollections();
    // The same pointer as before: the open window is switched, not replaced.
    EXPECT_EQ(app.delegate->windows().window(QStringLiteral("main")), library);
    EXPECT_EQ(app.delegate->windowRouter().section(), WindowRouter::Section::collections);
    EXPECT_TRUE(QTest::qWaitForWindowActive(library));
    // The section is also written to the defaults, under its name.
    EXPECT_EQ(app.standard.string(QStringLiteral("windowSection")), QStringLiteral("collections"));
}

TEST(WindowsTest, OpeningAWindowClosesThePopover)
{
    for (const WindowCase& c : windowCases) {
        SCOPED_TRACE(c.identifier);
        Running app({{"demo", QString("1")}});
        // Starts on the add page with a draft under way, so that the return to today's page can be
        // seen and is shown not to depend on an empty draft.
        app.delegate->showPopover(PopoverRouter::Route::add);
        SayingDraft draft;
        draft.text = QStringLiteral("Half typed");
        app.delegate->router().setDraft(draft);
        ASSERT_TRUE(openWindow(app, c));
        EXPECT_FALSE(app.delegate->popover().isShown());
        EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
    }
}

TEST(WindowsTest, TheSettingsPaneReachesTheTickTheNotifierAndTheAboutWindow)
{
    Running app({{"demo", QString("1")}});
    // Set before the pane opens. The pane learns it with a delay, hence the wait before its
    // permission is compared.
    app.center->status = NotificationAuthorization::denied;
    app.delegate->showSettings();
    DismissableWindow* window = app.delegate->windows().window("main");
    ASSERT_NE(window, nullptr);
    auto* pane = window->findChild<SettingsView*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->permission() == NotificationPermission::denied; }, 3000));

    // Finds a button of the pane by object name and clicks it near its left edge. A radio button
    // or check box reacts only over its indicator and text, so the middle of a wide one could
    // miss. A failed ASSERT leaves only this lambda, not the test.
    const auto click = [&](const char* name) {
        auto* button = pane->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(10, button->width() / 2), button->height() / 2));
    };
    // Every return is driven by presence alone: no timer; set times arm it again.
    click("arrival.everyReturn");
    EXPECT_EQ(app.model().schedule().arrival, Schedule::Arrival::everyReturn);
    // Checked right after the click, so the timer has to stop within the handling of the click
    // itself.
    EXPECT_FALSE(app.delegate->timer().isActive());
    click("arrival.setTimes");
    EXPECT_TRUE(app.delegate->timer().isActive());

    // The sync row leads to the server's set-up, and with none set up its caption says so.
    const auto* server = pane->findChild<QPushButton*>(QStringLiteral("syncServer"));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->text(), QString::fromUtf8("Sync server\u2026"));
    const auto* words = pane->findChild<WrappingText*>(QStringLiteral("syncWords"));
    ASSERT_NE(words, nullptr);
    // The caption is polled because its words may arrive after the pane is shown.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return words->text() == QString::fromUtf8("Set up your server with the \u201cSync server\u2026\u201d "
                                                      "button, and your list will follow you.");
        },
        3000))
        << words->text().toStdString();

    click("about");
    EXPECT_NE(app.delegate->windows().window("about"), nullptr);
}
