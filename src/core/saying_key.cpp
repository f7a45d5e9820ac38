#include "saying_import.h"

#include "text_classes.h"

#include <algorithm>

namespace quillet::SayingImport {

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
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const QString lower = ascii ? text : text::lowercased(text);
    QString joined(lower.size(), Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(joined.data());
    qsizetype length = 0;
    bool pendingSpace = false;
    // Every white-space and line-break scalar lies in the Basic Multilingual Plane, so the text
    // is walked in UTF-16 units and a surrogate is copied as it is. (Import plans compute this
    // key for every draft and every existing saying, so it writes straight into one buffer.)
    for (const QChar unit : lower) {
        char16_t c = unit.unicode();
        const bool space =
            c < 0x80 ? c == u' ' || (c >= 0x09 && c <= 0x0D) : !unit.isSurrogate() && text::isWhiteSpaceOrLineBreak(c);
        if (space) {
            pendingSpace = length > 0;
            continue;
        }
        if (pendingSpace) {
            out[length++] = u' ';
            pendingSpace = false;
        }
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        out[length++] = c;
    }
    const QStringView kept =
        text::trimmedView(QStringView(out, length), [](char32_t s) { return isWrapping(s) || text::isPunctuation(s); });
    // Cutting the ends of a string of our own moves no characters.
    const qsizetype head = kept.data() - reinterpret_cast<const QChar*>(out);
    joined.truncate(head + kept.size());
    joined.remove(0, head);
    return joined;
}

} // namespace quillet::SayingImport
