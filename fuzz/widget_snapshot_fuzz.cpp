// The widget snapshot file that the program writes and the widget host reads.

#include "fuzz_check.h"

#include "core/widget_snapshot.h"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<WidgetSnapshot> snapshot = WidgetSnapshot::fromData(fuzz::bytes(data, size));
    if (!snapshot)
        return 0;
    const std::optional<QByteArray> written = snapshot->data();
    FUZZ_CHECK(written);
    FUZZ_CHECK(WidgetSnapshot::fromData(*written) == snapshot);
    for (const WidgetSnapshot::Arrival& arrival : snapshot->upcoming) {
        FUZZ_CHECK(arrival.date.isInStoredRange());
        // At an arrival's own moment a line is shown, and what changes later lies later.
        FUZZ_CHECK(snapshot->line(arrival.date).has_value());
        for (const Date change : snapshot->changes(arrival.date))
            FUZZ_CHECK(change > arrival.date);
    }
    return 0;
}
