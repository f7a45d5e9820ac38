#pragma once

#include "presence_events.h"

#include <QDBusConnection>
#include <QString>

class QDBusMessage;
class QFileSystemWatcher;

namespace quillet {

class BusNameOwner;
class RealtimeTimer;

// Presence reports of a Linux desktop:
// - locked: logind's LockedHint of this process's session (system bus); without a logind
//   session, a screen saver's ActiveChanged stands for the lock;
// - screens asleep: the screen saver's ActiveChanged (org.freedesktop.ScreenSaver and
//   org.gnome.ScreenSaver on the session bus) when logind reports the lock;
// - woke: logind's PrepareForSleep(false);
// - clock: a wall-clock timer set for the next local midnight, which the kernel cancels when
//   the clock is set; its firing is the day change;
// - time zone: timedated's Timezone property and changes to /etc/localtime, reported only when
//   the zone the program uses (see currentZoneName) really changed.
// A missing bus or service simply reports nothing. Signals count only when they come from the
// connection that owns the service's name.
class LinuxPresenceEvents : public PresenceEvents {
    Q_OBJECT
public:
    struct Sources {
        QDBusConnection systemBus;
        QDBusConnection sessionBus;
        QString localtimePath;

        // The process's buses (DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS) and /etc/localtime.
        static Sources standard();
    };

    explicit LinuxPresenceEvents(QObject* parent = nullptr);
    explicit LinuxPresenceEvents(const Sources& sources, QObject* parent = nullptr);
    ~LinuxPresenceEvents() override;

    // Whether this process's logind session was found (its LockedHint then tells the lock).
    bool hasLoginSession() const { return !sessionPath_.isEmpty(); }
    // Whether every service's owner and the session are known, so that reports are heard.
    bool isSettled() const;

private slots:
    void prepareForSleep(const QDBusMessage& message);
    void sessionPropertiesChanged(const QDBusMessage& message);
    void screenSaverActiveChanged(const QDBusMessage& message);
    void timedatePropertiesChanged(const QDBusMessage& message);

private:
    void findSession();
    void checkZone();
    void armDayTimer();

    Sources sources_;
    BusNameOwner* login_;
    BusNameOwner* timedate_;
    BusNameOwner* freedesktopScreenSaver_;
    BusNameOwner* gnomeScreenSaver_;
    QString sessionPath_;
    bool sessionAsked_ = false;
    QFileSystemWatcher* localtimeWatcher_;
    QString zoneName_;
    RealtimeTimer* dayTimer_;
};

} // namespace quillet
