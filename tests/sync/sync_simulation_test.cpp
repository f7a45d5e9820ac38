// Many random stories of three computers, a user and a misbehaving server, each played in
// simulated time with the real coordinator and WebDAV engine, then checked once every computer
// has synced (sim_checks.h). A fixed set of seeds runs by default (a range, and seeds that once
// failed); QUILLET_SIM_STORIES and QUILLET_SIM_SEED run more, or one seed again:
//
//   QUILLET_SIM_SEED=1234 QUILLET_SIM_STORIES=1 sync_simulation_tests
//
// The stories of collections added and removed are a kind of their own, with seeds of their own
// ("collections seed 1234"): --gtest_filter='*Collection*' plays only those.
//
// A failing seed prints its story, the difference between the computers and what was expected.

#include "sim_story.h"
#include "sim_time.h"

#include "support/time_limits.h"

#include <QSet>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <gtest/gtest.h>

#include <iostream>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Ids are made in the order of the story, from its seed, so that a seed tells the same story
// (the stores, the engine's folder mark and its trial files all make theirs with createUuid).
quint64 uuidSeed = 0;
quint64 uuidCount = 0;

int numberFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

struct Outcome {
    QStringList broken;
    QStringList log;
    QString views;
};

// Seeds beyond the fixed range whose stories once ended wrong, played beside it whenever no seed
// is asked for: each keeps the fault it showed from coming back unseen. They are told as they
// were then, without the server troubles and the settings steps that came later
// (SimStory::troubleStep, SimStory::settingsStep); QUILLET_SIM_PLAIN=1 tells the asked seeds so
// too. One a line.
const int seedsOnceFailing[] = {
    301074,
    905840,
    500699, // a collection added again meets 412, and the copy read after it is an empty 200
    507518, // the same, with a web page for the copy
    7302503, // a collection removed, its list's file put back holding it, then the folder lost
    7304178, // a collection removed while its list's file could not be saved, then the folder emptied
    20018565, // the engine's state written after the records' file was last, then sayings.json put back
    508642, // the same, the records' file unwritable: a saying the engine counted as taken never came again
    10008355, // a collection removed, the marker's answer cut off, added again: the marker read took it away
    40006821, // the same
    477, // a change still to go, its list's file put back older: the file went over the server's later copy
    10017112, // a copy sent again over an older marker, a removal lost with the folder
    10016625, // the choices read at a start, lost with the folder before the reader took them in
};
// The same for the collection stories.
const int collectionSeedsOnceFailing[] = {
    1658, // a copy sent again meets an older marker (412), then the collection is removed here
    20001763, // the same
    12004360, // the same
    12000316, // a list from an older add held the collection while the add made again was lost
    20006297, // a removal still to go went with an older sync state put back
    30011996, // the same
    30003600, // a marker sent again met a copy made since; a removal after it went as the marker's generation
    61503452, // an add only the server held, lost with the folder while its copy was on its way to a computer
    92507402, // a removal gone with an older sync state, after an add made again that went nowhere
};
// Collection seeds that once failed as told with the server troubles and the settings steps, and
// are told so.
const int collectionSeedsOnceFailingWithSettings[] = {
    93509474, // a second folder made again before a collection went again took its fields away
};

QString views(const SimWorld& world, const SimRecord& record)
{
    QString text;
    for (const SimComputer& computer : world.computers) {
        text += QStringLiteral("computer %1 (clock %2 s off):\n").arg(computer.index).arg(computer.skewMs / 1000);
        for (const QString& line : viewOf(*computer.device, record))
            text += QStringLiteral("  ") + line + u'\n';
    }
    return text;
}

enum class Kind { mixed, collections };

Outcome play(quint32 seed, int steps, Kind kind, bool troubles)
{
    uuidSeed = seed;
    uuidCount = 0;
    Outcome outcome;
    SimWorld world(seed);
    SimStory story(seed, world);
    if (kind == Kind::collections)
        story.playCollections(steps, troubles);
    else
        story.play(steps, troubles);
    outcome.broken += story.broken();
    if (!story.finish())
        outcome.broken.append(QStringLiteral("the computers did not settle once the faults stopped"));
    outcome.broken += checkSame(world, story.record());
    outcome.broken += checkKept(world, story.record());
    outcome.broken += checkGone(world, story.record());
    outcome.broken += checkServer(world, story.record());
    outcome.broken += checkQuiet(story.quietRequests());
    if (!outcome.broken.isEmpty()) {
        outcome.log = story.log();
        outcome.views = views(world, story.record());
    }
    return outcome;
}

} // namespace

