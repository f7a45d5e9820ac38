#pragma once

#include <QString>

namespace quillet::SayingImport {

// The normalised text key by which repeated sayings are told apart: lower-cased, runs of white
// space and line breaks folded into one space, and punctuation and wrapping quotes trimmed from
// both ends.
QString key(const QString& text);

// The wrapping quote characters that the key and the plain-text reader trim.
bool isWrapping(char32_t scalar);

} // namespace quillet::SayingImport
