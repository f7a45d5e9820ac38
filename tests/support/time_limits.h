#pragma once

// How long a test waits for something that should happen soon. A slow build (the sanitizer
// build, a loaded machine) stretches every such limit by QUILLET_TEST_TIME_SCALE, a number of at
// least 1; a passing test never waits the whole limit, so a generous one costs nothing.

#include <QtGlobal>

namespace quillet::testing {

inline double timeScale()
{
    static const double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("QUILLET_TEST_TIME_SCALE").toDouble(&ok);
        return ok && value >= 1.0 && value <= 100.0 ? value : 1.0;
    }();
    return scale;
}

// The limit in milliseconds, stretched.
inline int timeLimit(int milliseconds)
{
    return int(milliseconds * timeScale());
}

} // namespace quillet::testing
