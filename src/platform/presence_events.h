#pragma once

#include <QObject>

namespace quillet {

// What the desktop reports about the user being at the computer, one signal per report. A
// report may repeat the state it reported last. Tests emit these signals themselves.
class PresenceEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void lockReported(bool locked);
    void screenSleepReported(bool asleep);
    // The computer woke from sleep.
    void woke();
    // The wall clock was set.
    void clockChanged();
    void timeZoneChanged();
    // Local midnight passed.
    void dayChanged();
};

} // namespace quillet
