#include "realtime_timer.h"

#include "platform/log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quillet {

namespace {

itimerspec absoluteSpec(Date at)
{
    itimerspec spec{};
    double unixSeconds = at.secondsSince1970();
    if (!std::isfinite(unixSeconds) || unixSeconds < 1)
        unixSeconds = 1; // zero would disarm; anything in the past fires at once
    const double whole = std::floor(unixSeconds);
    spec.it_value.tv_sec = static_cast<time_t>(whole);
    spec.it_value.tv_nsec = static_cast<long>((unixSeconds - whole) * 1e9);
    return spec;
}

} // namespace

RealtimeTimer::RealtimeTimer(QObject* parent) : QObject(parent)
{
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
        qCCritical(lcPlatform, "The delivery timer could not be created: %s", std::strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &RealtimeTimer::readable);
}

RealtimeTimer::~RealtimeTimer()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void RealtimeTimer::start(Date at)
{
    deadline_ = at;
    active_ = true;
    arm();
}

void RealtimeTimer::cancel()
{
    active_ = false;
    if (fd_ < 0)
        return;
    itimerspec off{};
    ::timerfd_settime(fd_, 0, &off, nullptr);
    // Drop an expiry that was already pending, so it cannot fire after the cancel.
    std::uint64_t expirations = 0;
    [[maybe_unused]] const auto ignored = ::read(fd_, &expirations, sizeof expirations);
}

void RealtimeTimer::arm()
{
    if (fd_ < 0)
        return;
    const itimerspec spec = absoluteSpec(deadline_);
    if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0)
        return;
    if (errno == ECANCELED) {
        // Armed all the same; the clock was set since the last read, which is a clock change.
        QMetaObject::invokeMethod(this, &RealtimeTimer::clockChanged, Qt::QueuedConnection);
        return;
    }
    qCCritical(lcPlatform, "The delivery timer could not be set: %s", std::strerror(errno));
}

void RealtimeTimer::readable()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
    if (got < 0 && errno == ECANCELED) {
        // The clock was set: the kernel disarmed us, so arm again for the same moment.
        if (active_)
            arm();
        emit clockChanged();
        return;
    }
    if (got != sizeof expirations || !active_)
        return;
    active_ = false;
    emit timeout();
}

} // namespace quillet
