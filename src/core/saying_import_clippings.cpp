// The clippings file an e-reader keeps: entries separated by a line of ten equals signs, each
// a title line "Title (Author)", a meta line "- Your Highlight on page 3 | ...", and the text.

#include "saying_import.h"

#include "saying_import_readers.h"
#include "text_classes.h"

#include <QVarLengthArray>

namespace quillet::SayingImport {

namespace {

constexpr QStringView kindleDivider = u"==========";

bool isLineBreakUnit(char16_t unit)
{
    return unit <= 0x0D ? unit >= 0x0A : unit >= 0x80 && text::isLineBreak(unit);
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

// Whether the line holds "Your Note" in any letter case. The letters of those words are
// ASCII and no other letter folds to one of them, so comparing ASCII letters is enough.
bool isNoteLine(QStringView line)
{
    constexpr QLatin1StringView words("your note");
    for (qsizetype i = 0; i + words.size() <= line.size(); ++i) {
        qsizetype j = 0;
        for (; j < words.size(); ++j) {
            const char16_t want = char16_t(words[j].unicode());
            const char16_t unit = line[i + j].unicode();
            if (want == u' ' ? unit != want : (unit | 0x20) != want)
                break;
        }
        if (j == words.size())
            return true;
    }
    return false;
}

// The entry's lines, each without white space and marks at its ends. An entry has a handful.
using Lines = QVarLengthArray<QStringView, 8>;

Lines trimmedLines(QStringView chunk)
{
    Lines lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= chunk.size(); ++i) {
        if (i == chunk.size() || isLineBreakUnit(chunk[i].unicode())) {
            lines.append(text::trimmedView(chunk.sliced(start, i - start), isWhiteSpaceOrMark));
            start = i + 1;
        }
    }
    return lines;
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
    while (first >= 0 && (first == 0 || text[first - 1] != u'\n'))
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
