/*
 * Turns D-Bus signals, file changes and a wall-clock timer into presence reports. The constructor
 * subscribes first, then asks logind for this process's session without waiting; the reply adds
 * the subscription for that session. Two values steer the rest: sessionPath_ decides whether a
 * screen saver signal means a lock or sleeping screens, and zoneName_ sets the midnight the timer
 * waits for. Every bus handler drops a signal whose sender does not own the service's name, then
 * checks the arguments before it acts.
 */
#include "linux_presence_events.h"

#include "bus_name_owner.h"
#include "dbus_call.h"
#include "realtime_timer.h"

#include "core/calendar.h"
#include "core/clock.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <optional>

namespace quillet {

namespace {

constexpr QLatin1StringView loginService{"org.freedesktop.login1"};
constexpr QLatin1StringView loginPath{"/org/freedesktop/login1"};
constexpr QLatin1StringView loginManager{"org.freedesktop.login1.Manager"};
constexpr QLatin1StringView loginSession{"org.freedesktop.login1.Session"};
constexpr QLatin1StringView timedateService{"org.freedesktop.timedate1"};
constexpr QLatin1StringView timedatePath{"/org/freedesktop/timedate1"};
constexpr QLatin1StringView freedesktopScreenSaver{"org.freedesktop.ScreenSaver"};
constexpr QLatin1StringView gnomeScreenSaver{"org.gnome.ScreenSaver"};
constexpr QLatin1StringView propertiesInterface{"org.freedesktop.DBus.Properties"};
constexpr QLatin1StringView propertiesChanged{"PropertiesChanged"};

// An unset TZ gives nullopt and a TZ set to nothing gives an empty string, so zoneNameFrom() can
// tell the two apart.
std::optional<QString> zoneOverride()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        return std::nullopt;
    return qEnvironmentVariable("TZ");
}

// The arguments of PropertiesChanged for the given interface: the changed values and the names
// of the invalidated ones. None for another interface or a malformed signal.
struct ChangedProperties {
    QVariantMap values;
    QStringList invalidated;
};

std::optional<ChangedProperties> changedProperties(const QDBusMessage& message, const QString& interface)
{
    const QVariantList args = message.arguments();
    // The signature is checked before the casts below: a string, a map of names to variants, and a
    // list of names. The interface is checked too, because one object can send this signal for
    // several interfaces.
    if (args.size() != 3 || message.signature() != QLatin1String("sa{sv}as") || args[0].toString() != interface)
        return std::nullopt;
    return ChangedProperties{qdbus_cast<QVariantMap>(args[1]), qdbus_cast<QStringList>(args[2])};
}

// Gives nullopt unless there is exactly one argument and it is a bool, so callers can keep a
// malformed signal apart from a plain false.
std::optional<bool> singleBool(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() != 1 || args[0].typeId() != QMetaType::Bool)
        return std::nullopt;
    return args[0].toBool();
}

} // namespace

LinuxPresenceEvents::Sources LinuxPresenceEvents::Sources::standard()
{
    return Sources{QDBusConnection::systemBus(), QDBusConnection::sessionBus(), QStringLiteral("/etc/localtime")};
}

LinuxPresenceEvents::LinuxPresenceEvents(QObject* parent) : LinuxPresenceEvents(Sources::standard(), parent)
{}

LinuxPresenceEvents::LinuxPresenceEvents(const Sources& sources, QObject* parent)
    : PresenceEvents(parent), sources_(sources), login_(new BusNameOwner(sources.systemBus, loginService, this)),
      timedate_(new BusNameOwner(sources.systemBus, timedateService, this)),
      freedesktopScreenSaver_(new BusNameOwner(sources.sessionBus, freedesktopScreenSaver, this)),
      gnomeScreenSaver_(new BusNameOwner(sources.sessionBus, gnomeScreenSaver, this)),
      localtimeWatcher_(new QFileSystemWatcher(this)), dayTimer_(new RealtimeTimer(this))
{
    // Match rules name no sender: Qt would resolve a name with a blocking call. Each handler
    // checks the sender against the name's tracked owner instead.
    QDBusConnection system = sources_.systemBus;
    QDBusConnection session = sources_.sessionBus;
    system.connect(QString(), loginPath, loginManager, QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(QDBusMessage)));
    system.connect(QString(), timedatePath, propertiesInterface, propertiesChanged, this,
                   SLOT(timedatePropertiesChanged(QDBusMessage)));
    session.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"), freedesktopScreenSaver,
                    QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(QDBusMessage)));
    session.connect(QString(), QStringLiteral("/org/gnome/ScreenSaver"), gnomeScreenSaver,
                    QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(QDBusMessage)));
    findSession();

    // /etc/localtime is replaced rather than written, so its folder is watched as well.
    zoneName_ = zoneNameFrom(zoneOverride(), sources_.localtimePath);
    if (const QString folder = QFileInfo(sources_.localtimePath).absolutePath(); QFileInfo(folder).isDir())
        localtimeWatcher_->addPath(folder);
    // exists() follows a link and gives false when the target is missing; isSymLink() still
    // catches that case.
    if (QFileInfo::exists(sources_.localtimePath) || QFileInfo(sources_.localtimePath).isSymLink())
        localtimeWatcher_->addPath(sources_.localtimePath);
    connect(localtimeWatcher_, &QFileSystemWatcher::fileChanged, this, &LinuxPresenceEvents::checkZone);
    connect(localtimeWatcher_, &QFileSystemWatcher::directoryChanged, this, &LinuxPresenceEvents::checkZone);

    // The kernel cancels a wall-clock timer when the clock is set, which is how clock changes
    // are heard; the timer is always armed, for the next local midnight.
    connect(dayTimer_, &RealtimeTimer::timeout, this, [this] {
        armDayTimer();
        emit dayChanged();
    });
    connect(dayTimer_, &RealtimeTimer::clockChanged, this, [this] {
        armDayTimer();
        emit clockChanged();
    });
    // Comes after zoneName_ is set, because the midnight is worked out in that zone.
    armDayTimer();
}

