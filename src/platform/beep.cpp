/*
 * Sends beeps through one shared function, which a BeepOverride swaps out and later puts back.
 */
#include "platform/beep.h"

#include <QApplication>

namespace quillet {

namespace {

std::function<void()>& current()
{
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

} // namespace

void beep()
{
    // An empty override silences the beep; calling it would throw.
    if (current())
        current()();
}

BeepOverride::BeepOverride(std::function<void()> beep) : previous_(std::exchange(current(), std::move(beep)))
{}

BeepOverride::~BeepOverride()
{
    current() = std::move(previous_);
}

} // namespace quillet
