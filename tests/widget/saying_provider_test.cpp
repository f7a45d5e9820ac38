/*
 * Each test writes a snapshot file into a temporary folder, builds a provider on that folder's
 * locator and compares the entries it returns with the ones expected. Most also hand those entries
 * back to policy() to learn when the host should ask again. Times are offsets from one fixed now,
 * so no result depends on the clock. The last two tests cover the ways a read can fail and the
 * entries used for the gallery and for placeholders.
 */
#include "widget/saying_provider.h"

#include "snapshot_folder.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

const Date now(800000000);

QList<Date> datesOf(const QList<SayingEntry>& entries)
{
    QList<Date> dates;
    for (const SayingEntry& entry : entries)
        dates.append(entry.date);
    return dates;
}

} // namespace

TEST(SayingProviderTest, TheUsualSnapshotIsOneEntryForNowThatNeverReloads)
{
    SnapshotFolder folder;
    WidgetSnapshot snapshot;
    snapshot.current = line("Well done is better than well said.", "Benjamin Franklin");
    snapshot.isDaily = false;
    folder.write(snapshot);

    const SayingProvider provider(folder.locator());
    // Without later arrivals there is nothing to switch to, so the timeline is a single entry
    // dated now and the policy asks for no further reload.
    const QList<SayingEntry> entries = provider.entries(now);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0], SayingEntry(now, snapshot.current, false));
    EXPECT_EQ(provider.policy(entries), WidgetKit::ReloadPolicy::never);
}

TEST(SayingProviderTest, ManyArrivalsGiveNowAndTheNextThirtyAndReloadAtTheEnd)
{
    SnapshotFolder folder;
    WidgetSnapshot snapshot;
    snapshot.current = line("current");
    snapshot.isDaily = true;
    // Forty arrivals an hour apart are more than one timeline takes. The 31 entries expected are
    // the one for now plus arrivals 1 to 30; arrivals 31 to 40 are left for the reload that atEnd
    // brings.
    for (int i = 1; i <= 40; ++i)
        snapshot.upcoming.append({now.adding(i * 3600), line(QStringLiteral("arrival %1").arg(i))});
    folder.write(snapshot);

    const SayingProvider provider(folder.locator());
    const QList<SayingEntry> entries = provider.entries(now);
    ASSERT_EQ(entries.size(), 31);
    EXPECT_EQ(entries.first(), SayingEntry(now, line("current"), true));
    EXPECT_EQ(entries[1], SayingEntry(now.adding(3600), line("arrival 1"), true));
    EXPECT_EQ(entries.last(), SayingEntry(now.adding(30 * 3600), line("arrival 30"), true));
    EXPECT_EQ(provider.policy(entries), WidgetKit::ReloadPolicy::atEnd);
}

TEST(SayingProviderTest, PastArrivalsMakeNoEntriesButTheLatestIsShownNow)
{
    SnapshotFolder folder;
    WidgetSnapshot snapshot;
    snapshot.current = line("current");
    // The arrivals lie two hours before now, exactly at now and a minute after it. One dated
    // exactly now counts as arrived, so it replaces both the older arrival and the current line in
    // the first entry.
    snapshot.upcoming = {
        {now.adding(-7200), line("two hours ago")}, {now, line("right now")}, {now.adding(60), line("in a minute")}};
    folder.write(snapshot);

    const QList<SayingEntry> entries = SayingProvider(folder.locator()).entries(now);
    EXPECT_EQ(datesOf(entries), (QList<Date>{now, now.adding(60)}));
    EXPECT_EQ(entries[0].line, line("right now"));
    EXPECT_EQ(entries[1].line, line("in a minute"));
}

