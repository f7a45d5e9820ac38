/*
 * Writes a list of sayings as plain text, CSV or JSON. data() picks the writer by format and
 * encodes the two string forms as UTF-8, while the JSON writer returns bytes already. The text and
 * CSV writers build one string in list order, and the CSV cells that hold free text pass through
 * appendField(), which quotes them where needed.
 */
#include "saying_export.h"

#include "json.h"
#include "text_classes.h"

#include <QJsonArray>

namespace quillet::SayingExport {

namespace {

bool needsQuotes(const QString& field)
{
    for (const QChar c : field) {
        // A line-break character is one whose first scalar is a line break; every line-break
        // scalar is a single UTF-16 unit, so testing each unit finds them.
        if (c == u',' || c == u'"' || text::isLineBreak(c.unicode()))
            return true;
    }
    return false;
}

void appendField(QString& out, const QString& field)
{
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    // Quotes inside the cell are doubled so that they do not end it: say "hi" becomes "say
    // ""hi""".
    out += u'"';
    for (const QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

} // namespace

const QList<Format>& allFormats()
{
    static const QList<Format> formats{Format::text, Format::csv, Format::json};
    return formats;
}

QString rawValue(Format format)
{
    switch (format) {
    case Format::text:
        return QStringLiteral("text");
    case Format::csv:
        return QStringLiteral("csv");
    case Format::json:
        return QStringLiteral("json");
    }
    return {};
}

std::optional<Format> formatFromRawValue(const QString& raw)
{
    for (Format format : allFormats()) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

QString fileExtension(Format format)
{
    switch (format) {
    case Format::text:
        return QStringLiteral("txt");
    case Format::csv:
        return QStringLiteral("csv");
    case Format::json:
        return QStringLiteral("json");
    }
    return {};
}

QByteArray data(const QList<Saying>& sayings, Format format)
{
    switch (format) {
    case Format::text:
        return text(sayings).toUtf8();
    case Format::csv:
        return csv(sayings).toUtf8();
    case Format::json:
        return json(sayings);
    }
    return {};
}

QString text(const QList<Saying>& sayings)
{
    QString out;
    bool first = true;
    for (const Saying& saying : sayings) {
        // The separator goes before each entry but the first, so none trails the last one. An
        // empty list gives a single line feed.
        if (!first)
            out += QLatin1String("\n\n");
        first = false;
        out += saying.text;
        QStringList credit;
        if (!saying.credit.isEmpty())
            credit.append(saying.credit);
        if (!saying.work.isEmpty())
            credit.append(saying.work);
        // An absent part leaves no stray comma: credit "Ann" and work "Letters" give "– Ann,
        // Letters", and the work alone gives "– Letters".
        if (!credit.isEmpty())
            out += QStringLiteral("\n\u2013 ") + credit.join(QLatin1String(", "));
    }
    out += u'\n';
    return out;
}

QString csv(const QList<Saying>& sayings)
{
    const QLatin1String rowEnd("\r\n");
    // The cells below must be appended in the order of these eight names.
    QString out = QStringLiteral("text,credit,work,link,kind,themes,note,rating");
    out += rowEnd;
    for (const Saying& saying : sayings) {
        appendField(out, saying.text);
        out += u',';
        appendField(out, saying.credit);
        out += u',';
        appendField(out, saying.work);
        out += u',';
        appendField(out, saying.link);
        out += u',';
        // An absent kind still gives an empty cell, which keeps the later columns in place.
        appendField(out, saying.kind ? kindRawValue(*saying.kind) : QString());
        out += u',';
        appendField(out, saying.themes.join(QLatin1String("; ")));
        out += u',';
        appendField(out, saying.note);
        out += u',';
        // A plain number holds no comma, quote or line break, so it skips appendField().
        out += QString::number(saying.rating);
        out += rowEnd;
    }
    return out;
}

QByteArray json(const QList<Saying>& sayings)
{
    QJsonArray array;
    // Before "::" the name json means the namespace, even inside this function of the same name,
    // as lookup there ignores functions.
    for (const Saying& saying : sayings)
        array.append(saying.toJson(json::DateCoding::iso8601));
    return json::write(array, json::Layout::pretty, json::Slashes::escaped);
}

} // namespace quillet::SayingExport
