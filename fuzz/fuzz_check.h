#pragma once

// What every fuzz target shares: the input as Qt bytes or text, silence for the log lines that
// damaged input is expected to cause, and a check that stops the run with the broken property
// named (libFuzzer then keeps the input as a crash).

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quillet::fuzz {

[[noreturn]] inline void fail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
    std::abort();
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The readers log what they refuse; thousands of refusals a second say nothing here.
inline void quietLogs()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.critical=false\n*.warning=false"));
}

} // namespace quillet::fuzz

#define FUZZ_CHECK(condition) ((condition) ? void(0) : quillet::fuzz::fail(#condition, __FILE__, __LINE__))
