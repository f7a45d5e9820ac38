// The simulation's account of what nothing holds any more, on short scripted stories whose end
// is known: what a file or a folder put back takes away or gives back, and what a clean quit may
// lose. Each story ends as the program must end it; the checks must pass it, and must not excuse
// more than the story lost.

#include "sim_checks.h"
#include "sim_losses.h"
#include "sim_story.h"
#include "sim_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace quillet;
using namespace quillet::testing;

namespace {

const SharedCollection& stoics()
{
    static const SharedCollection collection(
        QStringLiteral("Stoics"), QStringLiteral("Ann"), QString(),
        {Saying(QUuid(), QStringLiteral("Stoics line 1"), {}, {}, {}, {}, {}, {}, 0, false, Date(1), {}, {}, 0, {})});
    return collection;
}

// A story told by hand, with the record the checks read kept as the simulation's story keeps it.
struct Script {
    SimWorld world{1};
    SimRecord record;
    int acts = 0;
    int valueActs = 0;
    // The losses events told rather than marked.
    QStringList told;

    SyncDevice& device(int computer) { return *world.computers[computer].device; }

    QUuid add(int computer, const QString& text)
    {
        world.actFor(computer);
        SayingDraft draft;
        draft.text = text;
        const std::optional<Saying> added = device(computer).model->add(draft, world.now(computer));
        recordSaying(computer, added->id);
        record.names.insert(added->id, text);
        return added->id;
    }
    void edit(int computer, const QUuid& id, const QString& note)
    {
        world.actFor(computer);
        SayingDraft draft(*device(computer).store().saying(id));
        draft.note = note;
        device(computer).model->edit(id, draft, world.now(computer));
        recordSaying(computer, id);
    }
    // The saying's value after an act, numbered and with the acts its computer had seen, as the
    // story records it.
    void recordSaying(int computer, const QUuid& id)
    {
        QSet<int>& seen = world.computers[computer].seen[sayingKey(id)];
        const int act = ++valueActs;
        record.sayings[id].append({act, sayingValue(*device(computer).store().saying(id)), seen, false});
        seen.insert(act);
    }
    void collection(int computer, bool add)
    {
        world.actFor(computer);
        if (add)
            device(computer).model->addCollection(stoics(), world.now(computer));
        else
            device(computer).model->removeCollection(stoics().id(), world.now(computer));
        QSet<int>& known = world.computers[computer].known[stoics().id()];
        record.collections[stoics().id()].append({++acts, add, known, false, computer});
        known.insert(acts);
    }
    // Something that may take away or give back the only copy of a value.
    void event(const std::function<void()>& happen, const SimExcuses& excused = {})
    {
        const auto before = holdingsOf(world);
        happen();
        told += markLost(*before, *holdingsOf(world), record, excused);
    }
    void quit(int computer)
    {
        const SimExcuses excused = unsavedAtQuit(world, computer);
        event([&] { world.stop(computer, false); }, excused);
    }
    void putBack(int computer, const QString& name)
    {
        event([&] { world.putBack(computer, name); });
        if (name == QLatin1String("added-collections.json"))
            markLostActs(world, record, computer, world.computers[computer].knownAtCopy.value(name));
        if (name == QLatin1String("sync-state.json")) {
            markLostRemovals(world, record, computer, world.computers[computer].knownAtCopy.value(name));
            markPutBackPast(world, record, computer, world.computers[computer].knownAtCopy.value(name));
        }
    }
    void putBackFolder()
    {
        event([&] { world.server.putBackCopy(true); });
        markPutBackPast(world, record);
    }
    bool settle() { return world.settle(600000); }
    // Every computer syncs; what the checks find broken.
    QStringList outcome()
    {
        SimStory story(1, world);
        QStringList broken = told;
        if (!story.finish())
            broken.append(QStringLiteral("the computers did not settle"));
        broken += checkSame(world, record);
        broken += checkKept(world, record);
        broken += checkGone(world, record);
        return broken;
    }
};

struct Case {
    const char* story;
    std::function<void(Script&)> play;
};

} // namespace

