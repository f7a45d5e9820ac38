// The same words added on two of the simulation's computers, folded on one of them, while the
// other, which has not fetched the fold yet, changes its own copy: the saying that stays keeps
// what each copy brought and the later change too.

#include "sim_world.h"

#include "core/saying_import.h"
#include "core/uuid_text.h"
#include "sync/webdav_protocol.h"
#include "support/printers.h"

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr qint64 settleLimit = 600000;

// Each running computer fetches and sends in turn, twice.
bool exchange(SimWorld& world)
{
    bool settled = true;
    for (int round = 0; round < 2; ++round) {
        for (SimComputer& computer : world.computers) {
            if (!computer.running)
                continue;
            computer.engine()->fetchChanges();
            settled = world.settle(settleLimit) && settled;
        }
    }
    return settled;
}

QList<Saying> withWords(const SimComputer& computer, const QString& text)
{
    QList<Saying> found;
    for (const Saying& saying : computer.device->store().sayings()) {
        if (SayingImport::key(saying.text) == SayingImport::key(text))
            found.append(saying);
    }
    return found;
}

// The words as the first computer adds them, and as the second does a few seconds later.
SayingDraft firstCopy()
{
    SayingDraft draft;
    draft.text = QStringLiteral("Know thyself.");
    draft.note = QStringLiteral("Carved at the temple.");
    return draft;
}

SayingDraft secondCopy()
{
    SayingDraft draft;
    draft.text = QStringLiteral("know thyself");
    draft.work = QStringLiteral("Delphi");
    draft.themes = {QStringLiteral("Greece")};
    draft.note = QStringLiteral("Heard in class.");
    draft.rating = 2;
    return draft;
}

// A copy changed on a computer that has not seen the fold yet: rated higher and given another
// theme.
void change(SimWorld& world, int computer, const QUuid& id)
{
    world.actFor(computer);
    SyncDevice& device = *world.computers[computer].device;
    SayingDraft draft(*device.store().saying(id));
    draft.rating = 5;
    draft.themes.append(QStringLiteral("Wisdom"));
    device.model->edit(id, draft, world.now(computer));
}

// Each computer holds one saying of the words, the first copy, with what each copy brought and
// the change.
void expectFoldedWithChange(const SimWorld& world, const QUuid& kept)
{
    for (const SimComputer& computer : world.computers) {
        SCOPED_TRACE(computer.index);
        const QList<Saying> sayings = withWords(computer, firstCopy().text);
        ASSERT_EQ(sayings.size(), 1);
        const Saying& saying = sayings.first();
        EXPECT_EQ(saying.id, kept);
        EXPECT_EQ(saying.text, firstCopy().text);
        EXPECT_EQ(saying.work.toStdString(), secondCopy().work.toStdString());
        EXPECT_EQ(saying.note.toStdString(), "Carved at the temple.\n\nHeard in class.");
        EXPECT_EQ(saying.themes, QStringList({"Greece", "Wisdom"}));
        EXPECT_EQ(saying.rating, 5);
    }
}

struct Goes {
    const char* name;
    // Lets the changed copy go on its way from its computer: sent at once (meeting the fold's
    // copy, or the deletion it left in its place), or with the fold fetched over first.
    std::function<void(SimWorld&, int computer)> goes;
};

const Goes goingWays[] = {
    {"the change sent first", [](SimWorld& world, int) { world.pass(3000); }},
    {"the fold fetched first",
     [](SimWorld& world, int computer) { world.computers[computer].engine()->fetchChanges(); }},
};

} // namespace

TEST(SimSameWordsTest, AChangeToTheFoldedAwayCopyMadeBeforeItsComputerSawTheFoldGoesIntoTheSayingKept)
{
    for (const Goes& way : goingWays) {
        SCOPED_TRACE(way.name);
        SimWorld world(1);
        ASSERT_TRUE(world.settle(settleLimit));
        // The first computer adds its copy with sync off; the second adds its own later and
        // sends it (and fetches after the send, finding nothing of the first one's).
        world.switchSync(0, false);
        world.actFor(0);
        const QUuid kept = world.computers[0].device->model->add(firstCopy(), world.now(0))->id;
        world.pass(3000);
        world.actFor(1);
        const QUuid folded = world.computers[1].device->model->add(secondCopy(), world.now(1))->id;
        world.pass(3000);

        // With sync on again, the first computer folds the second copy into its own and deletes
        // it; the second has not fetched since.
        world.switchSync(0, true);
        ASSERT_TRUE(world.settle(settleLimit));
        ASSERT_EQ(withWords(world.computers[0], firstCopy().text).size(), 1);
        ASSERT_TRUE(world.computers[1].device->store().saying(folded));
        ASSERT_FALSE(world.computers[1].device->store().saying(kept));

        world.pass(3000);
        change(world, 1, folded);
        way.goes(world, 1);
        ASSERT_TRUE(exchange(world));
        expectFoldedWithChange(world, kept);
    }
}

