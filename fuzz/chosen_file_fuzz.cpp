// The text of a file chosen for import: whatever the bytes, it is what they say in UTF-8 or
// UTF-16 (written back so, the same bytes come out), or nothing at all.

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
    const QString text = ChosenFile::decode(input);
    if (text.isEmpty())
        return 0;
    FUZZ_CHECK(!text.contains(QChar(0)));
    const QByteArray utf8 = encoded(text, QStringConverter::Utf8);
    const QByteArray little = encoded(text, QStringConverter::Utf16LE);
    const QByteArray big = encoded(text, QStringConverter::Utf16BE);
    FUZZ_CHECK(input == utf8 || input == "\xEF\xBB\xBF" + utf8 || input == little || input == big ||
               input == "\xFF\xFE" + little || input == "\xFE\xFF" + big);
    return 0;
}
