#pragma once

#include "saying.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillet::SayingExport {

enum class Format { text, csv, json };

// Every format in declaration order.
const QList<Format>& allFormats();
QString rawValue(Format format);
// Exactly "text", "csv" or "json".
std::optional<Format> formatFromRawValue(const QString& raw);
// The file name extension without the dot: "txt", "csv", "json".
QString fileExtension(Format format);

// The file's bytes: text and CSV as UTF-8 without a byte-order mark, JSON as json() writes it.
QByteArray data(const QList<Saying>& sayings, Format format);

// One entry per saying, the text and then a line "– Credit, Work" when either is set; entries
// separated by an empty line, the file ending in a line feed.
QString text(const QList<Saying>& sayings);

// A header row and one row per saying (text, credit, work, link, kind, themes, note, rating),
// rows ending in CR LF.
QString csv(const QList<Saying>& sayings);

// The sayings as a pretty-printed JSON array with sorted keys, ISO 8601 dates and escaped
// slashes, the form of the sayings file.
QByteArray json(const QList<Saying>& sayings);

} // namespace quillet::SayingExport
