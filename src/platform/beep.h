#pragma once

#include <functional>

namespace quillet {

// The system beep that answers a failed user action.
void beep();

// Replaces the beep while it lives (tests); the previous one comes back afterwards.
class BeepOverride {
public:
    explicit BeepOverride(std::function<void()> beep);
    ~BeepOverride();
    BeepOverride(const BeepOverride&) = delete;
    BeepOverride& operator=(const BeepOverride&) = delete;

private:
    std::function<void()> previous_;
};

} // namespace quillet
