// The clippings file an e-reader keeps: entries separated by a line of ten equals signs, each
// a title line "Title (Author)", a meta line "- Your Highlight on page 3 | ...", and the text.

#include "saying_import.h"

#include "saying_import_readers.h"
#include "text_classes.h"

namespace quillet::SayingImport {

namespace {

const QLatin1String kindleDivider("==========");

bool isLineBreakUnit(QChar c)
{
    const char16_t unit = c.unicode();
    return unit <= 0x0D ? unit >= 0x0A : unit >= 0x80 && text::isLineBreak(unit);
}

// E-readers put a byte-order mark before every entry, not only at the start of the file.
bool isWhiteSpaceOrMark(char32_t scalar)
{
    return scalar == 0xFEFF || text::isWhiteSpace(scalar);
}

QStringList trimmedLines(QStringView chunk)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= chunk.size(); ++i) {
        if (i == chunk.size() || isLineBreakUnit(chunk.at(i))) {
            lines.append(text::trimmedView(chunk.mid(start, i - start), isWhiteSpaceOrMark).toString());
            start = i + 1;
        }
    }
    return lines;
}

std::optional<SayingDraft> entry(QStringView chunk)
{
    const QStringList lines = trimmedLines(chunk);
    qsizetype title = 0;
    while (title < lines.size() && lines.at(title).isEmpty())
        ++title;
    if (lines.size() - title < 3)
        return std::nullopt;
    const QString& meta = lines.at(title + 1);
    if (!meta.startsWith(u'-'))
        return std::nullopt;
    // Notes are the reader's own words, not the book's.
    if (meta.contains(QLatin1String("Your Note"), Qt::CaseInsensitive))
        return std::nullopt;
    QStringList body;
    for (qsizetype i = title + 2; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            body.append(lines.at(i));
    }
    // A bookmark has no text.
    if (body.isEmpty())
        return std::nullopt;
    const Book book = kindleBook(lines.at(title));
    SayingDraft draft;
    draft.text = body.join(u'\n');
    draft.credit = book.author;
    draft.work = book.work;
    draft.kind = Saying::Kind::quote;
    return draft;
}

} // namespace

namespace detail {

std::optional<QList<SayingDraft>> kindle(const QString& text)
{
    if (!text.contains(QLatin1Char('\n') + kindleDivider))
        return std::nullopt;
    QList<SayingDraft> drafts;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(kindleDivider, start);
        if (end < 0)
            end = text.size();
        if (std::optional<SayingDraft> draft = entry(QStringView(text).mid(start, end - start)))
            drafts.append(std::move(*draft));
        start = end + kindleDivider.size();
    }
    return drafts;
}

} // namespace detail

Book kindleBook(const QString& titleLine)
{
    const qsizetype open = titleLine.lastIndexOf(u'(');
    if (!titleLine.endsWith(u')') || open < 0)
        return Book{titleLine, QString()};
    Book book;
    book.work = text::trimmed(titleLine.left(open), text::isWhiteSpace);
    const QString inner = titleLine.mid(open + 1, titleLine.size() - 1 - (open + 1));
    QStringList pieces = inner.split(u',', Qt::SkipEmptyParts);
    for (QString& piece : pieces)
        piece = text::trimmed(piece, text::isWhiteSpace);
    // "Last, First" is the catalogue order; a credit reads "First Last".
    if (pieces.size() == 2)
        book.author = pieces.at(1) + QLatin1Char(' ') + pieces.at(0);
    else
        book.author = inner;
    return book;
}

} // namespace quillet::SayingImport
