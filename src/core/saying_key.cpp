#include "saying_import.h"

#include "text_classes.h"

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
    const QString lower = text::lowercased(text);
    QString joined(lower.size(), Qt::Uninitialized);
    QChar* out = joined.data();
    qsizetype length = 0;
    bool pendingSpace = false;
    // Every white-space and line-break scalar lies in the Basic Multilingual Plane, so the text
    // is walked in UTF-16 units and a surrogate is copied as it is. (Import plans compute this
    // key for every draft and every existing saying, so it writes straight into one buffer.)
    for (const QChar unit : lower) {
        if (!unit.isSurrogate() && text::isWhiteSpaceOrLineBreak(unit.unicode())) {
            pendingSpace = length > 0;
            continue;
        }
        if (pendingSpace) {
            out[length++] = QLatin1Char(' ');
            pendingSpace = false;
        }
        out[length++] = unit;
    }
    joined.truncate(length);
    return text::trimmed(joined, [](char32_t s) { return isWrapping(s) || text::isPunctuation(s); });
}

} // namespace quillet::SayingImport
