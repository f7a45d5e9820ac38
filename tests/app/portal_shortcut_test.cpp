// The add shortcut of a Wayland session, bound through a desktop portal on a private bus: what
// the popover's pages say about it and what a press does.

#include "app/add_saying_view.h"
#include "app/popover.h"
#include "app/popover_view.h"
#include "app/window_manager.h"
#include "platform/portal_hot_key.h"
#include "support/fake_portal.h"
#include "support/log_capture.h"
#include "support/private_bus.h"
#include "support/running_app.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The application with its add shortcut bound through the portal on the bus.
struct OnPortal : Running {
    // Gives the application a factory that binds its add shortcut over this bus. The factory holds
    // the bus by reference, so the tests declare the bus first and it is destroyed last.
    explicit OnPortal(PrivateBus& bus)
        : Running({{"demo", QString("1")}}, true, [&bus](const QString& description, std::function<void()> action) {
              return PortalHotKey::forAddShortcut(bus.connect(), description, std::move(action));
          })
    {}

    // The portal's answer comes later over the bus, so this waits up to five seconds for the
    // shortcut to leave the pending state, whether bound or refused. Call it before checking any
    // key text; it returns false when time runs out.
    bool settled()
    {
        return QTest::qWaitFor([&] { return delegate->hotKey()->state() != HotKey::State::pending; }, 5000);
    }

    // Looked up on each call rather than kept, so after a change of route it gives the page now
    // shown.
    QWidget* page() const { return qobject_cast<PopoverView*>(delegate->popover().content())->page(); }
    QString addButtonTip() const
    {
        return delegate->popover().content()->findChild<QAbstractButton*>(QStringLiteral("add"))->toolTip();
    }
    QString firstAddDetail() const
    {
        return delegate->popover()
            .content()
            ->findChild<QAbstractButton*>(QStringLiteral("addFirst"))
            ->accessibleDescription();
    }
    QLabel* hint() const { return page()->findChild<QLabel*>(QStringLiteral("hint")); }
    // What the library window's settings name as the add shortcut.
    QString settingsShortcut()
    {
        // Opens the library window as a side effect; it has to come first, since the label is
        // searched for inside that window.
        delegate->showSettings();
        const QLabel* keys = delegate->windows().window(QStringLiteral("main"))->findChild<QLabel*>(
            QStringLiteral("addShortcut"));
        return keys ? keys->text() : QStringLiteral("(no row)");
    }
};

// Compares level, category and the whole text, so a line that merely contains the words does not
// count.
bool loggedCritical(const LogCapture& log, const char* line)
{
    return log.lines.contains(LogCapture::Line{QtCriticalMsg, "studio.velmora.quillet.app", QString::fromUtf8(line)});
}

} // namespace

TEST(PortalShortcutTest, TheBoundShortcutOpensTheAddFormAndThePagesNameTheKeysTheDesktopChose)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus);
    // Set before the application exists, because the shortcut is bound while the application is
    // being set up.
    portal.triggerDescription = QStringLiteral("Ctrl+Alt+Q");
    // Also made before the application, so that an error logged during binding is caught.
    LogCapture log;
    OnPortal app(bus);
    ASSERT_TRUE(app.settled());
    ASSERT_TRUE(app.delegate->hotKey()->isRegistered());
    EXPECT_EQ(app.delegate->router().addShortcutText(), "Ctrl+Alt+Q");
    EXPECT_EQ(app.addButtonTip(), "Add a saying. Ctrl+Alt+Q does this from anywhere.");
    EXPECT_EQ(app.firstAddDetail(), "Ctrl+Alt+Q");
    EXPECT_EQ(app.settingsShortcut(), "Ctrl+Alt+Q");
    EXPECT_EQ(log.count(QtCriticalMsg, QLatin1StringView("studio.velmora.quillet.app")), 0) << log.text().toStdString();

    // The popover must start out hidden, or finding it shown after the press would prove nothing.
    ASSERT_FALSE(app.delegate->popover().isShown());
    portal.activate(QStringLiteral("add-saying"));
    // The press travels over the bus, so the route changes some time after activate returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.delegate->router().route() == PopoverRouter::Route::add; }, 3000));
    EXPECT_TRUE(app.delegate->popover().isShown());
    ASSERT_NE(qobject_cast<AddSayingView*>(app.page()), nullptr);
    ASSERT_NE(app.hint(), nullptr);
    EXPECT_TRUE(app.hint()->isVisible());
    EXPECT_EQ(app.hint()->text(),
              "Press Ctrl+Alt+Q anywhere on your computer to catch a saying the moment you hear it. "
              "The saying alone is enough.");
    app.delegate->popover().grab().save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/portal-shortcut-add-form.png"));
    app.delegate->popover().performClose();
}

TEST(PortalShortcutTest, WithoutABoundShortcutTheHintsAreLeftOutAndTheLogSaysWhy)
{
    // The response is used only when there is a portal; the case without one leaves the bus with
    // no such service.
    struct Case {
        bool portal;
        uint response;
        const char* line;
    };
    const Case cases[] = {
        {true, 1, "The add shortcut was not registered: the user declined it."},
        {false, 0, "The add shortcut was not registered: no desktop portal answers on the session bus."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        std::unique_ptr<FakePortal> portal;
        if (c.portal) {
            portal = std::make_unique<FakePortal>(bus);
            portal->bindResponse = c.response;
        }
        LogCapture log;
        OnPortal app(bus);
        // A refused or unanswered binding must settle too, not stay pending.
        ASSERT_TRUE(app.settled());
        EXPECT_TRUE(loggedCritical(log, c.line)) << log.text().toStdString();
        EXPECT_EQ(app.delegate->router().addShortcutText(), QString());
        EXPECT_EQ(app.addButtonTip(), "Add a saying");
        EXPECT_EQ(app.firstAddDetail(), QString());
        EXPECT_EQ(app.settingsShortcut(), "None");

        // Opened directly, as there is no shortcut to press.
        app.delegate->showPopover(PopoverRouter::Route::add);
        ASSERT_NE(qobject_cast<AddSayingView*>(app.page()), nullptr);
        ASSERT_NE(app.hint(), nullptr);
        // The label is still part of the form, which is why it is found first and then checked to
        // be hidden.
        EXPECT_FALSE(app.hint()->isVisible());
        if (c.portal)
            app.delegate->popover().grab().save(
                QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/portal-shortcut-declined.png"));
        app.delegate->popover().performClose();
    }
}
