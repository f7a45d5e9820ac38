#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace quillet {

// A pasted or chosen list waiting to be previewed and added. Every request has an id of its own:
// two requests are two showings of the import sheet, even with the same text.
struct ImportRequest {
    QUuid id = QUuid::createUuid();
    QString text;                    // the pasted text or the file's text, possibly empty
    std::optional<QString> fileName; // the chosen file's name with its extension; none for a paste
    // The chosen file's letters are in no form Quillet reads (its text is then empty).
    bool unreadableLetters = false;

    friend bool operator==(const ImportRequest&, const ImportRequest&) = default;
};

} // namespace quillet
