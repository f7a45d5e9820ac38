/*
 * Registers one shortcut through a chain of asynchronous D-Bus calls: askVersion finds the portal,
 * createSession and bindShortcut go through request, and follow settles the outcome. A step starts
 * only from the answer to the one before, since it needs what that answer brought: first owner_,
 * then session_. request stores a callback in requests_ under an object path, and onResponse takes
 * it out and runs it when the signal for that path arrives. Once registered, onActivated runs the
 * action and onShortcutsChanged sends the new list through follow again. Errors along the chain
 * end in fail, which drops the pending callbacks.
 */
#include "platform/portal_hot_key.h"

#include "platform/dbus_call.h"
#include "platform/log.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QRandomGenerator>

#include <optional>

namespace quillet {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// What the portal may tell us about at most; more is not read.
constexpr int maxShortcuts = 64;
constexpr int maxTriggerLength = 64;
constexpr int maxPathLength = 255;

// A shortcut as the portal passes it: its id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes the id before the properties, which gives the D-Bus signature (sa{sv}). The reading
// operator must keep the same order, and follow checks for an array of exactly this structure.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace quillet

// The macro has to stand at global scope and come before the type is first used as a meta type, so
// the namespace is closed here and opened again below.
Q_DECLARE_METATYPE(quillet::PortalShortcut)

namespace quillet {

namespace {

void registerTypes()
{
    // The static initializer runs once per process, however many hot keys are made. Without the
    // registration QtDBus could not marshal the shortcut list that bindShortcut sends.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// A token for a request or session path element: letters, digits and underscores only.
QString newToken()
{
    // The number is padded to 16 hexadecimal digits, so the token has a fixed length: 255 gives
    // quillet_00000000000000ff.
    return QStringLiteral("quillet_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Stricter than D-Bus itself, which also allows the bare root path. Here "/" fails for its length,
// "/a/" for its last character and "/a//b" in the loop, where afterSlash is still set when the
// second slash comes.
bool isObjectPath(const QString& path)
{
    if (path.size() < 2 || path.size() > maxPathLength || !path.startsWith(QLatin1Char('/')) ||
        path.endsWith(QLatin1Char('/')))
        return false;
    bool afterSlash = false;
    for (const QChar c : path) {
        if (c == QLatin1Char('/')) {
            if (afterSlash)
                return false;
            afterSlash = true;
            continue;
        }
        afterSlash = false;
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

// An object path given as a string ("s", as the portal documents it) or as a path ("o").
QString objectPathOf(const QVariant& value)
{
    QString path;
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        path = value.value<QDBusObjectPath>().path();
    else if (value.metaType() == QMetaType::fromType<QString>())
        path = value.toString();
    // Any other type leaves the path empty, and an empty string fails the check too, so callers
    // need to test only for an empty result.
    return isObjectPath(path) ? path : QString();
}

// The keys the desktop reports as plain text on one line, or empty when it names none we can show.
QString triggerText(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QString>())
        return {};
    // Line breaks and runs of spaces become single spaces first, so the length limit applies to
    // the shortened text and the loop below meets only control characters that are not white
    // space.
    const QString text = value.toString().simplified();
    if (text.size() > maxTriggerLength)
        return {};
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return {};
    }
    return text;
}

bool isMissingService(const QString& error)
{
    // These errors mean that nobody answered, as opposed to a portal that answered with a refusal.
    // askVersion words its failure by this difference.
    return error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           error == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           error == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

QString reasonLine(const QString& why)
{
    return QStringLiteral("The add shortcut was not registered: %1.").arg(why);
}

} // namespace

PortalHotKey::PortalHotKey(const QDBusConnection& bus, Shortcut shortcut, std::function<void()> action, QObject* parent)
    : HotKey(parent), bus_(bus), shortcut_(std::move(shortcut)), action_(std::move(action))
{
    // Must come before askVersion, because the calls that follow from it pass PortalShortcut
    // values over the bus.
    registerTypes();
    if (!bus_.isConnected()) {
        // Settled on the next turn, once whoever made it can listen.
        QMetaObject::invokeMethod(
            this, [this] { fail(reasonLine(QStringLiteral("there is no session bus"))); }, Qt::QueuedConnection);
        return;
    }
    askVersion();
}

std::unique_ptr<PortalHotKey> PortalHotKey::forAddShortcut(const QDBusConnection& bus, const QString& description,
                                                           std::function<void()> action)
{
    const Shortcut shortcut{QStringLiteral("add-saying"), description, QString::fromLatin1(addShortcutTrigger),
                            QString::fromLatin1(addShortcutText)};
    return std::make_unique<PortalHotKey>(bus, shortcut, std::move(action));
}

PortalHotKey::~PortalHotKey()
{
    // Without a session there is nothing to close. The message is sent without waiting for a
    // reply, so destruction does not block on the portal.
    if (session_.isEmpty() || !bus_.isConnected())
        return;
    bus_.send(QDBusMessage::createMethodCall(owner_, session_, sessionInterface, QStringLiteral("Close")));
}

void PortalHotKey::fail(const QString& reason)
{
    qCWarning(lcPlatform, "%s", qUtf8Printable(reason));
    // The paths to disconnect are the keys of requests_, so this loop has to run before the clear.
    // A method reply that comes in later finds its path gone and does nothing.
    for (auto it = requests_.cbegin(); it != requests_.cend(); ++it)
        bus_.disconnect(owner_, it.key(), requestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(QDBusMessage)));
    requests_.clear();
    settle(State::failed, QString(), reason);
}

void PortalHotKey::askVersion()
{
    // Reading the interface's version starts the portal where the bus can, finds whether it
    // offers global shortcuts, and names the connection that owns it.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call.setArguments({interface, QStringLiteral("version")});
    callAsync(bus_, call, this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            fail(reasonLine(
                isMissingService(reply.errorName())
                    ? QStringLiteral("no desktop portal answers on the session bus")
                    : QStringLiteral("the desktop portal offers no global shortcuts (%1)").arg(reply.errorName())));
            return;
        }
        // Unique connection names start with a colon, as in ":1.42". The slots compare a signal's
        // sender with owner_, and signals carry the sender's unique name, so a well-known name
        // stored here would never match.
        if (!reply.service().startsWith(QLatin1Char(':'))) {
            fail(reasonLine(QStringLiteral("the desktop portal could not be identified")));
            return;
        }
        owner_ = reply.service();
        // Both signals are connected before a session exists, so none is missed after binding.
        // Until session_ is set and the key is registered, the slots ignore them.
        bus_.connect(owner_, path, interface, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
        bus_.connect(owner_, path, interface, QStringLiteral("ShortcutsChanged"), this,
                     SLOT(onShortcutsChanged(QDBusMessage)));
        createSession();
    });
}

void PortalHotKey::createSession()
{
    const QVariantMap options{{QStringLiteral("session_handle_token"), newToken()}};
    request(QStringLiteral("CreateSession"), {options}, [this](uint response, const QVariantMap& results) {
        if (response != 0) {
            fail(reasonLine(response == 1 ? QStringLiteral("the user declined it")
                                          : QStringLiteral("the desktop portal did not open a session")));
            return;
        }
        // The path is checked before it is kept, because bindShortcut sends it as an object path,
        // the destructor calls Close on it, and the signal slots compare against it.
        session_ = objectPathOf(results.value(QStringLiteral("session_handle")));
        if (session_.isEmpty()) {
            fail(reasonLine(QStringLiteral("the desktop portal named no session")));
            return;
        }
        bindShortcut();
    });
}

void PortalHotKey::bindShortcut()
{
    const QList<PortalShortcut> shortcuts{{shortcut_.id,
                                           {{QStringLiteral("description"), shortcut_.description},
                                            {QStringLiteral("preferred_trigger"), shortcut_.trigger}}}};
    // The options map must stay last, even when empty: request takes the last argument off and
    // puts it back with the handle token added.
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts),
                                 QString(), QVariantMap()};
    request(QStringLiteral("BindShortcuts"), arguments, [this](uint response, const QVariantMap& results) {
        if (response != 0) {
            fail(reasonLine(response == 1 ? QStringLiteral("the user declined it")
                                          : QStringLiteral("the desktop portal did not bind it")));
            return;
        }
        follow(results.value(QStringLiteral("shortcuts")));
    });
}

// Reads what the desktop bound: our shortcut must be among them; its trigger description names it.
void PortalHotKey::follow(const QVariant& value)
{
    // QtDBus hands over a nested array of structures still undecoded, as a QDBusArgument. The
    // signature is compared before anything is read, since the extraction below relies on that
    // exact layout.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        fail(reasonLine(QStringLiteral("the desktop portal's answer could not be read")));
        return;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sa{sv})")) {
        fail(reasonLine(QStringLiteral("the desktop portal's answer could not be read")));
        return;
    }
    std::optional<QVariantMap> ours;
    int count = 0;
    argument.beginArray();
    // The end is tested before the counter, so at most 64 entries are read and a 65th is left
    // alone. If an id comes twice, the later entry wins.
    while (!argument.atEnd() && count++ < maxShortcuts) {
        PortalShortcut shortcut;
        argument >> shortcut;
        if (shortcut.id == shortcut_.id)
            ours = shortcut.properties;
    }
    argument.endArray(); // frees the reader of the array, also when it stopped early
    if (!ours) {
        fail(reasonLine(QStringLiteral("the desktop did not bind it")));
        return;
    }
    // A missing property gives an invalid value, which triggerText turns into an empty text. The
    // shortcut still counts as registered then, only without a hint.
    const QString trigger = triggerText(ours->value(QStringLiteral("trigger_description")));
    if (trigger.isEmpty()) {
        settle(State::registered, QString(),
               QStringLiteral("The desktop bound the add shortcut without naming its keys, so no hint names them."));
        return;
    }
    // When the desktop repeats our preferred trigger unchanged, our own wording of the keys is
    // shown. Any other text means other keys or another notation, and is shown as the desktop gave
    // it.
    settle(State::registered, trigger == shortcut_.trigger ? shortcut_.text : trigger, QString());
}

