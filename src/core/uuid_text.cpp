/*
 * Converts UUIDs to their 36-character text and back. Writing fills a fixed byte array, which the
 * string form then copies; reading checks the shape character by character before QUuid parses the
 * digits. Lower-case input is accepted but comes back out in upper case.
 */
#include "uuid_text.h"

namespace quillet {

QString uuidText(const QUuid& id)
{
    const std::array<char, 36> bytes = uuidTextBytes(id);
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::array<char, 36> uuidTextBytes(const QUuid& id)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // The sixteen bytes in the order the text shows them (most significant first).
    const unsigned char raw[16] = {uchar(id.data1 >> 24), uchar(id.data1 >> 16), uchar(id.data1 >> 8), uchar(id.data1),
                                   uchar(id.data2 >> 8),  uchar(id.data2),       uchar(id.data3 >> 8), uchar(id.data3),
                                   id.data4[0],           id.data4[1],           id.data4[2],          id.data4[3],
                                   id.data4[4],           id.data4[5],           id.data4[6],          id.data4[7]};
    std::array<char, 36> text{};
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // A dash goes in front of bytes 4, 6, 8 and 10. Four bytes make eight digits, so the first
        // dash lands at index 8 and the others at 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        const unsigned char byte = raw[i];
        text[at++] = digits[byte >> 4];
        text[at++] = digits[byte & 0xF];
    }
    return text;
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    // QUuid::fromString() returns the null UUID both for text it cannot read and for the null
    // UUID's own text, so only that one spelling may give a null result.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace quillet
