#pragma once

// The simulation's time: the main thread's event dispatcher runs every timer on a clock of its
// own, in milliseconds, that moves only when the simulation moves it. Timers fire in the order of
// their due time, then of their start, so a run is the same every time, however fast the machine
// is, and a timer of an hour costs nothing to wait for.

#include <QAbstractEventDispatcher>
#include <QMap>

#include <functional>

namespace quillet::testing {

class SimulatedTime : public QAbstractEventDispatcher {
public:
    // The dispatcher installed for the main thread (before the application object is made).
    static SimulatedTime* instance();
    static void install();

    qint64 now() const { return now_; }
    // Sets the clock back to zero, timers still running keeping what is left of their time.
    void restart();

    // Runs what is posted and the timers due now, over and over, until nothing is left of
    // either; gives whether anything ran.
    bool runNow();
    // Moves the clock to `until`, firing each timer at its due time on the way.
    void runUntil(qint64 until);
    // Moves the clock on, timer by timer, until `done` holds (checked whenever nothing is due
    // now) or `limit` milliseconds have passed; gives whether `done` held.
    bool runUntil(const std::function<bool()>& done, qint64 limit);

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier*) override {}
    void unregisterSocketNotifier(QSocketNotifier*) override {}
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override {}
    void interrupt() override {}

private:
    struct Timer {
        qint64 interval = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        QObject* object = nullptr;
        qint64 due = 0;
        quint64 order = 0;
    };
    // The next timer due at or before `until`, or 0.
    int nextDue(qint64 until) const;
    void fire(int timerId);
    static void sendPosted();

    qint64 now_ = 0;
    quint64 order_ = 0;
    QMap<int, Timer> timers_;
};

} // namespace quillet::testing
