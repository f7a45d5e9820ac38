/*
 * Overloads of PrintTo, which GoogleTest calls to show a value when an assertion fails.
 */
#pragma once

// Readable values in test failure messages.

#include "core/date.h"
#include "core/schedule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so each overload must live in its type's
// namespace, including the one Qt may be built with.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QUuid& u, std::ostream* os)
{
    *os << u.toString().toStdString();
}
QT_END_NAMESPACE

namespace quillet {
// Fixed notation keeps large values exact to read: 1700000000 would otherwise print as 1.7e+09.
inline void PrintTo(const Date& d, std::ostream* os)
{
    *os << "Date(" << std::fixed << d.seconds << " = " << toIso8601(d).toStdString() << ')';
}

inline void PrintTo(const Schedule::Upcoming& upcoming, std::ostream* os)
{
    // Indexed by the kind's number, so the order must follow the enum.
    static const char* const names[] = {"at", "firstVisit", "whenBack", "paused"};
    *os << names[int(upcoming.kind())];
    if (const auto moment = upcoming.moment()) {
        *os << '(';
        PrintTo(*moment, os);
        *os << ')';
    }
}
} // namespace quillet
