// The add shortcut on a private X server: grabbing, a key held by another program, presses
// through XTEST (xdotool), and the launch step that registers it.

#include "platform/x11_hot_key.h"

#include "platform/app_bus.h"

#include "app/app_delegate.h"
#include "app/notifier.h"
#include "app/popover.h"
#include "app/popover_view.h"
#include "app/add_saying_view.h"
#include "app/presence.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "support/fake_notification_center.h"
#include "platform/presence_events.h"
#include "platform/realtime_timer.h"

#include "support/log_capture.h"
#include "support/printers.h"

#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillet;

namespace {

// For plain Latin letters the X key symbol has the same value as the character.
constexpr xcb_keysym_t kSym = 'k';

// The platform plugin is named "xcb" only when Qt talks to an X server, which grabbing keys needs.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool hasXdotool()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Presses keys through xdotool ("super+shift+k", "Num_Lock").
void press(const QStringList& keys)
{
    // Keys given as separate arguments are pressed one after another. A failed assertion here
    // leaves only this helper, and the calling test goes on.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys), 0);
}

// Another program on the same X server, holding keys of its own.
class OtherProgram {
public:
    // Opens a connection of its own, because the server gives a grab to one client and would not
    // see a conflict within the same connection. The display comes from the environment.
    OtherProgram() : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kSym);
        // A symbol can sit on several keys, and the first one is used. The list belongs to the
        // caller and is released with free.
        k_ = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
    }
    // Closing the connection also releases its grabs, so a key is held just as long as this object
    // lives. Copying is ruled out because two copies would close the same connection.
    ~OtherProgram() { xcb_disconnect(connection_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Grabs K with the modifiers; whether the server allowed it.
    bool grab(uint16_t modifiers)
    {
        // The checked request waits for the server's answer, so the result is known on return. A
        // key that another client already holds with the same modifiers comes back as an error.
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers, k_,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_keycode_t k_ = 0;
};

// Super is Mod4, NumLock Mod2 in Xvfb's keyboard map.
constexpr uint16_t superShift = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;
// X counts the lock keys among the modifiers, and a grab matches only the exact set. One shortcut
// therefore needs four grabs: plain, with NumLock, with CapsLock and with both.
constexpr uint16_t numLock = XCB_MOD_MASK_2;
constexpr uint16_t capsLock = XCB_MOD_MASK_LOCK;

// A macro and not a function, because the skip returns from the function it stands in, which has
// to be the test.
#define REQUIRE_X11()                                                                                                  \
    do {                                                                                                               \
        if (!onX11())                                                                                                  \
            GTEST_SKIP() << "no Xvfb to run an X server on";                                                           \
    } while (false)

} // namespace

TEST(HotKeyTest, APressOfTheCombinationRunsTheActionWhateverTheLockKeys)
{
    REQUIRE_X11();
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    int fired = 0;
    X11HotKey hotKey(HotKey::addShortcut, HotKey::addShortcutText, [&] { ++fired; });
    ASSERT_TRUE(hotKey.isRegistered());

    struct Case {
        QStringList keys;
        bool fires;
    };
    // A case that switches a lock key on switches it off again at its end, so the next case starts
    // with the locks as they were. The last three lack a modifier or have one too many and must
    // not fire.
    const Case cases[] = {
        {{"super+shift+k"}, true},
        {{"Num_Lock", "super+shift+k", "Num_Lock"}, true},
        {{"Caps_Lock", "super+shift+k", "Caps_Lock"}, true},
        {{"Num_Lock", "Caps_Lock", "super+shift+k", "Caps_Lock", "Num_Lock"}, true},
        {{"super+k"}, false},
        {{"shift+k"}, false},
        {{"ctrl+super+shift+k"}, false},
    };
    for (const Case& c : cases) {
        // The counter runs on through all cases, so each is measured against its value just before
        // the press.
        const int before = fired;
        press(c.keys);
        if (c.fires) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return fired == before + 1; }, 3000)) << c.keys.join(' ').toStdString();
        }
        // After a press that fired, a short pause is enough to catch a second firing. Where none
        // is expected nothing can be waited for, so a stray one gets more time to show up.
        QTest::qWait(c.fires ? 100 : 400);
        EXPECT_EQ(fired, before + (c.fires ? 1 : 0)) << c.keys.join(' ').toStdString();
    }
}

TEST(HotKeyTest, ReleasingLetsOtherProgramsHaveTheKey)
{
    REQUIRE_X11();
    {
        X11HotKey hotKey(HotKey::addShortcut, HotKey::addShortcutText, [] {});
        ASSERT_TRUE(hotKey.isRegistered());
        // Made while the shortcut is registered, so the refused grab shows that the key is really
        // held on the server.
        OtherProgram other;
        EXPECT_FALSE(other.grab(superShift));
    }
    OtherProgram other;
    // Tries all four lock combinations, because a single grab left behind would still keep the key
    // from others in that lock state.
    for (uint16_t lock : {uint16_t(0), numLock, capsLock, uint16_t(numLock | capsLock)})
        EXPECT_TRUE(other.grab(superShift | lock)) << lock;
}