TEST(SimSameWordsTest, ACopyTheUserDeletedStaysDeletedWhateverItsOtherComputerChangedMeanwhile)
{
    SimWorld world(1);
    world.actFor(0);
    const QUuid id = world.computers[0].device->model->add(secondCopy(), world.now(0))->id;
    ASSERT_TRUE(exchange(world));
    ASSERT_EQ(withWords(world.computers[1], secondCopy().text).size(), 1);

    world.pass(3000);
    world.actFor(0);
    world.computers[0].device->model->remove(id, world.now(0));
    ASSERT_TRUE(world.settle(settleLimit));
    world.pass(3000);
    change(world, 1, id);
    world.pass(3000);
    ASSERT_TRUE(exchange(world));

    for (const SimComputer& computer : world.computers) {
        SCOPED_TRACE(computer.index);
        EXPECT_TRUE(withWords(computer, secondCopy().text).isEmpty());
    }
}

TEST(SimSameWordsTest, AFoldLostWithTheSayingsFilePutBackBeforeItWentIsMadeAgainFromTheServersCopies)
{
    // A change waits a while before it goes, so that a computer can be killed in between.
    WebDavSyncEngine::Timing timing = simulatedTiming();
    timing.sendDelay = std::chrono::seconds(5);
    SimWorld world(1, timing);
    world.actFor(0);
    world.computers[0].device->add(QStringLiteral("Other words"));
    ASSERT_TRUE(world.settle(settleLimit));
    // The first computer's list before either copy. The second computer adds the first copy, the
    // first computer the second a second later; each sends its own, the second computer first,
    // finding nothing of the other's.
    world.keepCopy(0, QStringLiteral("sayings.json"));
    world.actFor(1);
    const QUuid kept = world.computers[1].device->model->add(firstCopy(), world.now(1))->id;
    world.pass(1000);
    world.actFor(0);
    const QUuid folded = world.computers[0].device->model->add(secondCopy(), world.now(0))->id;

    // Then the first computer fetches the first copy and folds its own into it. It is killed
    // before the fold goes, and its list comes back from before either copy: its engine's state
    // holds the fold's deletion and the save of the saying kept, the server both copies as they
    // were sent.
    const auto hasFolded = [&] {
        const std::optional<Saying> saying = world.computers[0].device->store().saying(kept);
        return saying && saying->themes == QStringList{"Greece"};
    };
    for (int step = 0; step < 10000 && !hasFolded(); ++step)
        world.pass(1);
    ASSERT_TRUE(hasFolded());
    world.pass(100);
    world.stop(0, true);
    for (const QUuid& id : {kept, folded}) {
        const auto file = world.server.files().constFind(uuidText(id));
        ASSERT_NE(file, world.server.files().cend());
        QString why;
        const std::optional<webdav::RecordFile> record = webdav::decodeRecordFile(file->content, &why);
        ASSERT_TRUE(record && !record->deleted);
    }
    ASSERT_TRUE(world.putBack(0, QStringLiteral("sayings.json")));
    world.start(0);
    ASSERT_TRUE(exchange(world));

    for (const SimComputer& computer : world.computers) {
        SCOPED_TRACE(computer.index);
        const QList<Saying> sayings = withWords(computer, firstCopy().text);
        ASSERT_EQ(sayings.size(), 1);
        const Saying& saying = sayings.first();
        EXPECT_EQ(saying.id, kept);
        EXPECT_EQ(saying.work.toStdString(), secondCopy().work.toStdString());
        EXPECT_EQ(saying.note.toStdString(), "Carved at the temple.\n\nHeard in class.");
        EXPECT_EQ(saying.themes, QStringList({"Greece"}));
        EXPECT_EQ(saying.rating, 2);
    }
}
