#pragma once

#include "core/shared_collection.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace quillet::ChosenFile {

// What a file chosen for import holds: a shared collection to offer, or text to preview.
struct Text {
    QString text;
    QString fileName; // the last part of the path, extension included
    // The bytes are in no form Quillet reads (neither UTF-8 nor UTF-16): the text is empty.
    bool unreadableLetters = false;
};
using Contents = std::variant<SharedCollection, Text>;

// Reads a file the user chose: only a regular file of at most 16 MiB is opened (so a pipe or a
// device never blocks the window). Bytes that read as a shared collection give the collection;
// any others give their text. Nothing when the file cannot be read; the reason is logged.
std::optional<Contents> read(const QString& path);

// The text of a file's bytes: UTF-8 (its byte-order mark dropped) when they are UTF-8
// throughout, else UTF-16 when they begin with its byte-order mark or plausibly are UTF-16
// without one, else nothing (a file in another encoding would read as nonsense).
std::optional<QString> decode(const QByteArray& bytes);

} // namespace quillet::ChosenFile