LinuxPresenceEvents::~LinuxPresenceEvents() = default;

// A refused session question counts as answered here, so this can turn true while
// hasLoginSession() stays false.
bool LinuxPresenceEvents::isSettled() const
{
    return sessionAsked_ && login_->isKnown() && timedate_->isKnown() && freedesktopScreenSaver_->isKnown() &&
           gnomeScreenSaver_->isKnown();
}

void LinuxPresenceEvents::findSession()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(loginService, loginPath, loginManager, QStringLiteral("GetSessionByPID"));
    call << uint(QCoreApplication::applicationPid());
    callAsync(sources_.systemBus, call, this, [this](const QDBusMessage& reply) {
        sessionAsked_ = true;
        // Not in a logind session (or no logind): the screen savers tell the lock.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("o"))
            return;
        // The path is kept before subscribing, since sessionPropertiesChanged() compares each
        // signal with it. From here on hasLoginSession() is true and screen saver signals change
        // their meaning.
        sessionPath_ = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        QDBusConnection system = sources_.systemBus;
        system.connect(QString(), sessionPath_, propertiesInterface, propertiesChanged, this,
                       SLOT(sessionPropertiesChanged(QDBusMessage)));
    });
}

void LinuxPresenceEvents::prepareForSleep(const QDBusMessage& message)
{
    if (!login_->isOwner(message.service()))
        return;
    // logind sends true before the machine sleeps and false after it wakes; only the latter is
    // reported.
    if (const auto sleeping = singleBool(message); sleeping && !*sleeping)
        emit woke();
}

void LinuxPresenceEvents::sessionPropertiesChanged(const QDBusMessage& message)
{
    if (!login_->isOwner(message.service()) || message.path() != sessionPath_)
        return;
    const auto changed = changedProperties(message, loginSession);
    if (!changed)
        return;
    const QVariant locked = changed->values.value(QStringLiteral("LockedHint"));
    // Without LockedHint among the changed values, value() gives an invalid variant whose type is
    // not bool, so a change of other properties reports nothing.
    if (locked.typeId() == QMetaType::Bool)
        emit lockReported(locked.toBool());
}

void LinuxPresenceEvents::screenSaverActiveChanged(const QDBusMessage& message)
{
    const BusNameOwner* owner = message.interface() == gnomeScreenSaver ? gnomeScreenSaver_ : freedesktopScreenSaver_;
    if (!owner->isOwner(message.service()))
        return;
    const auto active = singleBool(message);
    if (!active)
        return;
    // With a logind session ActiveChanged(true) becomes screenSleepReported(true), as LockedHint
    // tells the lock; without one the same signal becomes lockReported(true).
    if (hasLoginSession())
        emit screenSleepReported(*active);
    else
        emit lockReported(*active);
}

void LinuxPresenceEvents::timedatePropertiesChanged(const QDBusMessage& message)
{
    if (!timedate_->isOwner(message.service()))
        return;
    const auto changed = changedProperties(message, timedateService);
    constexpr QLatin1StringView timezone{"Timezone"};
    // An invalidated name carries no new value, and none is needed: the signal only prompts
    // checkZone() to work the zone out again.
    if (changed && (changed->values.contains(timezone) || changed->invalidated.contains(timezone)))
        checkZone();
}

// Called for file, folder and timedated notices alike. One zone change can bring several of them;
// the comparison with zoneName_ lets the first that finds a new name report it, and the later ones
// end quietly.
void LinuxPresenceEvents::checkZone()
{
    // A replaced file drops out of the watch list; follow the new one.
    if (!localtimeWatcher_->files().contains(sources_.localtimePath) &&
        (QFileInfo::exists(sources_.localtimePath) || QFileInfo(sources_.localtimePath).isSymLink()))
        localtimeWatcher_->addPath(sources_.localtimePath);
    const QString zone = zoneNameFrom(zoneOverride(), sources_.localtimePath);
    if (zone == zoneName_)
        return;
    zoneName_ = zone;
    // The next local midnight is another instant in the new zone, so the timer is set again before
    // anyone is told.
    armDayTimer();
    emit timeZoneChanged();
}

void LinuxPresenceEvents::armDayTimer()
{
    // A zone name that gives no calendar falls back to the default one.
    const Calendar calendar = Calendar::named(zoneName_).value_or(Calendar());
    // The last argument steps one day on from now: at 23:30 the timer gets the midnight 30 minutes
    // away, not the one that began today.
    if (const auto midnight = calendar.timeOnDay(0, 0, 0, clock::now(), 1))
        dayTimer_->start(*midnight);
    else
        dayTimer_->cancel();
}

} // namespace quillet
