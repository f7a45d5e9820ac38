#include "platform/x11_hot_key.h"

#include "platform/app_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace quillet {

namespace {

// Key symbols of the modifier keys, to find which modifier bit each one sets.
constexpr xcb_keysym_t numLockSym = 0xff7f;
constexpr xcb_keysym_t superLSym = 0xffeb;
constexpr xcb_keysym_t superRSym = 0xffec;
constexpr xcb_keysym_t altLSym = 0xffe9;
constexpr xcb_keysym_t altRSym = 0xffea;

// The eight modifier bits of a key event's state; pointer buttons lie above them.
constexpr uint16_t modifierBits = 0xff;

struct Grab {
    xcb_window_t root;
    xcb_keycode_t keycode;
    uint16_t modifiers; // the combination's modifiers with one of the lock variants

    friend bool operator==(const Grab&, const Grab&) = default;
};

struct Registration {
    std::function<void()> action;
    QList<Grab> grabs;
};

// Shared by all hot keys: the registrations by id and the one event filter that sees the presses.
quint32 nextID = 1;
QHash<quint32, Registration>& registrations()
{
    static QHash<quint32, Registration> all;
    return all;
}

void fire(quint32 id)
{
    const auto it = registrations().constFind(id);
    if (it != registrations().constEnd() && it->action)
        it->action();
}

class PressFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        // Matched by the screen's root, not the event's window: while our own popup holds the
        // keyboard, the X server passes it the press instead of activating the root grab.
        const Grab pressed{press->root, press->detail, uint16_t(press->state & modifierBits)};
        QList<quint32> ids;
        for (auto it = registrations().cbegin(); it != registrations().cend(); ++it) {
            if (it->grabs.contains(pressed))
                ids.append(it.key());
        }
        // The action runs after the event has been handled, not inside the event dispatch.
        for (quint32 id : std::as_const(ids))
            QTimer::singleShot(0, qApp, [id] { fire(id); });
        return !ids.isEmpty();
    }
};

void installFilter()
{
    static PressFilter filter;
    static QPointer<QCoreApplication> installedOn;
    if (installedOn == QCoreApplication::instance())
        return;
    installedOn = QCoreApplication::instance();
    installedOn->installNativeEventFilter(&filter);
}

xcb_connection_t* x11Connection()
{
    // In a Wayland session an X grab only sees keys while an X window has the focus.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    auto* app = qGuiApp;
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::optional<xcb_keysym_t> keySymOf(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return xcb_keysym_t('0' + (key - Qt::Key_0));
    return std::nullopt;
}

struct KeySymbols {
    explicit KeySymbols(xcb_connection_t* connection) : symbols(xcb_key_symbols_alloc(connection)) {}
    ~KeySymbols()
    {
        if (symbols)
            xcb_key_symbols_free(symbols);
    }
    KeySymbols(const KeySymbols&) = delete;
    KeySymbols& operator=(const KeySymbols&) = delete;

    QList<xcb_keycode_t> keycodes(xcb_keysym_t sym) const
    {
        QList<xcb_keycode_t> codes;
        if (!symbols)
            return codes;
        xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, sym);
        for (xcb_keycode_t* code = found; code && *code != XCB_NO_SYMBOL; ++code) {
            if (!codes.contains(*code))
                codes.append(*code);
        }
        std::free(found);
        return codes;
    }

    xcb_key_symbols_t* symbols;
};

// The modifier bits the keys of the symbols set, from the server's modifier mapping; 0 when no
// modifier carries them.
uint16_t modifierMask(xcb_connection_t* connection, const KeySymbols& symbols, std::initializer_list<xcb_keysym_t> syms)
{
    QList<xcb_keycode_t> wanted;
    for (xcb_keysym_t sym : syms)
        wanted += symbols.keycodes(sym);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
    if (!mapping)
        return 0;
    const int perModifier = mapping->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    uint16_t mask = 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = codes[modifier * perModifier + k];
            if (code != 0 && wanted.contains(code))
                mask |= uint16_t(1u << modifier);
        }
    }
    return mask;
}

bool heldByAnother(const Grab& grab, quint32 except)
{
    for (auto it = registrations().cbegin(); it != registrations().cend(); ++it) {
        if (it.key() != except && it->grabs.contains(grab))
            return true;
    }
    return false;
}

void release(xcb_connection_t* connection, const QList<Grab>& grabs, quint32 owner)
{
    for (const Grab& grab : grabs) {
        if (!heldByAnother(grab, owner))
            xcb_ungrab_key(connection, grab.keycode, grab.root, grab.modifiers);
    }
    xcb_flush(connection);
}

