/*
 * Keeps every Qt timer in a map and a clock that moves only when a timer fires or a run ends. The
 * run methods alternate between sending posted events and firing the earliest due timer, so all
 * that a timer sets off at one moment is handled before the clock moves on. The map, the clock and
 * the start counter are the whole state.
 */
#include "sim_time.h"

#include <QCoreApplication>
#include <QTimerEvent>

namespace quillet::testing {

SimulatedTime* SimulatedTime::instance()
{
    return static_cast<SimulatedTime*>(QCoreApplication::eventDispatcher());
}

void SimulatedTime::install()
{
    QCoreApplication::setEventDispatcher(new SimulatedTime);
}

void SimulatedTime::restart()
{
    // Due times are absolute: at 5000, a timer due at 7000 becomes due at 2000 and still has 2000
    // ms left.
    for (Timer& timer : timers_)
        timer.due -= now_;
    now_ = 0;
}

void SimulatedTime::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object)
{
    timers_.insert(timerId, Timer{interval, timerType, object, now_ + interval, ++order_});
}

bool SimulatedTime::unregisterTimer(int timerId)
{
    return timers_.remove(timerId) > 0;
}

bool SimulatedTime::unregisterTimers(QObject* object)
{
    bool any = false;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->object == object) {
            it = timers_.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> SimulatedTime::registeredTimers(QObject* object) const
{
    QList<TimerInfo> list;
    for (auto it = timers_.cbegin(); it != timers_.cend(); ++it) {
        if (it->object == object)
            list.append(TimerInfo(it.key(), int(it->interval), it->type));
    }
    return list;
}

int SimulatedTime::remainingTime(int timerId)
{
    const auto it = timers_.constFind(timerId);
    return it == timers_.cend() ? -1 : int(std::max<qint64>(0, it->due - now_));
}

int SimulatedTime::nextDue(qint64 until) const
{
    // Qt gives out no timer id 0, so 0 can stand for no timer.
    int best = 0;
    const Timer* bestTimer = nullptr;
    for (auto it = timers_.cbegin(); it != timers_.cend(); ++it) {
        if (it->due > until)
            continue;
        if (!bestTimer || it->due < bestTimer->due || (it->due == bestTimer->due && it->order < bestTimer->order)) {
            best = it.key();
            bestTimer = &*it;
        }
    }
    return best;
}

void SimulatedTime::fire(int timerId)
{
    const auto it = timers_.find(timerId);
    if (it == timers_.end())
        return;
    // An overdue timer must not turn the clock back.
    now_ = std::max(now_, it->due);
    // A periodic timer comes again an interval later (a timer of no interval on the next turn);
    // a single shot stops itself in its handler.
    it->due = now_ + std::max<qint64>(it->interval, 0);
    it->order = ++order_;
    // The timer is put on its next turn and its object copied out before the event goes, since the
    // handler may stop the timer, which leaves the iterator invalid.
    QObject* object = it->object;
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(object, &event);
}

void SimulatedTime::sendPosted()
{
    // Events posted meanwhile are sent by the same call; deferred deletions too, as the
    // simulation runs no nested loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Objects deleted just above may have posted events in their destructors.
    QCoreApplication::sendPostedEvents();
}

bool SimulatedTime::processEvents(QEventLoop::ProcessEventsFlags)
{
    emit awake();
    sendPosted();
    // Fires one timer at most, and none due later than the clock reads: an ordinary event loop
    // never moves time.
    if (const int id = nextDue(now_)) {
        fire(id);
        return true;
    }
    return false;
}

bool SimulatedTime::runNow()
{
    bool any = false;
    for (;;) {
        sendPosted();
        const int id = nextDue(now_);
        if (!id)
            break;
        fire(id);
        any = true;
    }
    return any;
}

void SimulatedTime::runUntil(qint64 until)
{
    runNow();
    // The search starts afresh each round, so timers started by handlers count too. From 100 to
    // 600, a 200 ms timer started at 100 fires at 300 and 500.
    while (const int id = nextDue(until)) {
        fire(id);
        runNow();
    }
    now_ = std::max(now_, until);
    runNow();
}

bool SimulatedTime::runUntil(const std::function<bool()>& done, qint64 limit)
{
    const qint64 end = now_ + limit;
    runNow();
    while (!done()) {
        const int id = nextDue(end);
        if (!id) {
            now_ = std::max(now_, end);
            return false;
        }
        fire(id);
        runNow();
    }
    return true;
}

} // namespace quillet::testing