void PortalHotKey::request(const QString& method, QVariantList arguments, Answer answer)
{
    // Listening starts before the call, on the path the portal will use, so an answer that comes
    // before the call's reply is not missed.
    const QString token = newToken();
    // The portal builds request paths from the caller's unique name without its colon and with
    // dots as underscores: ":1.42" becomes "1_42", and the path ends in /request/1_42/ and the
    // token.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = QStringLiteral("%1/request/%2/%3").arg(path, sender, token);
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    requests_.insert(expected, answer);
    listen(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(owner_, path, interface, method);
    call.setArguments(arguments);
    callAsync(bus_, call, this, [this, expected, method](const QDBusMessage& reply) {
        // The Response signal can overtake this reply. onResponse has then removed the entry, and
        // going on would report an error for a request that is already finished.
        if (!requests_.contains(expected))
            return; // answered already, or given up
        if (reply.type() == QDBusMessage::ErrorMessage) {
            fail(reasonLine(reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
                                ? QStringLiteral("the desktop portal offers no global shortcuts")
                                : QStringLiteral("the desktop portal refused %1 (%2)").arg(method, reply.errorName())));
            return;
        }
        // An older portal may put the request elsewhere.
        const QString handle = reply.arguments().isEmpty() ? QString() : objectPathOf(reply.arguments().constFirst());
        if (!handle.isEmpty() && handle != expected) {
            // The callback moves to the new path because onResponse looks it up by the path of the
            // signal.
            requests_.insert(handle, requests_.take(expected));
            listen(handle);
        }
    });
}

void PortalHotKey::listen(const QString& requestPath)
{
    bus_.connect(owner_, requestPath, requestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(QDBusMessage)));
}