// Whether a copy of Quillet other than this process holds a name on the session bus.
bool anotherQuilletRuns()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString ours = AppBus::serviceName(QString());
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        if (name != ours && !name.startsWith(ours + QStringLiteral(".p")))
            continue;
        if (bus.interface()->serviceOwner(name).value() != bus.baseService())
            return true;
    }
    return false;
}

} // namespace

X11HotKey::X11HotKey(QKeyCombination combination, const QString& text, std::function<void()> action, QObject* parent)
    : HotKey(parent)
{
    const QString cause = grab(combination, std::move(action));
    if (cause.isEmpty())
        settle(State::registered, text, QString());
    else
        settle(State::failed, QString(),
               QStringLiteral("The add shortcut is taken by another app, so it was not registered."),
               QStringLiteral("The reason: ") + cause);
}

QString X11HotKey::grab(QKeyCombination combination, std::function<void()> action)
{
    const QString keys = QKeyCombination(combination).toCombined() == HotKey::addShortcut.toCombined()
                             ? QString::fromLatin1(HotKey::addShortcutText)
                             : QStringLiteral("the shortcut");
    // In a Wayland session an X grab only sees keys while an X window has the focus.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral(
            "this is a Wayland session, where a program cannot grab a shortcut for the whole desktop.");
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return QStringLiteral("there is no connection to an X server.");
    const std::optional<xcb_keysym_t> sym = keySymOf(combination.key());
    const QString noKey = QStringLiteral("the keyboard layout has no key for %1.").arg(keys);
    if (!sym)
        return noKey;

    const KeySymbols symbols(connection);
    const QList<xcb_keycode_t> keycodes = symbols.keycodes(*sym);
    if (keycodes.isEmpty())
        return noKey;

    const Qt::KeyboardModifiers wanted = combination.keyboardModifiers();
    uint16_t modifiers = 0;
    if (wanted & Qt::ShiftModifier)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (wanted & Qt::ControlModifier)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (wanted & Qt::AltModifier) {
        const uint16_t alt = modifierMask(connection, symbols, {altLSym, altRSym});
        modifiers |= alt ? alt : uint16_t(XCB_MOD_MASK_1);
    }
    if (wanted & Qt::MetaModifier) {
        const uint16_t super = modifierMask(connection, symbols, {superLSym, superRSym});
        modifiers |= super ? super : uint16_t(XCB_MOD_MASK_4);
    }
    if (wanted & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return noKey;

    // The X server matches the modifiers exactly, so the lock keys need grabs of their own.
    const uint16_t numLock = modifierMask(connection, symbols, {numLockSym});
    QList<uint16_t> variants;
    for (uint16_t lock : {uint16_t(0), numLock, uint16_t(XCB_MOD_MASK_LOCK), uint16_t(numLock | XCB_MOD_MASK_LOCK)}) {
        if (!variants.contains(uint16_t(modifiers | lock)))
            variants.append(uint16_t(modifiers | lock));
    }

    struct Pending {
        Grab grab;
        xcb_void_cookie_t cookie;
    };
    QList<Pending> pending;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        for (xcb_keycode_t keycode : keycodes) {
            for (uint16_t variant : std::as_const(variants)) {
                const Grab grab{screen.data->root, keycode, variant};
                // Not owner events: a press is reported on the root window even when one of our
                // own windows has the focus.
                pending.append({grab, xcb_grab_key_checked(connection, 0, grab.root, grab.modifiers, grab.keycode,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
            }
        }
    }

    QList<Grab> held;
    bool refused = false;
    for (const Pending& p : std::as_const(pending)) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, p.cookie)) {
            std::free(error);
            refused = true;
        } else {
            held.append(p.grab);
        }
    }
    if (refused || held.isEmpty()) {
        // A key held by another program: keep no part of the grab.
        release(connection, held, 0);
        if (anotherQuilletRuns())
            return QStringLiteral("another program holds %1; a copy of Quillet with another profile runs and may be "
                                  "the one.")
                .arg(keys);
        return QStringLiteral("another program holds %1.").arg(keys);
    }

    installFilter();
    id_ = nextID++;
    registrations().insert(id_, Registration{std::move(action), held});
    return QString();
}

X11HotKey::~X11HotKey()
{
    if (id_ == 0)
        return;
    const Registration registration = registrations().take(id_);
    if (auto* app = qGuiApp) {
        if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* connection = x11->connection())
                release(connection, registration.grabs, id_);
        }
    }
}

} // namespace quillet
