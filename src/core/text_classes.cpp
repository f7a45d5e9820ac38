#include "text_classes.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quillet::text {

namespace {

// Decodes the scalar that starts at index i; sets length to its UTF-16 length.
char32_t scalarAt(const QString& text, qsizetype i, qsizetype& length)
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
char32_t scalarBefore(const QString& text, qsizetype end, qsizetype& length)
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
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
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

QString trimmed(const QString& text, ScalarTest test)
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
    if (start == 0 && end == text.size())
        return text;
    return text.mid(start, end - start);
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

qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QStringList characters(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype next = 0;
    while ((next = finder.toNextBoundary()) != -1) {
        result.append(text.mid(start, next - start));
        start = next;
    }
    return result;
}

QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QString result;
    qsizetype used = 0;
    for (const QString& character : characters(text)) {
        const qsizetype size = character.toUtf8().size();
        if (used + size > maxBytes)
            break;
        result += character;
        used += size;
    }
    if (!result.isEmpty())
        return result;
    for (const char32_t scalar : scalars(text)) {
        const QString piece = QString::fromUcs4(&scalar, 1);
        const qsizetype size = piece.toUtf8().size();
        if (used + size > maxBytes)
            break;
        result += piece;
        used += size;
    }
    return result;
}

} // namespace quillet::text
