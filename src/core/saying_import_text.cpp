// The last two readers of an import: CSV with a header row, and plain text with one saying per
// line or per block, with the bullets and credits people type by hand.

#include "saying_import.h"

#include "saying_import_readers.h"
#include "text_classes.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <utility>

namespace quillet::SayingImport {

namespace {

// ---- CSV ----

enum class Column { text, credit, work, link, note };

// Header names (trimmed, lower-cased) of the text fields.
const QHash<QString, Column>& columns()
{
    static const QHash<QString, Column> table{
        {QStringLiteral("text"), Column::text},     {QStringLiteral("saying"), Column::text},
        {QStringLiteral("quote"), Column::text},    {QStringLiteral("credit"), Column::credit},
        {QStringLiteral("author"), Column::credit}, {QStringLiteral("source"), Column::credit},
        {QStringLiteral("who"), Column::credit},    {QStringLiteral("work"), Column::work},
        {QStringLiteral("from"), Column::work},     {QStringLiteral("book"), Column::work},
        {QStringLiteral("link"), Column::link},     {QStringLiteral("url"), Column::link},
        {QStringLiteral("note"), Column::note},     {QStringLiteral("notes"), Column::note},
    };
    return table;
}

QString& field(SayingDraft& draft, Column column)
{
    switch (column) {
    case Column::text:
        return draft.text;
    case Column::credit:
        return draft.credit;
    case Column::work:
        return draft.work;
    case Column::link:
        return draft.link;
    case Column::note:
        return draft.note;
    }
    return draft.text;
}

// A decimal integer with an optional sign, ASCII digits only; anything else, or a number too
// large for 64 bits, is no number.
std::optional<qint64> decimalInteger(const QString& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value.at(i) == u'+' || value.at(i) == u'-')) {
        negative = value.at(i) == u'-';
        ++i;
    }
    if (i == value.size())
        return std::nullopt;
    qint64 magnitude = 0;
    for (; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (magnitude > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? -magnitude : magnitude;
}

// ---- Plain text ----

enum class DashKind { shortDash, longDash };

struct Dash {
    QChar character;
    DashKind kind;
};

// The dashes that can introduce a credit. A long dash is the typographic mark for a credit, so
// where a line holds several spaced dashes the long ones are tried first.
const QList<Dash>& dashes()
{
    static const QList<Dash> list{
        {QChar(0x2014), DashKind::longDash}, // em dash
        {QChar(0x2013), DashKind::longDash}, // en dash
        {QChar(0x2015), DashKind::longDash}, // horizontal bar
        {QChar(u'-'), DashKind::shortDash},  {QChar(u'~'), DashKind::shortDash},
    };
    return list;
}

bool isDash(const QString& character)
{
    if (character.size() != 1)
        return false;
    for (const Dash& dash : dashes()) {
        if (dash.character == character.at(0))
            return true;
    }
    return false;
}

const QRegularExpression& bulletPattern()
{
    // Digits and white space as Unicode has them, not only ASCII.
    static const QRegularExpression pattern(QStringLiteral("^(?:[*\\x{2022}]|\\d{1,3}[.)])\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

constexpr qsizetype creditLimit = 80; // characters in a credit name

QString withoutBullet(const QString& line, bool dashesCount)
{
    const QRegularExpressionMatch match = bulletPattern().match(line);
    if (match.hasMatch())
        return line.mid(match.capturedEnd());
    if (dashesCount && line.size() >= 2 && (line.at(0) == u'-' || line.at(0) == QChar(0x2013)) && line.at(1) == u' ') {
        // Compare whole characters: a space that carries a combining mark is not a space.
        const QStringList characters = text::characters(line.left(3));
        if (characters.size() >= 2 && characters.at(1) == QLatin1String(" "))
            return line.mid(2);
    }
    return line;
}

// The name on a credit line such as "— Marcus Aurelius".
std::optional<QString> leadingDash(const QString& line)
{
    // Walked character by character and left as soon as the answer is known: a long line that
    // is no credit costs nothing here.
    bool isCredit = true;
    bool skipping = true;
    qsizetype skipped = 0; // code units of the dashes and spaces before the name
    qsizetype count = 0;   // characters of the name
    text::forEachCharacter(line, [&](QStringView character) {
        if (skipping) {
            const QString c = character.toString();
            if (skipped == 0 && !isDash(c)) {
                isCredit = false;
                return false;
            }
            if (isDash(c) || c == QLatin1String(" ")) {
                skipped += character.size();
                return true;
            }
            skipping = false;
        }
        if (++count > creditLimit) {
            isCredit = false;
            return false;
        }
        return true;
    });
    if (!isCredit || count == 0)
        return std::nullopt;
    return line.mid(skipped);
}

bool startsWithUpperCaseLetter(const QString& name)
{
    const QStringList characters = text::characters(name.left(8));
    if (characters.isEmpty())
        return false;
    // Upper case: changed by lower-casing, unchanged by upper-casing.
    const QString first = characters.first();
    return text::lowercased(first) != first && first.toUpper() == first;
}

qsizetype wordCount(const QString& name)
{
    return name.split(u' ', Qt::SkipEmptyParts).size();
}

struct Credited {
    QString text;
    QString name;
};

// A credit at the end of a one-line saying: "Know thyself (Socrates)" or "Know thyself – Socrates".
std::optional<Credited> trailingCredit(const QString& line)
{
    if (line.endsWith(u')')) {
        const qsizetype open = line.lastIndexOf(u'(');
        if (open > 0) {
            const QString textPart = text::trimmed(line.left(open), text::isWhiteSpace);
            const QString name = line.mid(open + 1, line.size() - 1 - (open + 1));
            if (!textPart.isEmpty() && !name.isEmpty() && text::characterCount(name) <= creditLimit)
                return Credited{textPart, text::trimmed(name, text::isWhiteSpace)};
        }
    }
    for (const Dash& dash : dashes()) {
        const QString spaced = QStringLiteral(" %1 ").arg(dash.character);
        const qsizetype at = line.lastIndexOf(spaced);
        if (at < 0)
            continue;
        const QString textPart = text::trimmed(line.left(at), text::isWhiteSpace);
        const QString name = text::trimmed(line.mid(at + spaced.size()), text::isWhiteSpace);
        if (textPart.isEmpty() || name.isEmpty() || text::characterCount(name) > creditLimit)
            continue;
        const bool accepted = dash.kind == DashKind::shortDash ? startsWithUpperCaseLetter(name) && wordCount(name) <= 6
                                                               : wordCount(name) <= 10;
        if (accepted)
            return Credited{textPart, name};
    }
    return std::nullopt;
}

// "Seneca, Letters to Lucilius" is the credit Seneca and the work Letters to Lucilius.
void setCredit(const QString& credit, SayingDraft& draft)
{
    // Split at the first comma that ends a non-empty piece, so a leading comma does not count.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < credit.size(); ++i) {
        if (credit.at(i) != u',')
            continue;
        if (i > start) {
            pieces.append(credit.mid(start, i - start));
            start = i + 1;
            break;
        }
        start = i + 1;
    }
    if (start < credit.size())
        pieces.append(credit.mid(start));
    draft.credit = pieces.size() > 0 ? text::trimmed(pieces.at(0), text::isWhiteSpace) : QString();
    draft.work = pieces.size() > 1 ? text::trimmed(pieces.at(1), text::isWhiteSpace) : QString();
}

// Removes one pair of wrapping quotes, which need not match each other.
QString unquoted(const QString& text)
{
    const QString trimmed = text::trimmed(text);
    if (trimmed.isEmpty())
        return trimmed;
    // The first scalar of the first character and the last scalar of the last one: most texts
    // end here, before their characters are walked.
    const qsizetype n = trimmed.size();
    const char32_t first = n > 1 && trimmed.at(0).isHighSurrogate() && trimmed.at(1).isLowSurrogate()
                               ? QChar::surrogateToUcs4(trimmed.at(0), trimmed.at(1))
                               : trimmed.at(0).unicode();
    const char32_t last = n > 1 && trimmed.at(n - 2).isHighSurrogate() && trimmed.at(n - 1).isLowSurrogate()
                              ? QChar::surrogateToUcs4(trimmed.at(n - 2), trimmed.at(n - 1))
                              : trimmed.at(n - 1).unicode();
    if (!isWrapping(first) || !isWrapping(last))
        return trimmed;
    qsizetype count = 0;
    qsizetype firstSize = 0;
    qsizetype lastSize = 0;
    text::forEachCharacter(trimmed, [&](QStringView character) {
        if (count++ == 0)
            firstSize = character.size();
        lastSize = character.size();
        return true;
    });
    if (count < 2)
        return trimmed;
    return text::trimmed(trimmed.mid(firstSize, trimmed.size() - firstSize - lastSize));
}

std::optional<SayingDraft> draft(QStringList lines)
{
    SayingDraft draft;
    if (lines.size() == 1) {
        lines[0] = withoutBullet(lines.at(0), true);
        if (const std::optional<Credited> credited = trailingCredit(lines.at(0))) {
            lines[0] = credited->text;
            setCredit(credited->name, draft);
        }
    } else {
        // In a longer block a leading dash is kept: on the last line it marks the credit.
        for (QString& line : lines)
            line = withoutBullet(line, false);
        if (const std::optional<QString> name = leadingDash(lines.last())) {
            lines.removeLast();
            setCredit(*name, draft);
        }
    }
    draft.text = unquoted(lines.join(u'\n'));
    if (!draft.hasText())
        return std::nullopt;
    return draft;
}

} // namespace

QList<QStringList> csvRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool inQuotes = false;
    const QStringView all(text);
    const qsizetype size = all.size();
    // Runs of plain units are appended whole: an export of twenty thousand sayings is read here.
    for (qsizetype i = 0; i < size;) {
        if (inQuotes) {
            const qsizetype quote = all.indexOf(u'"', i);
            const qsizetype end = quote < 0 ? size : quote;
            cell.append(all.sliced(i, end - i));
            if (quote < 0)
                break;
            if (quote + 1 < size && all[quote + 1] == u'"') {
                cell.append(u'"');
                i = quote + 2;
            } else {
                inQuotes = false;
                i = quote + 1;
            }
            continue;
        }
        // A quote opens a quoted cell only as the cell's first unit; later it is text.
        if (all[i] == u'"' && cell.isEmpty()) {
            inQuotes = true;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size) {
            const char16_t c = all[end].unicode();
            if (c == u',' || c == u'\n' || c == u'\r')
                break;
            ++end;
        }
        cell.append(all.sliced(i, end - i));
        i = end;
        if (i == size)
            break;
        row.append(std::exchange(cell, QString()));
        if (all[i] != u',') {
            // CR LF is one line break.
            if (all[i] == u'\r' && i + 1 < size && all[i + 1] == u'\n')
                ++i;
            rows.append(std::exchange(row, QStringList()));
        }
        ++i;
    }
    if (!cell.isEmpty() || !row.isEmpty()) {
        row.append(cell);
        rows.append(row);
    }
    rows.removeIf(
        [](const QStringList& r) { return r.size() == 1 && text::trimmed(r.first(), text::isWhiteSpace).isEmpty(); });
    return rows;
}

namespace detail {

std::optional<QList<SayingDraft>> csv(const QString& text)
{
    const QList<QStringList> rows = csvRows(text);
    if (rows.isEmpty())
        return std::nullopt;
    QStringList header;
    for (const QString& cell : rows.first())
        header.append(text::lowercased(text::trimmed(cell, text::isWhiteSpace)));
    if (header.size() < 2)
        return std::nullopt;
    const auto& names = columns();
    qsizetype textColumn = -1;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const auto it = names.constFind(header.at(i));
        if (it != names.constEnd() && *it == Column::text) {
            textColumn = i;
            break;
        }
    }
    if (textColumn < 0)
        return std::nullopt;

    // What each column fills, worked out once rather than for every row.
    enum class Fills { field, rating, kind, themes, nothing };
    struct Use {
        Fills fills = Fills::nothing;
        Column column = Column::text;
    };
    QList<Use> uses;
    uses.reserve(header.size());
    for (const QString& name : header) {
        if (const auto it = names.constFind(name); it != names.constEnd())
            uses.append(Use{Fills::field, *it});
        else if (name == QLatin1String("rating") || name == QLatin1String("stars"))
            uses.append(Use{Fills::rating});
        else if (name == QLatin1String("kind"))
            uses.append(Use{Fills::kind});
        else if (name == QLatin1String("themes"))
            uses.append(Use{Fills::themes});
        else
            uses.append(Use{});
    }

    QList<SayingDraft> drafts;
    drafts.reserve(rows.size() - 1);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        if (row.size() <= textColumn)
            continue;
        SayingDraft draft;
        const qsizetype reach = std::min(row.size(), header.size());
        for (qsizetype i = 0; i < reach; ++i) {
            const Use use = uses.at(i);
            if (use.fills == Fills::nothing)
                continue;
            const QString value = text::trimmed(row.at(i));
            switch (use.fills) {
            case Fills::field:
                field(draft, use.column) = value;
                break;
            case Fills::rating:
                draft.rating = int(std::clamp<qint64>(decimalInteger(value).value_or(0), 0, 5));
                break;
            case Fills::kind:
                draft.kind = kindFromRawValue(value);
                break;
            case Fills::themes:
                draft.themes.clear();
                for (const QString& piece : value.split(u';', Qt::SkipEmptyParts)) {
                    const QString theme = text::trimmed(piece, text::isWhiteSpace);
                    if (!theme.isEmpty())
                        draft.themes.append(theme);
                }
                break;
            case Fills::nothing:
                break;
            }
        }
        if (draft.hasText())
            drafts.append(std::move(draft));
    }
    return drafts;
}

QList<SayingDraft> plain(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text::isLineBreak(text.at(i).unicode())) {
            lines.append(text::trimmed(text.mid(start, i - start), text::isWhiteSpace));
            start = i + 1;
        }
    }

    QList<QStringList> blocks;
    const bool grouped = lines.contains(QString());
    if (grouped) {
        QStringList block;
        for (const QString& line : lines) {
            if (!line.isEmpty()) {
                block.append(line);
            } else if (!block.isEmpty()) {
                blocks.append(block);
                block.clear();
            }
        }
        if (!block.isEmpty())
            blocks.append(block);
    } else {
        for (const QString& line : lines)
            blocks.append(QStringList{line});
    }

    QList<SayingDraft> drafts;
    for (const QStringList& block : blocks) {
        if (std::optional<SayingDraft> d = draft(block))
            drafts.append(std::move(*d));
    }
    return drafts;
}

} // namespace detail

} // namespace quillet::SayingImport
