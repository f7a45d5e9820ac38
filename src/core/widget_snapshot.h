#pragma once

#include "date.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

namespace quillet {

// What the widgets show: the current saying, the arrivals planned ahead with their words, and
// whether the rhythm is a daily one. The program writes it as "widget.json" into the shared
// folder ("widget.NAME.json" for the profile NAME); the widget extension, in its own process,
// only reads it.
//
// The file is one compact JSON object:
//   {"current": {"text", "credit"}  (left out when nothing is current),
//    "upcoming": [{"date": seconds since 2001, "line": {"text", "credit"}}, ...],
//    "isDaily": bool}
// Reading ignores unknown keys and refuses the whole file for a missing required key, a value
// of the wrong type, or a date that is not finite or out of range.
struct WidgetSnapshot {
    struct Line {
        QString text;
        QString credit; // empty when the saying has none; always written

        friend bool operator==(const Line&, const Line&) = default;
    };

    struct Arrival {
        Date date;
        Line line;

        friend bool operator==(const Arrival&, const Arrival&) = default;
    };

    static constexpr QLatin1StringView fileName{"widget.json"};
    // The file of a profile's snapshot: fileName without one; empty for a name that cannot
    // name a file.
    static QString fileNameFor(const QString& profile);

    std::optional<Line> current;
    QList<Arrival> upcoming; // in the order the program planned them
    bool isDaily = false;

    friend bool operator==(const WidgetSnapshot&, const WidgetSnapshot&) = default;

    // Stores the snapshot atomically, creating the folder, unless the file already holds an
    // equal snapshot. True only when the file was written, so the caller reloads the widgets
    // only then; a failed write gives false and the next change tries again.
    bool write(const QString& path) const;
    // Nothing when the file is missing, unreadable or does not decode.
    static std::optional<WidgetSnapshot> read(const QString& path);

    // The file's bytes; nothing when a date cannot be written as one the reader accepts.
    std::optional<QByteArray> data() const;
    static std::optional<WidgetSnapshot> fromData(const QByteArray& data);

    // What to show at a moment: the line of the last arrival in list order whose date is at or
    // before it, else the current line.
    std::optional<Line> line(Date at) const;
    // The arrival dates later than the moment, in list order: when the shown line changes.
    QList<Date> changes(Date after) const;
};

} // namespace quillet
