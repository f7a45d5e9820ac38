/*
 * Folds the reports of a PresenceEvents source into two flags: the constructor binds each signal
 * to a Change, and apply() updates the flags and passes the result to onChange.
 */
#include "presence.h"

#include "platform/linux_presence_events.h"

namespace quillet {

Presence::Presence(QObject* parent) : Presence(std::make_unique<LinuxPresenceEvents>(), parent)
{}

Presence::Presence(std::unique_ptr<PresenceEvents> events, QObject* parent)
    : QObject(parent), events_(std::move(events))
{
    watch(&PresenceEvents::lockReported, ChangeKind::locked);
    watch(&PresenceEvents::screenSleepReported, ChangeKind::screenAsleep);
    // A recheck touches neither flag; it exists so that onChange runs, with arrived false.
    watch(&PresenceEvents::woke, Change{ChangeKind::recheck});
    watch(&PresenceEvents::clockChanged, Change{ChangeKind::recheck});
    watch(&PresenceEvents::timeZoneChanged, Change{ChangeKind::recheck});
    watch(&PresenceEvents::dayChanged, Change{ChangeKind::recheck});
}

Presence::~Presence() = default;

void Presence::watch(void (PresenceEvents::*signal)(), Change change)
{
    connect(events_.get(), signal, this, [this, change] { apply(change); });
}

void Presence::watch(void (PresenceEvents::*signal)(bool), ChangeKind kind)
{
    connect(events_.get(), signal, this, [this, kind](bool value) { apply(Change{kind, value}); });
}

void Presence::apply(Change change)
{
    const bool wasPresent = !isLocked_ && !isScreenAsleep_;
    switch (change.kind) {
    case ChangeKind::locked:
        isLocked_ = change.value;
        break;
    case ChangeKind::screenAsleep:
        isScreenAsleep_ = change.value;
        break;
    case ChangeKind::recheck:
        break;
    }
    // Both flags must be clear: unlocking while the screens still sleep gives false, and their
    // later wake gives true. A repeated unlocked report while present gives false too.
    const bool arrived = !wasPresent && !isLocked_ && !isScreenAsleep_;
    if (onChange)
        onChange(arrived);
}

} // namespace quillet
