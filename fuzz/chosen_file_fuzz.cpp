// The text of a file chosen for import: whatever the bytes, it is what they say in UTF-8 or
// UTF-16 (written back so, the same bytes come out, less stray NULs), or nothing at all.

#include "fuzz_check.h"

#include "library/chosen_file.h"

#include <QStringEncoder>

using namespace quillet;

namespace {

QByteArray encoded(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = ChosenFile::decode(input).value_or(QString());
    if (text.isEmpty())
        return 0;
    FUZZ_CHECK(!text.contains(QChar(0)));
    const QByteArray utf8 = encoded(text, QStringConverter::Utf8);
    const QByteArray little = encoded(text, QStringConverter::Utf16LE);
    const QByteArray big = encoded(text, QStringConverter::Utf16BE);
    // NULs a program left in UTF-8 are dropped, and so are a stray byte past the last pair and
    // NULs at the end of UTF-16.
    QByteArray withoutNuls = input;
    withoutNuls.removeIf([](char byte) { return byte == '\0'; });
    QByteArray pairs = input.size() % 2 != 0 ? input.chopped(1) : input;
    while (pairs.endsWith(QByteArrayView("\0\0", 2)))
        pairs.chop(2);
    FUZZ_CHECK(withoutNuls == utf8 || withoutNuls == "\xEF\xBB\xBF" + utf8 || pairs == little || pairs == big ||
               pairs == "\xFF\xFE" + little || pairs == "\xFE\xFF" + big);
    return 0;
}
