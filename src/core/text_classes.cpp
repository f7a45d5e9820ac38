#include "text_classes.h"

#include <QChar>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

namespace quillet::text {

namespace {

// Decodes the scalar that starts at index i; sets length to its UTF-16 length.
char32_t scalarAt(QStringView text, qsizetype i, qsizetype& length)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    length = 1;
    return c.unicode();
}

// Decodes the scalar that ends just before index end.
char32_t scalarBefore(QStringView text, qsizetype end, qsizetype& length)
{
    const QChar c = text.at(end - 1);
    if (c.isLowSurrogate() && end - 2 >= 0 && text.at(end - 2).isHighSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(text.at(end - 2), c);
    }
    length = 1;
    return c.unicode();
}

} // namespace

bool isWhiteSpace(char32_t scalar)
{
    if (scalar < 0x80)
        return scalar == U' ' || scalar == U'\t';
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

bool isWhiteSpaceOrLineBreak(char32_t scalar)
{
    // The readers ask this of every character; most text is ASCII.
    if (scalar < 0x80)
        return scalar == U' ' || (scalar >= 0x09 && scalar <= 0x0D);
    if (scalar == U'\t' || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85)
        return true;
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

bool isLineBreak(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool isPunctuation(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

QStringView trimmedView(QStringView text, ScalarTest test)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        qsizetype length = 0;
        if (!test(scalarAt(text, start, length)))
            break;
        start += length;
    }
    while (end > start) {
        qsizetype length = 0;
        if (!test(scalarBefore(text, end, length)))
            break;
        end -= length;
    }
    return text.sliced(start, end - start);
}

QString trimmed(const QString& text, ScalarTest test)
{
    const QStringView kept = trimmedView(text, test);
    if (kept.size() == text.size())
        return text;
    return kept.toString();
}

QString trimmed(const QString& text)
{
    return trimmed(text, isWhiteSpaceOrLineBreak);
}

QList<char32_t> scalars(const QString& text)
{
    QList<char32_t> result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        result.append(scalarAt(text, i, length));
        i += length;
    }
    return result;
}

QString lowercased(const QString& text)
{
    // ASCII text, the common case, lower-cases letter by letter without a trip through ICU.
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        QString result = text;
        for (QChar& c : result) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return result;
    }
    icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    unicode.toLower(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar*>(unicode.getBuffer()), unicode.length());
}

namespace {

// Walks the boundaries between user-perceived characters with ICU. (Qt 6.4's own boundary finder
// splits a surrogate pair when the text also holds some Indic or South-East Asian scripts.)
// Calls step with the end of each character; stops when step returns false.
template <typename Step>
void forEachCharacterEnd(const QString& text, Step step)
{
    if (text.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    // Making an iterator loads its rules: one per thread, reused.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText utext = UTEXT_INITIALIZER;
    utext_openUChars(&utext, reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    if (U_SUCCESS(status) && iterator)
        iterator->setText(&utext, status);
    utext_close(&utext); // the iterator works on its own clone of the UText
    if (U_SUCCESS(status) && iterator) {
        iterator->first();
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
            if (!step(qsizetype(end)))
                return;
        }
        return;
    }
    // Without ICU's rules, scalars are the nearest safe unit: never half a surrogate pair.
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        scalarAt(text, i, length);
        i += length;
        if (!step(i))
            break;
    }
}

// The bytes of the text in UTF-8; a lone surrogate counts as the three bytes of U+FFFD.
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80)
            size += 1;
        else if (unit < 0x800)
            size += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            size += 4;
            ++i;
        } else
            size += 3;
    }
    return size;
}

} // namespace

qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    forEachCharacterEnd(text, [&count](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QStringList characters(const QString& text)
{
    QStringList result;
    qsizetype start = 0;
    forEachCharacterEnd(text, [&](qsizetype end) {
        result.append(text.mid(start, end - start));
        start = end;
        return true;
    });
    return result;
}

void forEachCharacter(const QString& text, const std::function<bool(QStringView character)>& step)
{
    qsizetype start = 0;
    forEachCharacterEnd(text, [&](qsizetype end) {
        const QStringView character = QStringView(text).sliced(start, end - start);
        start = end;
        return step(character);
    });
}

QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    if (utf8Size(text) <= maxBytes)
        return text;
    qsizetype cut = 0;
    qsizetype used = 0;
    forEachCharacterEnd(text, [&](qsizetype end) {
        const qsizetype size = utf8Size(QStringView(text).sliced(cut, end - cut));
        if (used + size > maxBytes)
            return false;
        used += size;
        cut = end;
        return true;
    });
    if (cut > 0)
        return text.left(cut);
    // Even the first character is too long: cut between its scalars.
    for (qsizetype length = 0; cut < text.size(); cut += length) {
        scalarAt(text, cut, length);
        const qsizetype size = utf8Size(QStringView(text).sliced(cut, length));
        if (used + size > maxBytes)
            break;
        used += size;
    }
    return text.left(cut);
}

} // namespace quillet::text
