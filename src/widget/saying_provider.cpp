/*
 * Builds the saying widget's timeline from a snapshot file in a located folder. Each call to
 * entries() reads the file again, then pairs the current moment and the coming changes with the
 * line due at each. A missing folder, failed read or unparsable file counts as an empty daily
 * snapshot, not as an error.
 */
#include "saying_provider.h"

#include "core/clock.h"
#include "core/safe_file.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace quillet {

namespace {

WidgetSnapshot emptySnapshot()
{
    WidgetSnapshot snapshot;
    snapshot.isDaily = true;
    return snapshot;
}

} // namespace

SayingProvider::SayingProvider(FolderLocator folder, QString fileName)
    : folder_(std::move(folder)), fileName_(std::move(fileName))
{}

WidgetSnapshot SayingProvider::snapshot() const
{
    const std::optional<QString> folder = folder_();
    if (!folder || fileName_.isEmpty())
        return emptySnapshot();
    const SafeFile::ReadResult file = SafeFile::read(QDir(*folder).filePath(fileName_), snapshotReadLimit);
    if (!file.ok())
        return emptySnapshot();
    std::optional<WidgetSnapshot> snapshot = WidgetSnapshot::fromData(file.bytes);
    if (!snapshot)
        return emptySnapshot();
    // Puts arrivals in date order whatever the file's order; those with equal dates keep their
    // places.
    std::stable_sort(
        snapshot->upcoming.begin(), snapshot->upcoming.end(),
        [](const WidgetSnapshot::Arrival& a, const WidgetSnapshot::Arrival& b) { return a.date < b.date; });
    return *snapshot;
}

QList<SayingEntry> SayingProvider::entries(Date now) const
{
    const WidgetSnapshot shown = snapshot();
    QList<Date> dates{now};
    const QList<Date> changes = shown.changes(now);
    // One place is taken by the current moment: a maximum of 10 would leave room for 9 changes.
    dates.append(changes.first(std::min<qsizetype>(changes.size(), maximumEntries - 1)));

    QList<SayingEntry> entries;
    entries.reserve(dates.size());
    for (const Date date : std::as_const(dates))
        entries.append(SayingEntry(date, shown.line(date), shown.isDaily));
    return entries;
}

const SayingEntry& SayingProvider::sample()
{
    // Built once, so its date and language stay those of the first call.
    static const SayingEntry entry(
        clock::now(),
        WidgetSnapshot::Line{QCoreApplication::translate("SayingWidget", "Well begun is half done."), QString()}, true);
    return entry;
}

SayingEntry SayingProvider::placeholder(const WidgetKit::Context&) const
{
    return sample();
}

SayingEntry SayingProvider::snapshotEntry(const WidgetKit::Context& context, Date now) const
{
    const QList<SayingEntry> all = entries(now);
    if (all.isEmpty())
        return sample();
    // Only a preview swaps a missing line for the sample; otherwise the empty entry is returned.
    if (context.isPreview && !all.first().line)
        return sample();
    return all.first();
}

WidgetKit::ReloadPolicy SayingProvider::policy(const QList<SayingEntry>& entries) const
{
    // A lone entry is just the current moment with no change ahead, so no reload is requested.
    return entries.size() < 2 ? WidgetKit::ReloadPolicy::never : WidgetKit::ReloadPolicy::atEnd;
}

} // namespace quillet
