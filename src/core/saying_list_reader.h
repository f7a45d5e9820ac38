#pragma once

#include "saying.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace quillet::SayingListReader {

// Whether an object whose "sayings" holds the list is read too, besides a bare list.
enum class Form { list, listOrWrapped };

// Reads a JSON list of sayings with ISO 8601 dates straight from UTF-8 bytes, without building
// a document first. It accepts and refuses exactly what QJsonDocument and Saying::fromJson
// together do (the same syntax, duplicate keys read as their last value, the same typed rules
// for every key), except that a \u escape of a lone surrogate reads as U+FFFD. One record that
// does not decode fails the whole list; the error says why.
std::optional<QList<Saying>> read(QByteArrayView bytes, Form form = Form::list, QString* error = nullptr);

} // namespace quillet::SayingListReader
