/*
 * Implements typed reads on top of one variant lookup, and a store that keeps its values in a
 * hash. Each typed read calls the virtual value() and then tests which alternative the variant
 * holds, so a subclass supplies only the lookup. In the memory store a write is logged first, then
 * applied, and changed() comes last, so a slot that reads the key back sees the new state.
 */
#include "user_defaults.h"

namespace quillet {

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const std::optional<Value> stored = value(key);
    if (stored && std::holds_alternative<bool>(*stored))
        return std::get<bool>(*stored);
    return std::nullopt;
}

std::optional<double> UserDefaults::number(const QString& key) const
{
    const std::optional<Value> stored = value(key);
    if (!stored)
        return std::nullopt;
    if (std::holds_alternative<double>(*stored))
        return std::get<double>(*stored);
    // Whole numbers are widened, so a stored 3 reads as 3.0; beyond 2^53 the result may be
    // rounded.
    if (std::holds_alternative<qint64>(*stored))
        return double(std::get<qint64>(*stored));
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const std::optional<Value> stored = value(key);
    if (stored && std::holds_alternative<QString>(*stored))
        return std::get<QString>(*stored);
    return std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const std::optional<Value> stored = value(key);
    if (stored && std::holds_alternative<QByteArray>(*stored))
        return std::get<QByteArray>(*stored);
    return std::nullopt;
}

std::optional<UserDefaults::Value> MemoryUserDefaults::value(const QString& key) const
{
    const auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryUserDefaults::setValue(const QString& key, const Value& value)
{
    writes_.append(key);
    const auto it = values_.find(key);
    // Variants are equal only when they hold the same type, so replacing the whole number 1 with
    // the double 1.0 counts as a change.
    if (it != values_.end() && *it == value)
        return;
    // Assigned in place: QHash::insert() of the variant trips GCC 12's maybe-uninitialized
    // warning in optimised builds.
    if (it != values_.end())
        *it = value;
    else
        values_.emplace(key, value);
    emit changed(key);
}

void MemoryUserDefaults::remove(const QString& key)
{
    writes_.append(key);
    if (values_.remove(key) > 0)
        emit changed(key);
}

} // namespace quillet