TEST(SimLossesTest, WhatIsHeldAgainCountsAndWhatNothingHoldsIsExcused)
{
    const Case cases[] = {
        {"a saying only the server held is lost with the folder, then comes back with a copy of it",
         [](Script& s) {
             s.quit(1);
             s.quit(2);
             s.add(0, QStringLiteral("Kept"));
             s.world.keepCopy(0, QStringLiteral("sayings.json"));
             s.add(0, QStringLiteral("Added after the copy"));
             ASSERT_TRUE(s.settle());
             s.world.server.takeCopy();
             s.quit(0);
             s.putBack(0, QStringLiteral("sayings.json"));
             s.event([&] { s.world.server.loseFolder(false); });
             s.event([&] { s.world.server.putBackCopy(true); });
         }},
        {"a removal still to go is in no sync state once an older one is put back",
         [](Script& s) {
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.quit(1);
             s.quit(2);
             s.world.keepCopy(0, QStringLiteral("sync-state.json"));
             s.world.server.faults.away = true;
             s.collection(0, false);
             s.quit(0);
             s.putBack(0, QStringLiteral("sync-state.json"));
         }},
        {"a removal whose marker only the remover's listing knows, after its list was put back",
         [](Script& s) {
             s.quit(1);
             s.quit(2);
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.world.keepCopy(0, QStringLiteral("added-collections.json"));
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             s.event([&] { s.world.server.loseFolder(true); });
             s.quit(0);
             s.putBack(0, QStringLiteral("added-collections.json"));
         }},
        {"a removal read by a computer whose user adds the collection before the answer reaches it",
         [](Script& s) {
             s.quit(1);
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             // The add is made while the marker's answer is on its way: the two acts did not see
             // each other, and either may stand.
             const auto added = std::make_shared<bool>(false);
             s.world.server.answering = [&s, added, observing = s.world.server.answering](int computer) {
                 observing(computer);
                 const QStringList& requests = s.world.server.requests;
                 const auto last = std::find_if(requests.crbegin(), requests.crend(),
                                                [](const QString& r) { return r.startsWith(u'1'); });
                 if (computer == 1 && !*added && last != requests.crend() &&
                     last->startsWith(QStringLiteral("1 GET ") + stoics().id())) {
                     *added = true;
                     s.collection(1, true);
                 }
             };
             s.world.start(1);
             ASSERT_TRUE(s.settle());
             ASSERT_TRUE(*added);
         }},
        {"a collection removed the moment the computer counts as knowing an add made again elsewhere",
         [](Script& s) {
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.quit(1);
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             // Once the add counts as read, the removal must find it shown: the program takes in
             // a round of reads only as the round ends.
             const auto removed = std::make_shared<bool>(false);
             s.world.server.learned = [&s, removed, learned = s.world.server.learned](int computer, const QString& name,
                                                                                     const QSet<int>& known) {
                 learned(computer, name, known);
                 if (computer == 1 && name == stoics().id() && !known.isEmpty() && !*removed) {
                     *removed = true;
                     s.collection(1, false);
                 }
             };
             s.world.start(1);
             ASSERT_TRUE(s.settle());
             ASSERT_TRUE(*removed);
         }},
        {"a removal only the server holds, lost with the folder while its marker is on its way to a computer",
         [](Script& s) {
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.quit(1);
             s.quit(2);
             s.world.keepCopy(0, QStringLiteral("sync-state.json"));
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             s.quit(0);
             s.putBack(0, QStringLiteral("sync-state.json"));
             // The folder goes once the server has given the marker to the second computer, before
             // that computer takes it in: the removal is held again once it has.
             const auto lost = std::make_shared<bool>(false);
             const QString read = QStringLiteral("1 GET %1 200").arg(stoics().id());
             const qsizetype from = s.world.server.requests.size();
             s.world.server.answering = [&s, lost, read, from, observing = s.world.server.answering](int computer) {
                 if (computer == 1 && !*lost && s.world.server.requests.mid(from).contains(read)) {
                     *lost = true;
                     s.event([&] { s.world.server.loseFolder(true); });
                 }
                 observing(computer);
             };
             s.world.start(1);
             ASSERT_TRUE(s.settle());
             ASSERT_TRUE(*lost);
             s.quit(1);
         }},
        {"an add only the server holds, lost with the folder while its copy is on its way to a computer",
         [](Script& s) {
             s.quit(1);
             s.quit(2);
             // The first computer's list could not be saved: only the server holds the add.
             s.world.freeze(0, QStringLiteral("added-collections.json"));
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.world.thaw(0);
             s.quit(0);
             // The folder goes once the server has given the collection's file to the second
             // computer, before that computer takes it in: it holds the add, and sends it again
             // into the folder made again.
             const auto lost = std::make_shared<bool>(false);
             const QString read = QStringLiteral("1 GET %1 200").arg(stoics().id());
             const qsizetype from = s.world.server.requests.size();
             s.world.server.answering = [&s, lost, read, from, observing = s.world.server.answering](int computer) {
                 if (computer == 1 && !*lost && s.world.server.requests.mid(from).contains(read)) {
                     *lost = true;
                     s.event([&] { s.world.server.loseFolder(true); });
                 }
                 observing(computer);
             };
             s.world.start(1);
             ASSERT_TRUE(s.settle());
             ASSERT_TRUE(*lost);
         }},
        {"a removal gone with an older sync state put back, after an add made again that went nowhere before it",
         [](Script& s) {
             s.world.keepCopy(0, QStringLiteral("sync-state.json"));
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             // Added again and removed again while the server is away: the marker there already
             // holds the collection removed, and nothing else is written.
             s.world.server.faults.away = true;
             s.collection(0, true);
             s.collection(0, false);
             s.world.server.faults.away = false;
             ASSERT_TRUE(s.settle());
             s.quit(0);
             s.putBack(0, QStringLiteral("sync-state.json"));
         }},
        {"a collection added while sync was off, taken away by a removal read elsewhere as another computer quits",
         [](Script& s) {
             s.world.switchSync(0, false);
             s.collection(0, true);
             s.collection(1, true);
             s.world.pass(30000);
             s.collection(1, false);
             s.world.pass(30000);
             // The first computer, its sync on again, takes in the removal while the third quits:
             // the two acts never saw each other, and what the first does with the marker is none
             // of the quit's doing.
             s.world.switchSync(0, true);
             s.event([&] {
                 s.world.stop(2, false);
                 ASSERT_TRUE(s.settle());
             }, unsavedAtQuit(s.world, 2));
         }},
        {"an adding still to go when an older list that holds the collection is put back",
         [](Script& s) {
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.quit(1);
             s.quit(2);
             s.world.keepCopy(0, QStringLiteral("added-collections.json"));
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             s.world.server.faults.away = true;
             s.collection(0, true);
             s.quit(0);
             s.putBack(0, QStringLiteral("added-collections.json"));
             s.world.server.faults.away = false;
         }},
        {"a collection added again, with the adder's sync state and the server's folder both put back past it",
         [](Script& s) {
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             s.quit(1);
             s.quit(2);
             s.world.keepCopy(0, QStringLiteral("sync-state.json"));
             s.world.server.takeCopy();
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.quit(0);
             s.putBack(0, QStringLiteral("sync-state.json"));
             s.putBackFolder();
         }},
        {"an add again that only the server held, gone with the folder put back and its computer killed, while "
         "a stopped computer's list still holds the first add",
         [](Script& s) {
             s.collection(2, true);
             ASSERT_TRUE(s.settle());
             s.quit(2);
             s.world.computers[0].engine()->fetchChanges();
             ASSERT_TRUE(s.settle());
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             s.quit(1);
             s.world.server.takeCopy();
             s.world.freeze(0, QStringLiteral("added-collections.json"));
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.putBackFolder();
             s.event([&] { s.world.stop(0, true); });
         }},
        {"a removal still to go when an older sync state is put back, after an add made again elsewhere",
         [](Script& s) {
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             s.quit(2);
             s.world.keepCopy(0, QStringLiteral("sync-state.json"));
             s.world.computers[1].engine()->fetchChanges();
             ASSERT_TRUE(s.settle());
             s.collection(1, true);
             ASSERT_TRUE(s.settle());
             s.world.computers[0].engine()->fetchChanges();
             ASSERT_TRUE(s.settle());
             s.world.server.faults.away = true;
             s.collection(0, false);
             s.quit(0);
             s.putBack(0, QStringLiteral("sync-state.json"));
             s.world.server.faults.away = false;
             // The marker the put-back state knows is not the removal: a later event finds it so.
             s.quit(1);
         }},
        {"a removal sent while the sync state could not be saved, gone with the folder after the state "
         "from before is put back, which still holds an older removal",
         [](Script& s) {
             s.quit(2);
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.collection(0, false);
             s.world.freeze(0, QStringLiteral("sync-state.json"));
             ASSERT_TRUE(s.settle());
             s.world.computers[1].engine()->fetchChanges();
             ASSERT_TRUE(s.settle());
             s.collection(1, true);
             ASSERT_TRUE(s.settle());
             // A clean quit that loses nothing; the losses' look would read the state file that
             // cannot be saved now.
             s.world.stop(1, false);
             s.world.computers[0].engine()->fetchChanges();
             ASSERT_TRUE(s.settle());
             ASSERT_EQ(s.device(0).collections().added().size(), 1);
             s.collection(0, false);
             ASSERT_TRUE(s.settle());
             s.world.thaw(0);
             // The copy is the file as it was before its saves failed.
             s.world.keepCopy(0, QStringLiteral("sync-state.json"));
             s.quit(0);
             s.putBack(0, QStringLiteral("sync-state.json"));
             s.world.server.faults.away = true;
             s.world.start(0);
             s.world.pass(500);
             s.event([&] { s.world.server.emptyFolder(); });
             s.world.server.faults.away = false;
         }},
        {"an added collection that could not be saved, gone with a clean quit after the server lost it",
         [](Script& s) {
             s.quit(1);
             s.quit(2);
             s.world.freeze(0, QStringLiteral("added-collections.json"));
             s.collection(0, true);
             ASSERT_TRUE(s.settle());
             s.world.thaw(0);
             s.event([&] { s.world.server.emptyFolder(); });
             s.world.server.faults.away = true;
             s.quit(0);
         }},
        {"the same words typed with no note on one computer, folded into the other's copy while anything may be lost",
         [](Script& s) {
             SimRecord::SameWords group;
             group.text = QStringLiteral("Same words");
             for (const int computer : {0, 1}) {
                 s.world.actFor(computer);
                 SayingDraft draft;
                 draft.text = group.text;
                 draft.kind = allKinds().at(computer);
                 if (computer == 0) {
                     draft.note = QStringLiteral("note");
                 } else {
                     draft.link = QStringLiteral("https://example.org/1");
                     draft.themes = {QStringLiteral("Wisdom")};
                 }
                 group.copies.append(*s.device(computer).model->add(draft, s.world.now(computer)));
                 s.record.inSameWords.insert(group.copies.last().id);
             }
             s.record.sameWords.append(group);
             // The copy without a note leaves every place as the fold reaches them: its link and
             // theme, in the saying that stays, hold it, though that saying keeps its own kind.
             s.event([&] {
                 ASSERT_TRUE(s.settle());
                 s.world.computers[1].engine()->fetchChanges();
                 ASSERT_TRUE(s.settle());
             });
         }},
        {"an edit that could not be saved, gone with a clean quit while the server was away",
         [](Script& s) {
             const QUuid id = s.add(0, QStringLiteral("Edited"));
             ASSERT_TRUE(s.settle());
             s.world.server.faults.away = true;
             s.world.freeze(0, QStringLiteral("sayings.json"));
             s.edit(0, id, QStringLiteral("not saved"));
             s.world.thaw(0);
             s.quit(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        Script script;
        c.play(script);
        EXPECT_EQ(script.outcome().join(u'\n').toStdString(), "");
    }
}
