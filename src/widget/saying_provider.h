#pragma once

#include "core/widget_snapshot.h"
#include "saying_entry.h"
#include "widget_kit.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillet {

// Where the shared folder is: SharedFolder::url in the programs, something else in tests.
using FolderLocator = std::function<std::optional<QString>()>;

// Turns the snapshot the application leaves in the shared folder into the widget's entries.
// Every call reads the file afresh; nothing is kept between calls but the sample.
class SayingProvider {
public:
    // The most bytes of "widget.json" read; a larger file counts as no snapshot.
    static constexpr qint64 snapshotReadLimit = 1024 * 1024;
    // The most entries a timeline holds: now and the next 30 changes.
    static constexpr qsizetype maximumEntries = 31;

    // fileName: the snapshot's file in the folder; an empty one reads as no snapshot.
    explicit SayingProvider(FolderLocator folder, QString fileName = WidgetSnapshot::fileName);

    // The snapshot in the folder, its arrivals in date order (a stable sort, so arrivals of the
    // same moment keep the file's order); the empty snapshot (no line, daily) when there is no
    // folder, no file, or a file that does not decode.
    WidgetSnapshot snapshot() const;

    // Now, then the first 30 arrival dates after now, each with the line shown from then on.
    // Never empty.
    QList<SayingEntry> entries(Date now) const;

    // The entry of placeholders and previews: "Well begun is half done.", no credit, daily,
    // dated at the first use in this process.
    static const SayingEntry& sample();

    SayingEntry placeholder(const WidgetKit::Context& context) const;
    // The entry for now; in a preview, the sample stands in for an entry without a line.
    SayingEntry snapshotEntry(const WidgetKit::Context& context, Date now) const;
    // All entries; asked again at the end when there is more than one, else only on reload.
    WidgetKit::ReloadPolicy policy(const QList<SayingEntry>& entries) const;

private:
    FolderLocator folder_;
    QString fileName_;
};

} // namespace quillet