TEST(SayingProviderTest, ArrivalsAreTakenInDateOrderWhateverTheFileOrder)
{
    SnapshotFolder folder;
    WidgetSnapshot snapshot;
    // By date the offsets are -600, -60, 100 and 300. The first entry shows the latest one not
    // after now, -60, although -600 stands last in the file; the other two follow at their own
    // dates.
    snapshot.upcoming = {{now.adding(300), line("third")},
                         {now.adding(-60), line("first, already here")},
                         {now.adding(100), line("second")},
                         {now.adding(-600), line("older")}};
    folder.write(snapshot);

    const QList<SayingEntry> entries = SayingProvider(folder.locator()).entries(now);
    EXPECT_EQ(datesOf(entries), (QList<Date>{now, now.adding(100), now.adding(300)}));
    EXPECT_EQ(entries[0].line, line("first, already here"));
    EXPECT_EQ(entries[1].line, line("second"));
    EXPECT_EQ(entries[2].line, line("third"));
}

TEST(SayingProviderTest, WithoutAUsableSnapshotThereIsOneDailyEntryWithoutALine)
{
    WidgetSnapshot big;
    // The text alone has as many one-byte characters as the read limit, so the JSON around it
    // takes the file over the limit.
    big.current = line(QString(SayingProvider::snapshotReadLimit, u'x'));
    const struct {
        const char* name;
        std::optional<QByteArray> bytes; // nothing: no file
        bool hasFolder;
    } cases[] = {
        {"no shared folder", std::nullopt, false},
        {"no file", std::nullopt, true},
        {"not JSON", QByteArray("{\"current\":"), true},
        {"a date out of range",
         QByteArray(R"({"upcoming":[{"date":1e300,"line":{"text":"x","credit":""}}],"isDaily":false})"), true},
        {"larger than 1 MiB", *big.data(), true},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps a file written by an earlier case from being read by
        // the next.
        SnapshotFolder folder;
        if (c.bytes)
            folder.writeBytes(*c.bytes);
        const SayingProvider provider(c.hasFolder ? folder.locator() : noFolder());
        const QList<SayingEntry> entries = provider.entries(now);
        ASSERT_EQ(entries.size(), 1) << c.name;
        // The file with the bad date says isDaily is false, yet the entry must be daily: one
        // unusable date discards the whole snapshot, not only that arrival.
        EXPECT_EQ(entries[0], SayingEntry(now, std::nullopt, true)) << c.name;
        EXPECT_EQ(provider.policy(entries), WidgetKit::ReloadPolicy::never) << c.name;
    }
}

TEST(SayingProviderTest, TheGalleryShowsTheSampleOnlyWhenThereIsNoSaying)
{
    SnapshotFolder empty;
    // The two contexts differ only in the last member. With no saying, the preview gets the sample
    // and the placed widget gets an entry without a line.
    const WidgetKit::Context preview{WidgetKit::Family::systemMedium, WidgetKit::size(WidgetKit::Family::systemMedium),
                                     true};
    const WidgetKit::Context placed{WidgetKit::Family::systemMedium, WidgetKit::size(WidgetKit::Family::systemMedium),
                                    false};

    const SayingEntry& sample = SayingProvider::sample();
    EXPECT_EQ(sample.line, line("Well begun is half done."));
    EXPECT_TRUE(sample.isDaily);
    EXPECT_EQ(SayingProvider(empty.locator()).snapshotEntry(preview, now), sample);
    EXPECT_EQ(SayingProvider(noFolder()).snapshotEntry(preview, now), sample);
    EXPECT_EQ(SayingProvider(empty.locator()).snapshotEntry(placed, now), SayingEntry(now, std::nullopt, true));

    SnapshotFolder withSaying;
    WidgetSnapshot snapshot;
    snapshot.current = line("Haste makes waste.");
    withSaying.write(snapshot);
    const SayingProvider provider(withSaying.locator());
    EXPECT_EQ(provider.snapshotEntry(preview, now), SayingEntry(now, line("Haste makes waste."), false));
    // A placeholder is the sample even when there is a saying; the sample keeps its first date.
    EXPECT_EQ(provider.placeholder(placed), sample);
    // Comparing addresses shows that sample() hands out one object each time and not an equal
    // copy, so its date cannot change between calls.
    EXPECT_EQ(&SayingProvider::sample(), &sample);
    EXPECT_EQ(SayingProvider::sample().date, sample.date);
}
