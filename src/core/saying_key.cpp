#include "saying_import.h"

#include "saying_key_set.h"
#include "text_classes.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet::SayingImport {

namespace {

bool isTrimmedFromKey(char32_t scalar)
{
    return isWrapping(scalar) || text::isPunctuation(scalar);
}

// ASCII units as the key has them: upper case lowered, and each kind of white space and line
// break as a space.
constexpr std::array<char16_t, 128> asciiKeyUnits = [] {
    std::array<char16_t, 128> units{};
    for (char16_t c = 0; c < 128; ++c)
        units[c] = c == u' ' || (c >= 0x09 && c <= 0x0D) ? u' ' : c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
    return units;
}();

// Writes the key of a text that is lower-cased already, or ASCII, to out, which has room for
// as many units as the text. Gives the part of out that is the key.
QStringView writeKey(QStringView lower, char16_t* out)
{
    qsizetype length = 0;
    if (text::isAscii(lower)) {
        // Without a branch per unit: a space is written after a space and then written over.
        // (Import plans make the keys of tens of thousands of texts.)
        const char16_t* const units = lower.utf16();
        bool afterSpace = true;
        const auto step = [&](char16_t unit) {
            const char16_t c = asciiKeyUnits[unit];
            const bool space = c == u' ';
            out[length] = c;
            length += !(space && afterSpace);
            afterSpace = space;
        };
        qsizetype i = 0;
#if defined(__SSE2__)
        // Eight units at a time while no white space follows white space, as in most text.
        // Nothing is written beyond the text's size, as the key never runs ahead of the text.
        const __m128i zero = _mm_setzero_si128();
        const __m128i space = _mm_set1_epi16(u' ');
        for (; i + 8 <= lower.size(); i += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i upper = _mm_cmpeq_epi16(
                _mm_subs_epu16(_mm_sub_epi16(block, _mm_set1_epi16(u'A')), _mm_set1_epi16(25)), zero);
            const __m128i white = _mm_or_si128(
                _mm_cmpeq_epi16(block, space),
                _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, _mm_set1_epi16(0x09)), _mm_set1_epi16(4)), zero));
            const int whiteBits = _mm_movemask_epi8(white);
            const int afterWhiteBits = (whiteBits << 2) | (afterSpace ? 0b11 : 0);
            if ((whiteBits & afterWhiteBits & 0xFFFF) != 0) {
                for (qsizetype j = i; j < i + 8; ++j)
                    step(units[j]);
                continue;
            }
            const __m128i lowered = _mm_add_epi16(block, _mm_and_si128(upper, _mm_set1_epi16(u'a' - u'A')));
            const __m128i mapped = _mm_or_si128(_mm_andnot_si128(white, lowered), _mm_and_si128(white, space));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + length), mapped);
            length += 8;
            afterSpace = (whiteBits & 0xC000) != 0;
        }
#endif
        for (; i < lower.size(); ++i)
            step(units[i]);
        if (length > 0 && out[length - 1] == u' ')
            --length;
    } else {
        // Every white-space and line-break scalar lies in the Basic Multilingual Plane, so the
        // text is walked in UTF-16 units and a surrogate is copied as it is.
        bool pendingSpace = false;
        for (const QChar unit : lower) {
            const char16_t c = unit.unicode();
            const bool space = c < 0x80 ? asciiKeyUnits[c] == u' '
                                        : !unit.isSurrogate() && text::isWhiteSpaceOrLineBreak(c);
            if (space) {
                pendingSpace = length > 0;
                continue;
            }
            if (pendingSpace) {
                out[length++] = u' ';
                pendingSpace = false;
            }
            out[length++] = c < 0x80 ? asciiKeyUnits[c] : c;
        }
    }
    return text::trimmedView(QStringView(out, length), isTrimmedFromKey);
}

} // namespace

bool isWrapping(char32_t scalar)
{
    switch (scalar) {
    case U'\u0022':
    case U'\u0027':
    case U'\u201C':
    case U'\u201D':
    case U'\u2018':
    case U'\u2019':
    case U'\u00AB':
    case U'\u00BB':
    case U'\u300C':
    case U'\u300D':
        return true;
    default:
        return false;
    }
}

QString key(const QString& text)
{
    // ASCII text, the common case, is lower-cased in the same pass; other text goes through the
    // full mapping first.
    const QString lower = text::isAscii(text) ? text : text::lowercased(text);
    QString joined(lower.size(), Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(joined.data());
    const QStringView kept = writeKey(lower, out);
    // Cutting the ends of a string of our own moves no characters.
    const qsizetype head = kept.data() - reinterpret_cast<const QChar*>(out);
    joined.truncate(head + kept.size());
    joined.remove(0, head);
    return joined;
}

namespace {

// Units in one block of keys: small enough for the heap to reuse freed blocks.
constexpr qsizetype blockUnits = 16 * 1024;

} // namespace

KeySet::KeySet(qsizetype texts)
{
    keys_.reserve(texts);
}

bool KeySet::insert(QStringView text)
{
    QStringView found;
    if (text.size() <= blockUnits && text::isAscii(text)) {
        if (blocks_.empty() || used_ + text.size() > blockUnits) {
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(blockUnits)));
            used_ = 0;
        }
        char16_t* const block = blocks_.back().get();
        found = writeKey(text, block + used_);
        const qsizetype before = keys_.size();
        keys_.insert(found);
        if (keys_.size() == before)
            return false; // the room is used again by the next key
        used_ = found.utf16() + found.size() - block;
        return true;
    }
    // The full lower-case mapping can make a text longer, so such keys are kept apart.
    found = others_.emplace_back(key(text.toString()));
    const qsizetype before = keys_.size();
    keys_.insert(found);
    return keys_.size() > before;
}

} // namespace quillet::SayingImport
