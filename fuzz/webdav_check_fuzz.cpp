// A server's answer to the account check: read without crashing or expanding, and called a
// folder only when it names a collection.

#include "fuzz_check.h"

#include "sync/webdav_check.h"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    const WebDavCheck::Result result = WebDavCheck::readMultiStatus(body);
    FUZZ_CHECK(!result.message.isEmpty());
    if (result.kind == WebDavCheck::Result::Kind::ok) {
        FUZZ_CHECK(body.contains("collection"));
        FUZZ_CHECK(body.contains("multistatus"));
    } else {
        FUZZ_CHECK(result.kind == WebDavCheck::Result::Kind::notWebDavFolder);
    }
    return 0;
}