void PortalHotKey::onResponse(const QDBusMessage& message)
{
    if (message.service() != owner_ || !requests_.contains(message.path()))
        return;
    // Taken out before it is called, so it runs once and stays alive as a local copy while it
    // changes requests_ itself, by starting the next request or through fail.
    const Answer answer = requests_.take(message.path());
    bus_.disconnect(owner_, message.path(), requestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(QDBusMessage)));
    if (message.signature() != QLatin1String("ua{sv}")) {
        fail(reasonLine(QStringLiteral("the desktop portal's answer could not be read")));
        return;
    }
    const QList<QVariant> arguments = message.arguments();
    // The signature check above guarantees both arguments. The map arrives undecoded and needs the
    // cast.
    answer(arguments.at(0).toUInt(), qdbus_cast<QVariantMap>(arguments.at(1)));
}

void PortalHotKey::onActivated(const QDBusMessage& message)
{
    if (message.service() != owner_ || session_.isEmpty() || !isRegistered())
        return;
    const QList<QVariant> arguments = message.arguments();
    // The signal names the session and then the shortcut. Both must be ours, and arguments after
    // these two are ignored.
    if (arguments.size() < 2 || objectPathOf(arguments.at(0)) != session_ ||
        arguments.at(1).metaType() != QMetaType::fromType<QString>() || arguments.at(1).toString() != shortcut_.id)
        return;
    if (action_)
        action_();
}

void PortalHotKey::onShortcutsChanged(const QDBusMessage& message)
{
    // The user gave the shortcut other keys in the desktop's settings.
    if (message.service() != owner_ || session_.isEmpty() || !isRegistered() ||
        message.signature() != QLatin1String("oa(sa{sv})"))
        return;
    const QList<QVariant> arguments = message.arguments();
    if (objectPathOf(arguments.at(0)) != session_)
        return;
    // Settles again with the new keys. A list that no longer holds our shortcut turns the
    // registration into a failure.
    follow(arguments.at(1));
}

} // namespace quillet