TEST(HotKeyTest, AKeyHeldByAnotherProgramFailsAndKeepsNoPartOfTheGrab)
{
    REQUIRE_X11();
    const uint16_t variants[] = {0, numLock, capsLock, uint16_t(numLock | capsLock)};
    // Moves the conflict to each of the four grabs in turn, so that failing at the first, in the
    // middle and at the last one is covered.
    for (uint16_t held : variants) {
        OtherProgram holder;
        ASSERT_TRUE(holder.grab(superShift | held));
        int fired = 0;
        X11HotKey hotKey(HotKey::addShortcut, HotKey::addShortcutText, [&] { ++fired; });
        EXPECT_FALSE(hotKey.isRegistered()) << held;
        // Only the beginning is compared, because the rest can differ when another copy of Quillet
        // runs on the session bus.
        EXPECT_TRUE(hotKey.cause().startsWith("The reason: another program holds")) << held;
        // The variants it could have had are free again.
        OtherProgram other;
        // The failed shortcut object still exists here, so the grabs must have been given back
        // when registration failed and not on destruction. The held variant is skipped, as the
        // holder rightly has it.
        for (uint16_t lock : variants) {
            if (lock != held) {
                EXPECT_TRUE(other.grab(superShift | lock)) << held << " " << lock;
            }
        }
    }
}

TEST(HotKeyTest, AWaylandSessionFailsRegistration)
{
    REQUIRE_X11();
    // Set only while the shortcut is built. The tests run on a real X server, so the failure can
    // come from this variable alone, and it is removed before the checks so that later tests can
    // register.
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    X11HotKey hotKey(HotKey::addShortcut, HotKey::addShortcutText, [] {});
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_EQ(hotKey.cause(),
              "The reason: this is a Wayland session, where a program cannot grab a shortcut for the whole desktop.");
}

namespace {

// The application over private folders, launched on the X server.
struct Launched {
    QTemporaryDir home;
    // Initialized before the constructor's body runs, so it still sees the value from before the
    // change below.
    QByteArray savedData = qgetenv("XDG_DATA_HOME");
    MemoryUserDefaults standard;
    std::unique_ptr<AppDelegate> delegate;

    Launched()
    {
        // Must be set before the delegate is built, or the test would work on the user's own list.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        // Keeps the first-launch welcome from opening the popover, which these tests want to see
        // opened by the shortcut.
        standard.setString(QStringLiteral("demo"), QStringLiteral("1"));
        AppDelegate::Services services;
        // A fake center stands in here, so that no real notification is posted on the desktop.
        services.notifier = std::make_unique<Notifier>(std::make_unique<FakeNotificationCenter>());
        services.presence = std::make_unique<Presence>(std::make_unique<PresenceEvents>());
        delegate = std::make_unique<AppDelegate>(standard, std::move(services));
        delegate->applicationDidFinishLaunching();
    }
    ~Launched()
    {
        // The delegate goes first, while the private folder is still in force, so nothing it does
        // on the way out lands in the user's data.
        delegate.reset();
        qputenv("XDG_DATA_HOME", savedData);
    }
};

const char* const takenLine = "The add shortcut is taken by another app, so it was not registered.";

bool logged(const quillet::testing::LogCapture& log)
{
    // Compares severity, category and text together, so the line counts only if it is logged as
    // critical under the app's own category.
    return log.lines.contains(quillet::testing::LogCapture::Line{QtCriticalMsg, "studio.velmora.quillet.app",
                                                                 QString::fromLatin1(takenLine)});
}

bool loggedReason(const quillet::testing::LogCapture& log, const QString& reason)
{
    return log.lines.contains(quillet::testing::LogCapture::Line{QtCriticalMsg, "studio.velmora.quillet.app",
                                                                 QStringLiteral("The reason: ") + reason});
}

} // namespace

