// Internet date-times.

#include "fuzz_check.h"

#include "core/date.h"

#include <cmath>
#include <cstring>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so any input yields some text to try.
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    if (const std::optional<Date> date = fromIso8601(text)) {
        FUZZ_CHECK(date->isInStoredRange());
        FUZZ_CHECK(date->seconds == std::floor(date->seconds)); // no fraction is read
        const QString written = toIso8601(*date);
        FUZZ_CHECK(fromIso8601(written) == date);
        // Twenty characters is the form 2024-05-01T07:30:00Z: ten for the date, T, eight for the
        // time, Z.
        FUZZ_CHECK(written.size() == 20 && written.endsWith(u'Z'));
    }
    // Any stored number: either refused or written and read back floored.
    if (size == sizeof(double)) {
        double seconds = 0;
        // Copied because data need not be aligned for a double; the bits may also spell NaN or
        // infinity.
        std::memcpy(&seconds, data, sizeof seconds);
        if (const std::optional<Date> stored = dateFromStoredSeconds(seconds)) {
            const std::optional<Date> back = fromIso8601(toIso8601(*stored));
            // Floored, not truncated: -1.5 must come back as -2.
            FUZZ_CHECK(back && back->seconds == std::floor(stored->seconds));
        }
    }
    return 0;
}
