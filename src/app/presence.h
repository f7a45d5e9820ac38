#pragma once

#include "platform/presence_events.h"

#include <QObject>

#include <functional>
#include <memory>

namespace quillet {

// Whether the user is at the computer: follows the screen lock and the sleep of the screens,
// and reports every relevant event (those two, waking from sleep, clock, time-zone and day
// changes) through onChange, whose argument says whether the user has just come back. Both
// flags start false: the user counts as present at launch.
class Presence : public QObject {
    Q_OBJECT
public:
    // The desktop's own reports.
    explicit Presence(QObject* parent = nullptr);
    explicit Presence(std::unique_ptr<PresenceEvents> events, QObject* parent = nullptr);
    ~Presence() override;

    bool isLocked() const { return isLocked_; }
    bool isScreenAsleep() const { return isScreenAsleep_; }

    // Called on every report; `arrived` is true only when it turned away into present.
    std::function<void(bool arrived)> onChange;

private:
    enum class ChangeKind { locked, screenAsleep, recheck };
    struct Change {
        ChangeKind kind;
        bool value = false;
    };

    void watch(void (PresenceEvents::*signal)(), Change change);
    void watch(void (PresenceEvents::*signal)(bool), ChangeKind kind);
    void apply(Change change);

    bool isLocked_ = false;
    bool isScreenAsleep_ = false;
    std::unique_ptr<PresenceEvents> events_;
};

} // namespace quillet
