#pragma once

#include "date.h"

#include <functional>

namespace quillet::clock {

// The current moment for the few operations that read the time themselves.
Date now();

// Replaces the clock while it lives (tests); the previous clock comes back afterwards.
class Override {
public:
    explicit Override(std::function<Date()> source);
    explicit Override(Date fixed);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    std::function<Date()> previous_;
};

} // namespace quillet::clock
