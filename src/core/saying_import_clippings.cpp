// The clippings file an e-reader keeps: entries separated by a line of ten equals signs, each
// a title line "Title (Author)", a meta line "- Your Highlight on page 3 | ...", and the text.

#include "saying_import.h"

#include "saying_import_readers.h"
#include "text_classes.h"

#include <QVarLengthArray>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet::SayingImport {

namespace {

constexpr QStringView kindleDivider = u"==========";

bool isLineBreakUnit(char16_t unit)
{
    return unit <= 0x0D ? unit >= 0x0A : unit >= 0x80 && text::isLineBreak(unit);
}

// The first place from the given one where a unit might end a line: a unit from U+000A to
// U+000D, or one beyond ASCII. The size when there is none. (Every unit of a clippings file
// passes here, so the common ASCII text is looked at eight units at a time.)
qsizetype nextBreakCandidate(QStringView text, qsizetype from)
{
    const char16_t* const units = text.utf16();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi16(0x0A);
    const __m128i three = _mm_set1_epi16(3);
    const __m128i asciiEnd = _mm_set1_epi16(0x7F);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        // Zero where a unit lies from U+000A to U+000D, and where a unit is ASCII.
        const __m128i breakDistance = _mm_subs_epu16(_mm_sub_epi16(block, lineFeed), three);
        const __m128i beyondAscii = _mm_subs_epu16(block, asciiEnd);
        const int breaks = _mm_movemask_epi8(_mm_cmpeq_epi16(breakDistance, zero));
        const int ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(beyondAscii, zero));
        const int found = breaks | (~ascii & 0xFFFF);
        if (found != 0)
            return i + std::countr_zero(unsigned(found)) / 2;
    }
#endif
    for (; i < text.size(); ++i) {
        const char16_t unit = units[i];
        if ((unit >= 0x0A && unit <= 0x0D) || unit >= 0x80)
            return i;
    }
    return text.size();
}

// E-readers put a byte-order mark before every entry, not only at the start of the file.
bool isWhiteSpaceOrMark(char32_t scalar)
{
    return scalar == 0xFEFF || text::isWhiteSpace(scalar);
}

// Where the divider next stands in the text from the given place, or -1. (A clippings file
// can hold tens of megabytes: the search looks at each unit once and makes no copy.)
qsizetype dividerAt(QStringView text, qsizetype from)
{
    const qsizetype last = text.size() - kindleDivider.size();
    for (qsizetype i = text.indexOf(u'=', from); i >= 0 && i <= last; i = text.indexOf(u'=', i)) {
        // At most ten units are looked at before moving past them.
        qsizetype run = 1;
        while (run < kindleDivider.size() && text[i + run] == u'=')
            ++run;
        if (run == kindleDivider.size())
            return i;
        i += run;
    }
    return -1;
}

// Whether the words are in the line from the given place: letters in any case, a space as it is.
bool wordsAt(QStringView line, qsizetype at, QLatin1StringView words)
{
    for (qsizetype j = 0; j < words.size(); ++j) {
        const char16_t want = char16_t(words[j].unicode());
        const char16_t unit = line[at + j].unicode();
        if (want == u' ' ? unit != want : (unit | 0x20) != want)
            return false;
    }
    return true;
}

// Whether the line holds "Your Note" in any letter case. The letters of those words are
// ASCII and no other letter folds to one of them, so comparing ASCII letters is enough.
bool isNoteLine(QStringView line)
{
    constexpr QLatin1StringView words("your note");
    const qsizetype last = line.size() - words.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Every entry has such a line: the places of a "y" are found eight units at a time.
    const __m128i caseBit = _mm_set1_epi16(0x20);
    const __m128i y = _mm_set1_epi16(u'y');
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.utf16() + i));
        unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(block, caseBit), y)));
        for (; found != 0; found &= found - 1) {
            if (wordsAt(line, i + std::countr_zero(found) / 2, words))
                return true;
            found &= found - 1; // each unit has two bits
        }
    }
#endif
    for (; i <= last; ++i) {
        if (wordsAt(line, i, words))
            return true;
    }
    return false;
}

