// The small files that hand shared text over to the program.

#include "fuzz_check.h"

#include "core/share_inbox.h"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<ShareInbox::Item> item = ShareInbox::Item::fromData(fuzz::bytes(data, size));
    if (!item)
        return 0;
    FUZZ_CHECK(item->sharedAt.isInStoredRange());
    const std::optional<QByteArray> written = item->data();
    FUZZ_CHECK(written);
    FUZZ_CHECK(ShareInbox::Item::fromData(*written) == item);
    return 0;
}
