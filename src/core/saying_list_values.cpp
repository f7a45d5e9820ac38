// Turning the spans found in a sayings file into keys and texts.

#include "saying_list_values.h"

#include <cstring>

namespace quillet::SayingListReader::detail {

// The length picks the case and, where several keys share it, the first letter narrows the choice,
// so an unknown key is mostly dismissed without comparing text. Letter case counts: "ID" gives -1.
int fieldOf(QByteArrayView key)
{
    // Compares as many bytes as the key has, so each name must stand under the case of its own
    // length; a shorter name there would be read past its end.
    const auto is = [&key](const char* name) { return std::memcmp(key.data(), name, size_t(key.size())) == 0; };
    switch (key.size()) {
    case 2:
        return is("id") ? fId : -1;
    case 4:
        switch (key[0]) {
        case 't':
            return is("text") ? fText : -1;
        case 'k':
            return is("kind") ? fKind : -1;
        case 'w':
            return is("work") ? fWork : -1;
        case 'l':
            return is("link") ? fLink : -1;
        case 'n':
            return is("note") ? fNote : -1;
        }
        return -1;
    case 6:
        switch (key[0]) {
        case 'c':
            return is("credit") ? fCredit : -1;
        case 's':
            return is("source") ? fSource : -1;
        case 't':
            return is("themes") ? fThemes : -1;
        case 'r':
            return is("rating") ? fRating : -1;
        }
        return -1;
    case 7:
        return is("addedAt") ? fAddedAt : -1;
    case 9:
        return is("isResting") ? fIsResting : -1;
    case 10:
        return is("modifiedAt") ? fModifiedAt : is("timesShown") ? fTimesShown : -1;
    case 11:
        return is("lastShownAt") ? fLastShownAt : -1;
    case 12:
        return is("collectionID") ? fCollectionID : -1;
    }
    return -1;
}

// The value of each hex digit; -1 for every other byte. (A table: ids are random digits and
// letters, which defeat branch prediction.)
constexpr std::array<signed char, 256> hexDigits = [] {
    std::array<signed char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = c >= '0' && c <= '9'   ? c - '0'
                           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
    return table;
}();

int hexValue(char c)
{
    // A plain char may be signed, and a byte such as 0xE9 would then index before the table; the
    // cast makes it 233.
    return hexDigits[static_cast<unsigned char>(c)];
}

// The caller must make sure that four bytes can be read, unless a byte that is no hex digit comes
// earlier and stops the loop. "00e9" runs through 0, 0, 14 to 233.
int hex4(const char* p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

QString unescaped(const char* begin, const char* end)
{
    // One UTF-16 unit per input byte is always enough: UTF-8 sequences of 1, 2, 3 and 4 bytes give
    // 1, 1, 1 and 2 units, and an escape shrinks. The unused tail is cut off at the end.
    QString result(end - begin, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const start = out;
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);
    while (p < stop) {
        const unsigned char c = *p;
        if (c == '\\') {
            // Read without a check against stop, as are the continuation bytes below: the span
            // must be well formed, with no escape or UTF-8 sequence cut short.
            const unsigned char e = p[1];
            p += 2;
            switch (e) {
            case 'b':
                *out++ = u'\b';
                break;
            case 'f':
                *out++ = u'\f';
                break;
            case 'n':
                *out++ = u'\n';
                break;
            case 'r':
                *out++ = u'\r';
                break;
            case 't':
                *out++ = u'\t';
                break;
            case 'u': {
                const int unit = hex4(reinterpret_cast<const char*>(p));
                p += 4;
                if (unit >= 0xD800 && unit <= 0xDBFF && stop - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    const int low = hex4(reinterpret_cast<const char*>(p + 2));
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        *out++ = char16_t(unit);
                        *out++ = char16_t(low);
                        p += 6;
                        break;
                    }
                }
                // A surrogate without its other half is no character.
                *out++ = unit >= 0xD800 && unit <= 0xDFFF ? u'\uFFFD' : char16_t(unit);
                break;
            }
            default:
                *out++ = char16_t(e); // \" \\ \/ and, as QJsonDocument reads it, any other
            }
        } else if (c < 0x80) {
            *out++ = c;
            ++p;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            // Two bytes carry 5 and 6 bits: C3 A9 gives 3 * 64 + 41 = 0xE9.
            p += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            // Beyond U+FFFF a character takes two units. F0 9F 98 80 gives 0x1F600; less 0x10000
            // that is 0xF600, whose upper bits give 0xD83D and lower ten 0xDE00.
            const char32_t scalar = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = char16_t(0xD800 + ((scalar - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((scalar - 0x10000) & 0x3FF));
            p += 4;
        }
    }
    result.truncate(out - start);
    return result;
}

QString stringOf(const Value& value)
{
    // The escaped flag must be right: the plain path below would keep backslashes as text.
    if (value.escaped)
        return unescaped(value.begin, value.end);
    return QString::fromUtf8(value.begin, value.end - value.begin);
}

} // namespace quillet::SayingListReader::detail
