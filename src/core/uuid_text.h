#pragma once

#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace quillet {

// Upper-case 8-4-4-4-12 hexadecimal without braces.
QString uuidText(const QUuid& id);
// The same as ASCII bytes.
std::array<char, 36> uuidTextBytes(const QUuid& id);
// Reads exactly 8-4-4-4-12 hexadecimal digits in either case; braces and other forms are refused.
std::optional<QUuid> uuidFromText(QStringView text);

} // namespace quillet
