#pragma once

#include "core/date.h"

#include <QObject>

class QSocketNotifier;

namespace quillet {

// A one-shot timer set for a moment of the wall clock. Unlike QTimer, which counts on the
// monotonic clock and stops while the computer sleeps, it fires on time after a suspend (or as
// soon as the process runs again when the moment passed meanwhile), and it reports when the
// system clock is set.
class RealtimeTimer : public QObject {
    Q_OBJECT
public:
    explicit RealtimeTimer(QObject* parent = nullptr);
    ~RealtimeTimer() override;

    // Arms the timer for the moment; a pending moment is replaced. A moment in the past fires
    // at once (on the next turn of the event loop).
    void start(Date at);
    // Disarms the timer; a cancelled timer never fires.
    void cancel();
    bool isActive() const { return active_; }
    // The moment it was last armed for.
    Date deadline() const { return deadline_; }
    // Whether the kernel timer could be made; without it the timer never fires.
    bool isValid() const { return fd_ >= 0; }

signals:
    void timeout();
    // The wall clock was set; a pending moment stays armed.
    void clockChanged();

private:
    void arm();
    void readable();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    Date deadline_;
    bool active_ = false;
};

} // namespace quillet