// The entry's lines, each without white space and marks at its ends. An entry has a handful.
using Lines = QVarLengthArray<QStringView, 8>;

// CR LF ends one line.
Lines trimmedLines(QStringView chunk)
{
    Lines lines;
    qsizetype start = 0;
    for (qsizetype i = nextBreakCandidate(chunk, 0);; i = nextBreakCandidate(chunk, i + 1)) {
        if (i == chunk.size() || isLineBreakUnit(chunk[i].unicode())) {
            lines.append(text::trimmedView(chunk.sliced(start, i - start), isWhiteSpaceOrMark));
            if (i == chunk.size())
                return lines;
            if (chunk[i] == u'\r' && i + 1 < chunk.size() && chunk[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
}

Book bookOf(QStringView titleLine)
{
    const qsizetype open = titleLine.lastIndexOf(u'(');
    if (!titleLine.endsWith(u')') || open < 0)
        return Book{titleLine.toString(), QString()};
    Book book;
    book.work = text::trimmedView(titleLine.first(open), text::isWhiteSpace).toString();
    const QStringView inner = titleLine.sliced(open + 1, titleLine.size() - 1 - (open + 1));
    // "Last, First" is the catalogue order; a credit reads "First Last".
    QVarLengthArray<QStringView, 2> pieces;
    for (const QStringView piece : inner.tokenize(u',', Qt::SkipEmptyParts)) {
        if (pieces.size() == 2) {
            pieces.append(piece);
            break;
        }
        pieces.append(piece);
    }
    if (pieces.size() == 2) {
        const QStringView last = text::trimmedView(pieces[0], text::isWhiteSpace);
        const QStringView first = text::trimmedView(pieces[1], text::isWhiteSpace);
        book.author.reserve(first.size() + 1 + last.size());
        book.author.append(first).append(QLatin1Char(' ')).append(last);
    } else {
        book.author = inner.toString();
    }
    return book;
}

std::optional<SayingDraft> entry(QStringView chunk)
{
    const Lines lines = trimmedLines(chunk);
    qsizetype title = 0;
    while (title < lines.size() && lines[title].isEmpty())
        ++title;
    if (lines.size() - title < 3)
        return std::nullopt;
    const QStringView meta = lines[title + 1];
    if (!meta.startsWith(u'-'))
        return std::nullopt;
    // Notes are the reader's own words, not the book's.
    if (isNoteLine(meta))
        return std::nullopt;
    QVarLengthArray<QStringView, 4> body;
    qsizetype length = 0;
    for (qsizetype i = title + 2; i < lines.size(); ++i) {
        if (!lines[i].isEmpty()) {
            body.append(lines[i]);
            length += lines[i].size() + 1;
        }
    }
    // A bookmark has no text.
    if (body.isEmpty())
        return std::nullopt;
    SayingDraft draft;
    draft.text.reserve(length - 1);
    for (const QStringView line : body) {
        if (!draft.text.isEmpty())
            draft.text.append(QLatin1Char('\n'));
        draft.text.append(line);
    }
    Book book = bookOf(lines[title]);
    draft.credit = std::move(book.author);
    draft.work = std::move(book.work);
    draft.kind = Saying::Kind::quote;
    return draft;
}

} // namespace

namespace detail {

std::optional<QList<SayingDraft>> kindle(QStringView text)
{
    // The first divider must start a line.
    qsizetype first = dividerAt(text, 0);
    while (first >= 0 && (first == 0 || (text[first - 1] != u'\n' && text[first - 1] != u'\r')))
        first = dividerAt(text, first + 1);
    if (first < 0)
        return std::nullopt;
    QList<SayingDraft> drafts;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = dividerAt(text, start);
        if (end < 0)
            end = text.size();
        if (std::optional<SayingDraft> draft = entry(text.sliced(start, end - start)))
            drafts.append(std::move(*draft));
        start = end + kindleDivider.size();
    }
    return drafts;
}

} // namespace detail

Book kindleBook(const QString& titleLine)
{
    return bookOf(titleLine);
}

} // namespace quillet::SayingImport