QUuid QUuid::createUuid()
{
    ++uuidCount;
    return QUuid(uint(uuidSeed), ushort(uuidCount >> 32), ushort(0x4000 | ((uuidCount >> 16) & 0x0fff)), 0x80, 0,
                 uchar(uuidCount >> 8), uchar(uuidCount), 0x5e, 0xed, 0, 0);
}

namespace {

// Plays the stories of a kind, from the seeds asked for or its fixed ones, and prints each
// failing one.
void playSeeds(Kind kind, int fixed, int fixedSteps)
{
    const int stories = numberFromEnvironment("QUILLET_SIM_STORIES", fixed);
    const int first = numberFromEnvironment("QUILLET_SIM_SEED", 1);
    const int steps = numberFromEnvironment("QUILLET_SIM_STEPS", fixedSteps);
    const int shown = numberFromEnvironment("QUILLET_SIM_SHOWN", 3);
    const std::string prefix = kind == Kind::collections ? "collections seed " : "seed ";
    const bool plain = qEnvironmentVariableIsSet("QUILLET_SIM_PLAIN");
    QList<int> played;
    for (int seed = first; seed < first + stories; ++seed)
        played.append(seed);
    QSet<int> toldWithTroubles;
    if (!plain)
        toldWithTroubles = QSet<int>(played.cbegin(), played.cend());
    if (!qEnvironmentVariableIsSet("QUILLET_SIM_STORIES") && !qEnvironmentVariableIsSet("QUILLET_SIM_SEED")) {
        if (kind == Kind::mixed) {
            played.append(QList<int>(std::begin(seedsOnceFailing), std::end(seedsOnceFailing)));
        } else {
            played.append(QList<int>(std::begin(collectionSeedsOnceFailing), std::end(collectionSeedsOnceFailing)));
            for (const int seed : collectionSeedsOnceFailingWithSettings) {
                played.append(seed);
                toldWithTroubles.insert(seed);
            }
        }
    }
    QList<int> failed;
    for (qsizetype i = 0; i < played.size(); ++i) {
        const int seed = played.at(i);
        const Outcome outcome = play(quint32(seed), steps, kind, toldWithTroubles.contains(seed));
        if (outcome.broken.isEmpty())
            continue;
        failed.append(seed);
        std::cout << prefix << seed << " fails: " << outcome.broken.first().toStdString() << std::endl;
        if (qEnvironmentVariableIsSet("QUILLET_SIM_ALL")) {
            for (const QString& line : outcome.broken)
                std::cout << prefix << seed << " broken: " << line.toStdString() << '\n';
        }
        if (failed.size() > shown)
            continue;
        std::cout << "story of " << prefix << seed << ":\n"
                  << outcome.log.join(u'\n').toStdString() << "\nthe computers at the end:\n"
                  << outcome.views.toStdString() << "broken:\n"
                  << outcome.broken.join(u'\n').toStdString() << std::endl;
    }
    QStringList seeds;
    for (const int seed : failed)
        seeds.append(QString::number(seed));
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " of " << played.size()
                                  << " stories failed; seeds: " << seeds.join(u' ').toStdString();
}

} // namespace

TEST(SyncSimulationTest, EveryStoryEndsWithTheSameDataEverywhereNothingLostNothingBackAndQuiet)
{
    // About a minute on two cores in the slowest build.
    playSeeds(Kind::mixed, int(200 / timeScale()), 40);
}

// Adds and removals of one collection on several computers at once, around folders lost and put
// back, end as the last acts left it: copies and markers of the same generation meet here.
TEST(SyncSimulationTest, CollectionStoriesEndAsTheLastActsLeftTheCollection)
{
    playSeeds(Kind::collections, int(100 / timeScale()), 30);
}

// The simulated time runs the main thread's timers; log lines of the program are not shown
// unless asked for (QUILLET_SIM_LOG=1), as a story means to meet every kind of trouble.
int main(int argc, char** argv)
{
    // A story writes its computers' files a few hundred times: in memory, where the system has a
    // place for it, rather than on a disk that syncs each write.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    SimulatedTime::install();
    QHashSeed::setDeterministicGlobalSeed();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!qEnvironmentVariableIsSet("QUILLET_SIM_LOG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
