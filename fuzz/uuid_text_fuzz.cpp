// UUID text: exactly 8-4-4-4-12 hexadecimal digits.

#include "fuzz_check.h"

#include "core/uuid_text.h"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const std::optional<QUuid> id = uuidFromText(text);
    if (!id)
        return 0;
    // 32 digits and 4 hyphens make 36, so text in braces (38) must not read as an id.
    FUZZ_CHECK(text.size() == 36);
    const QString written = uuidText(*id);
    // Ids are written in upper case, so lower-case input matches only once raised.
    FUZZ_CHECK(written == text.toUpper());
    FUZZ_CHECK(uuidFromText(written) == id);
    FUZZ_CHECK(uuidFromText(text.toLower()) == id);
    return 0;
}
