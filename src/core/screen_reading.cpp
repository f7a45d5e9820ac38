/*
 * Turns lines of text recognised on a screen into one saying and, where there is one, the "@" name
 * beside it. The functions hold no shared state. likely drops furniture and small print and gives
 * ids, which saying accepts as its choice of lines. saying and handle both go through ordered
 * first, so the order of the list they are given matters only between lines at the same height.
 */
#include "screen_reading.h"

#include "text_classes.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet::ScreenReading {

namespace {

// Only spaces and tabs: a line break inside a recognised line stays.
QString trimmedLine(const QString& text)
{
    return text::trimmed(text, text::isWhiteSpace);
}

char32_t firstScalar(const QString& character)
{
    // Two UTF-16 units are enough for any scalar, a surrogate pair included; a second unit that
    // belongs to a following mark does not change the first result. The character must not be
    // empty, since first() needs an element.
    return text::scalars(character.left(2)).first();
}

QString uppercased(const QString& text)
{
    icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    // The root locale keeps the result independent of the user's language: "i" becomes "I" even on
    // a Turkish system.
    unicode.toUpper(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar*>(unicode.getBuffer()), unicode.length());
}

bool isLowerCase(const QString& character)
{
    const QList<char32_t> scalars = text::scalars(character);
    if (scalars.size() == 1)
        return u_hasBinaryProperty(UChar32(scalars.first()), UCHAR_LOWERCASE);
    // For a letter followed by combining marks, the second test rules out text without case, which
    // lower-casing leaves unchanged too.
    return text::lowercased(character) == character && uppercased(character) != character;
}

} // namespace

QList<Line> ordered(const QList<Line>& lines)
{
    QList<Line> result;
    result.reserve(lines.size());
    for (const Line& line : lines) {
        if (!trimmedLine(line.text).isEmpty())
            result.append(line);
    }
    // A position that is not a number sorts last rather than breaking the sort.
    std::stable_sort(result.begin(), result.end(), [](const Line& a, const Line& b) {
        const bool aUnknown = std::isnan(a.top);
        const bool bUnknown = std::isnan(b.top);
        // Two unknown positions compare as equal, so they keep their given order: tops NaN, 5, 2
        // come out as 2, 5, NaN.
        if (aUnknown || bUnknown)
            return !aUnknown && bUnknown;
        return a.top < b.top;
    });
    return result;
}

bool isFurniture(const QString& text)
{
    const QString t = trimmedLine(text);
    if (t.startsWith(u'@') || t.startsWith(u'#'))
        return true;
    if (t.split(u' ', Qt::SkipEmptyParts).size() <= 1)
        return true;
    qsizetype letters = 0;
    qsizetype visible = 0;
    for (const QString& character : text::characters(t)) {
        const UChar32 first = UChar32(firstScalar(character));
        if (u_hasBinaryProperty(first, UCHAR_ALPHABETIC))
            ++letters;
        if (!u_isUWhiteSpace(first))
            ++visible;
    }
    // Letters must make up at least half of the visible characters. "10:45 AM" has 2 letters among
    // 7, and 4 < 7 makes it furniture; "Be kind" has 6 of 6 and stays.
    return 2 * letters < visible;
}

QSet<qint64> likely(const QList<Line>& lines)
{
    QList<const Line*> body;
    double tallest = -std::numeric_limits<double>::infinity();
    for (const Line& line : lines) {
        // Furniture is left out before the tallest line is measured, so a huge one-word heading
        // cannot push the real text below the threshold.
        if (isFurniture(line.text))
            continue;
        body.append(&line);
        if (line.height > tallest)
            tallest = line.height;
    }
    if (body.isEmpty() || !(tallest > 0))
        return {};
    QSet<qint64> ids;
    for (const Line* line : body) {
        // With a tallest line of 20 the threshold is 14: a line of 15 is taken, one of 12 is not.
        // A height that is not a number fails the comparison and is left out.
        if (line->height >= 0.7 * tallest)
            ids.insert(line->id);
    }
    return ids;
}

QString saying(const QList<Line>& lines, const QSet<qint64>& chosen)
{
    QString result;
    for (const Line& line : ordered(lines)) {
        if (!chosen.contains(line.id))
            continue;
        const QString t = trimmedLine(line.text);
        // Only the first character is looked at, so a short prefix saves splitting the whole line.
        const QStringList characters = text::characters(t.left(8));
        // A word hyphenated at the end of a line continues in lower case on the next.
        if (result.endsWith(u'-') && !characters.isEmpty() && isLowerCase(characters.first())) {
            // "kind-" followed by "ness" gives "kindness", with no space between.
            result.chop(1);
            result += t;
        } else if (result.isEmpty()) {
            result = t;
        } else {
            result += u' ';
            result += t;
        }
    }
    return result;
}

QString handle(const QList<Line>& lines)
{
    for (const Line& line : ordered(lines)) {
        for (const QString& word : line.text.split(u' ', Qt::SkipEmptyParts)) {
            // The count includes the at sign, so "@" and "@a" are passed over and "@ab" gives
            // "ab".
            if (word.startsWith(u'@') && text::characterCount(word) > 2)
                return word.mid(1);
        }
    }
    return {};
}

} // namespace quillet::ScreenReading
