#include "saying_import.h"

#include "text_classes.h"

namespace quillet::SayingImport {

bool isWrapping(char32_t scalar)
{
    switch (scalar) {
    case U'\u0022': case U'\u0027':
    case U'\u201C': case U'\u201D':
    case U'\u2018': case U'\u2019':
    case U'\u00AB': case U'\u00BB':
    case U'\u300C': case U'\u300D':
        return true;
    default:
        return false;
    }
}

QString key(const QString& text)
{
    const QString lower = text::lowercased(text);
    QString joined;
    joined.reserve(lower.size());
    bool pendingSpace = false;
    for (const char32_t scalar : text::scalars(lower)) {
        if (text::isWhiteSpaceOrLineBreak(scalar)) {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace) {
            joined += QLatin1Char(' ');
            pendingSpace = false;
        }
        joined += QString::fromUcs4(&scalar, 1);
    }
    return text::trimmed(joined, [](char32_t s) { return isWrapping(s) || text::isPunctuation(s); });
}

} // namespace quillet::SayingImport