TEST(HotKeyTest, TheShortcutOpensTheAddFormAndAReturnKeepsTheSaying)
{
    REQUIRE_X11();
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    // From a hidden popover the form opens alone and closes the popover when done; from the today
    // page (whose popup holds the keyboard) it switches the page and returns to today.
    for (const bool fromToday : {false, true}) {
        SCOPED_TRACE(fromToday ? "from the today page" : "from a hidden popover");
        quillet::testing::LogCapture log;
        Launched app;
        ASSERT_TRUE(app.delegate->hotKey()->isRegistered());
        // The router is given the shortcut's text only after registration has worked, so pages do
        // not name a key that does nothing.
        EXPECT_EQ(app.delegate->router().addShortcutText(), "Super+Shift+K");
        EXPECT_FALSE(logged(log));
        ASSERT_TRUE(app.delegate->model().store().sayings().isEmpty());
        Popover& popover = app.delegate->popover();
        if (fromToday) {
            // The page's popup takes the keyboard, so this round shows that the shortcut still
            // gets through while another grab is active.
            app.delegate->showPopover(PopoverRouter::Route::today);
            QTest::qWait(200);
        }

        press({"super+shift+k"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.delegate->router().route() == PopoverRouter::Route::add; }, 3000));
        EXPECT_TRUE(popover.isShown());
        auto* root = qobject_cast<PopoverView*>(popover.content());
        ASSERT_NE(root, nullptr);
        // The route alone says what should be shown; this checks that the add form is really the
        // page on screen.
        EXPECT_NE(qobject_cast<AddSayingView*>(root->page()), nullptr);

        // The form has the keyboard: typing goes into the saying field.
        QTest::qWait(200);
        // Typed through the X server and not sent to a widget, so the text arrives only if the
        // form really has the keyboard focus.
        ASSERT_EQ(QProcess::execute("xdotool", {"type", "--delay", "20", "Know thyself"}), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.delegate->router().draft().text == "Know thyself"; }, 3000))
            << app.delegate->router().draft().text.toStdString();
        // Keeps a picture of the form for looking at. Nothing is compared with it, and the short
        // pause lets the last letters be painted.
        if (!fromToday) {
            QTest::qWait(100);
            popover.grab().save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/hot-key-add-form.png"));
        }
        press({"Return"});

        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.delegate->model().store().sayings().isEmpty(); }, 3000));
        QTest::qWait(100);
        // A popover that the shortcut opened closes once the saying is kept, while one that was
        // already open stays.
        EXPECT_EQ(popover.isShown(), fromToday);
        EXPECT_EQ(app.delegate->router().route(), PopoverRouter::Route::today);
        ASSERT_EQ(app.delegate->model().store().sayings().size(), 1);
        const Saying kept = app.delegate->model().store().sayings().front();
        EXPECT_EQ(kept.text, "Know thyself");
        EXPECT_EQ(app.delegate->model().currentID(), kept.id);
        // Reads the file itself to show that the saying has reached the disk and not just the list
        // in memory.
        QFile file(app.delegate->model().store().fileURL());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("Know thyself"));
        popover.performClose();
    }
}

TEST(HotKeyTest, ATakenShortcutIsLoggedAndLaunchGoesOn)
{
    REQUIRE_X11();
    OtherProgram holder;
    // Only the plain variant is taken, without any lock key, which is enough to make the whole
    // registration fail.
    ASSERT_TRUE(holder.grab(superShift));
    quillet::testing::LogCapture log;
    // Built after the holder and the log capture, because registration is tried, and its failure
    // logged, during the launch.
    Launched app;
    EXPECT_FALSE(app.delegate->hotKey()->isRegistered());
    EXPECT_TRUE(logged(log)) << log.text().toStdString();
    // (A copy of Quillet that another test started may run on the session bus too.)
    EXPECT_TRUE(log.text().contains("The reason: another program holds Super+Shift+K")) << log.text().toStdString();
    EXPECT_EQ(app.delegate->router().addShortcutText(), QString());
    EXPECT_TRUE(app.delegate->timer().isActive()); // the launch tick ran after it
}

TEST(HotKeyTest, TheLogNamesTheRealReasonBesideTheFixedLine)
{
    REQUIRE_X11();
    {
        // Another profile's copy of Quillet holds the key (and its name on the session bus).
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "another-quillet");
        if (!other.isConnected())
            GTEST_SKIP() << "no session bus";
        // Any profile other than the app's own will do. The process id keeps the name apart from
        // that of another test run.
        const QString name = AppBus::serviceName(QStringLiteral("other%1").arg(QCoreApplication::applicationPid()));
        ASSERT_TRUE(other.registerService(name));
        OtherProgram holder;
        ASSERT_TRUE(holder.grab(superShift));
        quillet::testing::LogCapture log;
        Launched app;
        EXPECT_TRUE(logged(log));
        // The bus shows only that another copy runs, not which program holds the key, so the
        // logged reason says no more than that it may be the one.
        EXPECT_TRUE(loggedReason(
            log,
            "another program holds Super+Shift+K; a copy of Quillet with another profile runs and may be the one."))
            << log.text().toStdString();
        // The name is given up and the connection closed so that later launches in this process do
        // not find another copy on the bus.
        other.unregisterService(name);
        QDBusConnection::disconnectFromBus("another-quillet");
    }
}
