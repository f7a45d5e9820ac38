#pragma once

#include "saying.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillet::SayingImport {

// The normalised text key by which repeated sayings are told apart: lower-cased, runs of white
// space and line breaks folded into one space, and punctuation and wrapping quotes trimmed from
// both ends.
QString key(const QString& text);

// The wrapping quote characters that the key and the plain-text reader trim.
bool isWrapping(char32_t scalar);

// Reads any text as drafts, trying in turn our own JSON list (text that begins with "[" or
// "{"), an e-reader clippings file, CSV with a header row, and plain text. The first reader
// that recognises its form gives the result, even an empty one. Never fails. CR LF and lone CR
// line ends read as line feeds, and a byte-order mark at the start is ignored.
QList<SayingDraft> drafts(const QString& text);

// The JSON-list reader on its own, for a file that claims to be ours: an array of sayings or
// an object whose "sayings" holds one. Nothing when the text is not such a list.
std::optional<QList<SayingDraft>> quilletFile(const QString& text);

struct Plan {
    QList<SayingDraft> newDrafts; // in input order, unchanged
    int alreadyThere = 0;         // drafts with text whose key was known already

    friend bool operator==(const Plan&, const Plan&) = default;
};

// Which drafts are new to the existing sayings, by text key. The first of several drafts with
// one key is new and the later ones count as already there; drafts with blank text count as
// neither.
Plan plan(const QList<SayingDraft>& drafts, const QList<Saying>& existing);

struct Book {
    QString work;
    QString author;

    friend bool operator==(const Book&, const Book&) = default;
};

// Splits a clippings title line "Title (Author)"; "Title (Last, First)" gives "First Last".
Book kindleBook(const QString& titleLine);

// The rows of a CSV text, cells unquoted. CR LF, CR and LF each end a row; blank lines give no
// row.
QList<QStringList> csvRows(const QString& text);

} // namespace quillet::SayingImport
