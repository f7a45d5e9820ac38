/*
 * Plays a random story of user acts, restarts, wrong clocks and server faults on a simulated
 * world, and records what each computer had seen when it acted. Each round of play() lifts the
 * faults that are due, takes one step, lets time pass and observes the computers. User acts are
 * recorded by comparing values before and after; steps that take data away compare the holdings
 * before and after and mark what was lost. finish() comes after the playing: it ends the faults
 * and lets the computers sync. quietRequests() then shows what they still send when nothing
 * happens.
 */
#include "sim_story.h"

#include "sim_losses.h"
#include "sim_time.h"

#include "core/uuid_text.h"

#include <QJsonDocument>

namespace quillet::testing {

namespace {

// Built once, so two computers that add "Haiku" add the same collection with the same two lines.
const QList<SharedCollection>& collections()
{
    static const QList<SharedCollection> list = [] {
        QList<SharedCollection> made;
        for (const auto& [name, from] : {std::pair("Stoics", "Ann"), std::pair("Haiku", "Bo"), std::pair("Proverbs", "Cy")}) {
            QList<Saying> lines;
            for (int i = 1; i <= 2; ++i)
                lines.append(Saying(QUuid(), QStringLiteral("%1 line %2").arg(QLatin1String(name)).arg(i), {}, {}, {},
                                    {}, {}, {}, 0, false, Date(1), {}, {}, 0, {}));
            made.append(SharedCollection(QLatin1String(name), QLatin1String(from), QString(), lines));
        }
        return made;
    }();
    return list;
}

constexpr qint64 aDay = 86400 * 1000;

} // namespace

const QList<SharedCollection>& SimStory::sharedCollections()
{
    return collections();
}

// Three generators are seeded from the one seed, so the same seed gives each of them the same
// draws again.
SimStory::SimStory(quint32 seed, SimWorld& world) : world_(world), seed_(seed), random_(seed)
{
    // The second number sets this sequence apart from the others. Rolls for troubles come from it
    // and do not shift the draws of random_.
    std::seed_seq troubles{seed, 0x7e0b1e5u};
    troubles_.seed(troubles);
    std::seed_seq settings{seed, 0x5e771e5u};
    settings_.seed(settings);
    // Both callbacks hold this story, so the destructor has to take them out of the world, which
    // lives on after it.
    world_.observing = [this](int computer) { observe(computer); };
    world_.switchingAccount = [this](int computer, const std::function<void()>& attach) {
        switchAccount(computer, attach);
    };
}

SimStory::~SimStory()
{
    world_.observing = nullptr;
    world_.switchingAccount = nullptr;
}

// Adds to the computer's seen acts those whose value it shows now. Sets are united and not
// replaced, so an act stays seen after a later value has covered it. What is seen here goes into
// the next act recorded on this computer.
void SimStory::observe(int computer)
{
    SimComputer& c = world_.computers[computer];
    // A stopped computer shows its user nothing, and its device may have no model to read.
    if (!c.running || !c.device->model)
        return;
    const SyncDevice& device = *c.device;
    for (const Saying& saying : device.store().sayings()) {
        // Sayings without a recorded act are passed over, as there is nothing to match them with.
        const auto values = record_.sayings.constFind(saying.id);
        if (values != record_.sayings.cend())
            c.seen[sayingKey(saying.id)].unite(actsShown(*values, sayingValue(saying)));
    }
    if (!record_.choices.isEmpty() || !record_.states.isEmpty()) {
        // Missing data is read as an empty object, so a computer without choices yet passes
        // through here as well.
        const QJsonObject choices = QJsonDocument::fromJson(device.collections().choicesData().value_or(QByteArray())).object();
        if (const auto value = choicesValue(choices))
            c.seen[QStringLiteral("choices")].unite(actsShown(record_.choices, *value));
        const QJsonObject states = choices.value(QStringLiteral("states")).toObject();
        for (auto it = record_.states.cbegin(); it != record_.states.cend(); ++it) {
            if (const QJsonValue state = states.value(it.key()); state.isObject())
                c.seen[stateKey(it.key())].unite(actsShown(*it, stateValue(state.toObject())));
        }
    }
    if (!record_.times.isEmpty()) {
        if (const auto times = timesValue(device))
            c.seen[QStringLiteral("times")].unite(actsShown(record_.times, *times));
    }
}

void SimStory::observeAll()
{
    for (const SimComputer& computer : world_.computers)
        observe(computer.index);
}

// Step 7 at 12345 ms begins with "  7 t=12.345s"; the padding lines up steps of up to three
// digits.
void SimStory::note(const QString& line)
{
    log_.append(QStringLiteral("%1 t=%2s %3")
                    .arg(step_, 3)
                    .arg(double(SimulatedTime::instance()->now()) / 1000.0, 0, 'f', 3)
                    .arg(line));
}

QString SimStory::nameOf(const QUuid& id)
{
    // The lookup adds an empty entry first, so the size below already counts it and the first id
    // becomes S1.
    QString& name = record_.names[id];
    if (name.isEmpty())
        name = QStringLiteral("S%1").arg(record_.names.size());
    return name;
}

// Gives a running computer, and starts one when all are stopped, so the calling step has a program
// to act in.
int SimStory::userComputer()
{
    QList<int> running;
    for (const SimComputer& computer : world_.computers) {
        if (computer.running)
            running.append(computer.index);
    }
    if (running.isEmpty()) {
        const int computer = below(SimWorld::computerCount);
        world_.start(computer);
        note(QStringLiteral("c%1 starts").arg(computer));
        return computer;
    }
    return running.at(below(int(running.size())));
}

// What is set in step 10 for 3 steps ends as step 13 begins, before that step's own act. finish()
// ends whatever is left sooner.
void SimStory::lastFor(int steps, const QString& what, std::function<void()> lift)
{
    lifting_.append({step_ + steps, what, std::move(lift)});
}

void SimStory::liftDue()
{
    for (qsizetype i = 0; i < lifting_.size();) {
        if (lifting_[i].step <= step_) {
            // The entry leaves the list before its lift runs, and the next one moves to the same
            // index, so i stays.
            const Lifting due = lifting_.takeAt(i);
            due.lift();
            note(QStringLiteral("ends: ") + due.what);
        } else {
            ++i;
        }
    }
}

// The step count runs on over several calls, so what lastFor() set in one call can end in the
// next. Of 100 rounds about 45 are user acts, 13 concern the program, 8 the clocks, 14 the server,
// 10 a fetch and 10 just time.
void SimStory::play(int steps, bool troubles)
{
    troubles_on_ = troubles;
    settings_on_ = troubles;
    for (int i = 0; i < steps; ++i) {
        ++step_;
        liftDue();
        const int kind = below(100);
        if (kind < 45)
            userStep();
        else if (kind < 58)
            programStep();
        else if (kind < 66)
            clockStep();
        else if (kind < 80)
            serverStep();
        else if (kind < 90) {
            fetchStep();
        } else {
            timePasses();
        }
        // Comes on top of the round's step and does not replace it, in about 8 rounds of 100.
        if (troubles_on_ && std::uniform_int_distribution<int>(0, 99)(troubles_) < 8)
            troubleStep();
        maybeSettingsStep();
        // Up to a second and a half, so answers and timers of one step may still be pending when
        // the next one begins.
        world_.pass(below(1500));
        observeAll();
    }
}

// Choices, states and times are compared around the whole act, so the steps that change them need
// no recording of their own. Sayings and collections are recorded by the steps called here.
void SimStory::userStep()
{
    const int computer = userComputer();
    SyncDevice& device = *world_.computers[computer].device;
    world_.actFor(computer);
    // Must come before the act: the record takes what the user had seen from here, and a value
    // that arrived since the last look counts as seen.
    observe(computer);
    const auto choicesBefore = choicesValue(device);
    const auto statesBefore = stateValues(device);
    const auto timesBefore = timesValue(device);
    const int kind = below(100);
    if (kind < 20)
        addSaying(computer);
    else if (kind < 45)
        editSaying(computer);
    else if (kind < 55)
        deleteSaying(computer);
    else if (kind < 60)
        sameWords();
    else if (kind < 75)
        collectionStep(computer);
    else if (kind < 90)
        choicesStep(computer);
    else
        timesStep(computer);
    // An act can end with the computer stopped, and then there is no running program to read the
    // new values from.
    if (!world_.computers[computer].running)
        return;
    recordChoices(computer, choicesBefore, statesBefore);
    recordValue(computer, QStringLiteral("times"), record_.times, timesBefore, timesValue(device));
}

void SimStory::addSaying(int computer)
{
    SyncDevice& device = *world_.computers[computer].device;
    SayingDraft draft;
    // The act's number makes each text unique, so a value found later points to the one act that
    // wrote it.
    draft.text = QStringLiteral("Words %1").arg(++act_);
    draft.note = chance(50) ? QStringLiteral("note %1").arg(act_) : QString();
    draft.credit = chance(50) ? QStringLiteral("credit %1").arg(act_) : QString();
    const std::optional<Saying> added = device.model->add(draft, world_.now(computer));
    if (!added)
        return;
    note(QStringLiteral("c%1 adds %2 \"%3\"").arg(computer).arg(nameOf(added->id), draft.text));
    // There is no value before, so the new saying is recorded as a change in any case.
    recordSaying(computer, added->id, std::nullopt);
}

void SimStory::editSaying(int computer)
{
    SyncDevice& device = *world_.computers[computer].device;
    QList<Saying> own;
    for (const Saying& saying : device.store().sayings()) {
        // Sayings added in the same words on two computers are left out, as their groups in the
        // record follow them.
        if (!record_.inSameWords.contains(saying.id))
            own.append(saying);
    }
    if (own.isEmpty()) {
        addSaying(computer);
        return;
    }
    // A copy, so it still holds the old value when the record compares before and after below.
    const Saying saying = own.at(below(int(own.size())));
    const Date now = world_.now(computer);
    const int act = ++act_;
    SayingDraft draft(saying);
    QString what;
    // Cases 0 to 6 change the draft. A rating (7) and resting (8 and 9) go straight to the model
    // and leave the draft as it was.
    switch (below(10)) {
    case 0:
        draft.text = QStringLiteral("Words %1").arg(act);
        what = QStringLiteral("words");
        break;
    case 1:
        draft.credit = QStringLiteral("credit %1").arg(act);
        what = QStringLiteral("credit");
        break;
    case 2:
        draft.work = QStringLiteral("work %1").arg(act);
        what = QStringLiteral("work");
        break;
    case 3:
        draft.link = QStringLiteral("https://example.org/%1").arg(act);
        what = QStringLiteral("link");
        break;
    case 4:
        draft.kind = allKinds().at(below(int(allKinds().size())));
        what = QStringLiteral("kind");
        break;
    case 5:
        draft.themes = QStringList{QStringLiteral("theme %1").arg(act)};
        what = QStringLiteral("themes");
        break;
    case 6:
        draft.note = QStringLiteral("note %1").arg(act);
        what = QStringLiteral("note");
        break;
    case 7:
        device.model->setRating(1 + below(5), saying.id);
        what = QStringLiteral("rating");
        break;
    default:
        device.model->setResting(!saying.isResting, saying.id, now);
        what = saying.isResting ? QStringLiteral("wakes") : QStringLiteral("rests");
        break;
    }
    // False after a rating or resting, and also when the kind drawn is the one the saying had;
    // then no edit is made.
    if (draft != SayingDraft(saying))
        device.model->edit(saying.id, draft, now);
    note(QStringLiteral("c%1 edits %2: %3").arg(computer).arg(nameOf(saying.id), what));
    recordSaying(computer, saying.id, sayingValue(saying));
}

void SimStory::deleteSaying(int computer)
{
    SyncDevice& device = *world_.computers[computer].device;
    QList<QUuid> own;
    for (const Saying& saying : device.store().sayings()) {
        if (!record_.inSameWords.contains(saying.id))
            own.append(saying.id);
    }
    if (own.isEmpty())
        return;
    const QUuid id = own.at(below(int(own.size())));
    device.model->remove(id, world_.now(computer));
    // A deletion leaves no value to record, so the id is kept in a set of its own.
    record_.deletedSayings.insert(id);
    note(QStringLiteral("c%1 deletes %2").arg(computer).arg(nameOf(id)));
}

// Two computers add the same text, each with a note of its own and perhaps a credit, work and
// link. The group keeps each copy as it was added, to compare with what becomes of them.
void SimStory::sameWords()
{
    QList<int> running;
    for (const SimComputer& computer : world_.computers) {
        if (computer.running)
            running.append(computer.index);
    }
    if (running.size() < 2)
        return;
    // Taken out of the list, so the second computer drawn is a different one.
    const int first = running.takeAt(below(int(running.size())));
    const int second = running.at(below(int(running.size())));
    SimRecord::SameWords group;
    group.text = QStringLiteral("Same words %1").arg(++act_);
    for (const int computer : {first, second}) {
        world_.actFor(computer);
        SayingDraft draft;
        draft.text = group.text;
        const int act = ++act_;
        draft.note = QStringLiteral("note %1").arg(act);
        if (chance(50))
            draft.credit = QStringLiteral("credit %1").arg(act);
        if (chance(30))
            draft.work = QStringLiteral("work %1").arg(act);
        if (chance(30))
            draft.link = QStringLiteral("https://example.org/%1").arg(act);
        if (troubles_on_)
            sameWordsExtras(draft, act);
        const std::optional<Saying> added =
            world_.computers[computer].device->model->add(draft, world_.now(computer));
        if (!added)
            continue;
        group.copies.append(*added);
        record_.inSameWords.insert(added->id);
        note(QStringLiteral("c%1 adds %2 \"%3\" with %4").arg(computer).arg(nameOf(added->id), draft.text, draft.note));
    }
    // The group must be in the record before restWords() runs, which finds it there by its text.
    record_.sameWords.append(group);
    // Every other time, the copy added last rests at once, as the user has those words already.
    if (group.copies.size() == 2 && act_ % 2 == 0)
        restWords(second, group.copies.last());
}

// Turns resting on or off for a saying of a same-words group and records the act with the copies
// it touched. A saying whose text belongs to no group is left alone.
void SimStory::restWords(int computer, const Saying& saying)
{
    for (SimRecord::SameWords& group : record_.sameWords) {
        if (group.text != saying.text)
            continue;
        SimRecord::SameWords::Rest act{++act_, !saying.isResting, {}, false};
        // Stores positions in group.copies: a saying that holds both copies gives 0 and 1. New
        // copies may be appended, but a change of order would make these point to others.
        for (qsizetype i = 0; i < group.copies.size(); ++i) {
            if (holdsCopyOf(saying, group.copies.at(i)))
                act.copies.insert(i);
        }
        world_.computers[computer].device->model->setResting(act.resting, saying.id, world_.now(computer));
        group.rests.append(act);
        note(QStringLiteral("c%1 %2 %3 \"%4\"")
                 .arg(computer)
                 .arg(act.resting ? QStringLiteral("rests") : QStringLiteral("wakes"), nameOf(saying.id), saying.text));
        return;
    }
}

// Adds the collection drawn if the computer lacks it and removes it if it is there, so each call
// is a real change and is recorded without a comparison.
void SimStory::collectionStep(int computer)
{
    SyncDevice& device = *world_.computers[computer].device;
    const SharedCollection& collection = collections().at(below(int(collections().size())));
    const QString id = collection.id();
    bool present = false;
    for (const SharedCollection& added : device.collections().added())
        present = present || added.id() == id;
    if (present) {
        device.model->removeCollection(id, world_.now(computer));
        note(QStringLiteral("c%1 removes collection %2").arg(computer).arg(collection.name));
    } else {
        device.model->addCollection(collection, world_.now(computer));
        note(QStringLiteral("c%1 adds collection %2").arg(computer).arg(collection.name));
    }
    recordCollection(computer, id, !present);
}

// A step may change nothing, as when the mix drawn is already set or no saying is active.
// userStep() then finds equal values and records no act.
void SimStory::choicesStep(int computer)
{
    SyncDevice& device = *world_.computers[computer].device;
    const Date now = world_.now(computer);
    const QList<Saying> active = device.collections().activeSayings();
    switch (below(4)) {
    case 0: {
        const CollectionMix mix = CollectionMix(below(3));
        device.model->setMix(mix, now);
        note(QStringLiteral("c%1 sets the mix to %2").arg(computer).arg(int(mix)));
        break;
    }
    case 1: {
        const SharedCollection& collection = collections().at(below(int(collections().size())));
        const bool on = chance(50);
        device.model->setCollection(collection.id(), on, now);
        note(QStringLiteral("c%1 switches %2 %3").arg(computer).arg(collection.name, on ? QStringLiteral("on") : QStringLiteral("off")));
        break;
    }
    case 2:
        if (!active.isEmpty()) {
            const Saying& saying = active.at(below(int(active.size())));
            const int rating = 1 + below(5);
            device.model->setRating(rating, saying.id);
            note(QStringLiteral("c%1 rates \"%2\" %3").arg(computer).arg(saying.text).arg(rating));
        }
        break;
    default:
        if (!active.isEmpty()) {
            const Saying& saying = active.at(below(int(active.size())));
            device.model->neverShow(saying.id, now);
            note(QStringLiteral("c%1 hides \"%2\"").arg(computer).arg(saying.text));
        }
        break;
    }
}

void SimStory::timesStep(int computer)
{
    SyncDevice& device = *world_.computers[computer].device;
    const int hour = below(24);
    // A multiple of five from 0 to 55.
    const int minute = 5 * below(12);
    device.model->updateSchedule(world_.now(computer), [&](Schedule& schedule) {
        schedule.hour = hour;
        schedule.minute = minute;
    });
    note(QStringLiteral("c%1 sets the times to %2:%3").arg(computer).arg(hour).arg(minute, 2, 10, QLatin1Char('0')));
}

// Records an act when there is a value after it and it differs from the one before. Unchanged or
// missing values leave no trace.
void SimStory::recordValue(int computer, const QString& key, QList<SimRecord::Value>& values,
                           const std::optional<QString>& before, const std::optional<QString>& after)
{
    if (!after || after == before)
        return;
    QSet<int>& seen = world_.computers[computer].seen[key];
    const int act = ++valueAct_;
    // The acts seen are copied before this one joins them: with 3 and 5 seen, act 9 is recorded as
    // knowing 3 and 5, and later acts on this computer know 9 as well.
    values.append({act, *after, seen, false});
    seen.insert(act);
}

// Reads the new value from the store, so it has to run after the act. A saying that is gone gives
// no value and no record.
void SimStory::recordSaying(int computer, const QUuid& id, const std::optional<QString>& before)
{
    const std::optional<Saying> saying = world_.computers[computer].device->store().saying(id);
    recordValue(computer, sayingKey(id), record_.sayings[id], before,
                saying ? std::optional(sayingValue(*saying)) : std::nullopt);
}

void SimStory::recordChoices(int computer, const std::optional<QString>& choicesBefore,
                             const QMap<QString, QString>& statesBefore)
{
    const SyncDevice& device = *world_.computers[computer].device;
    recordValue(computer, QStringLiteral("choices"), record_.choices, choicesBefore, choicesValue(device));
    const QMap<QString, QString> states = stateValues(device);
    // Each state is recorded under its own key, so changes to two sayings do not count as one act.
    // A state that was there before and is gone now is not recorded.
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        recordValue(computer, stateKey(it.key()), record_.states[it.key()],
                    statesBefore.contains(it.key()) ? std::optional(statesBefore.value(it.key())) : std::nullopt, *it);
}

// Works like recordValue(), but with numbers from act_ and with what the computer knows of this
// collection, not what it has seen. The set is copied before the act joins it.
void SimStory::recordCollection(int computer, const QString& id, bool present)
{
    QSet<int>& known = world_.computers[computer].known[id];
    const int act = ++act_;
    record_.collections[id].append({act, present, known, false, computer});
    known.insert(act);
}

// Stopping must not lose data: each loss that markLost() returns here becomes a broken rule, while
// the steps that damage data on purpose leave its result aside.
void SimStory::stop(int computer, bool killed)
{
    const auto before = holdingsOf(world_);
    // Has to be asked while the program still runs. A killed program gets no excuses.
    const SimExcuses excused = killed ? SimExcuses{} : unsavedAtQuit(world_, computer);
    world_.stop(computer, killed);
    for (const QString& lost : markLost(*before, *holdingsOf(world_), record_, excused))
        broken_.append(QStringLiteral("2. at step %1 computer %2 quits and loses %3").arg(step_).arg(computer).arg(lost));
}

// Replaces one of the computer's files by its older copy, if it has any. The callers do this while
// the program is stopped, so that it reads the old file at its next start.
void SimStory::putBackCopy(int computer)
{
    const SimComputer& c = world_.computers[computer];
    if (c.copies.isEmpty())
        return;
    const QString name = c.copies.keys().at(below(int(c.copies.size())));
    const auto before = holdingsOf(world_);
    world_.putBack(computer, name);
    markLost(*before, *holdingsOf(world_), record_);
    // For these two files the holdings do not tell the whole loss. What the computer knew when the
    // copy was made shows which acts, removals or later values it has forgotten.
    if (name == QLatin1String("added-collections.json"))
        markLostActs(world_, record_, computer, c.knownAtCopy.value(name));
    if (name == QLatin1String("sync-state.json")) {
        markLostRemovals(world_, record_, computer, c.knownAtCopy.value(name));
        markPutBackPast(world_, record_, computer, c.knownAtCopy.value(name));
    }
    note(QStringLiteral("c%1's %2 is put back from an older copy").arg(computer).arg(name));
}

// A stopped computer is started, with an older file put back first in 4 of 10 cases. A running one
// restarts (25 of 100), stops for a while (10), cannot save a file (25) or has a file copied (40).
void SimStory::programStep()
{
    const int computer = below(SimWorld::computerCount);
    SimComputer& c = world_.computers[computer];
    const QString file = SimWorld::fileNames().at(below(int(SimWorld::fileNames().size())));
    const int kind = below(100);
    if (!c.running) {
        if (kind < 40)
            putBackCopy(computer);
        world_.start(computer);
        note(QStringLiteral("c%1 starts").arg(computer));
        return;
    }
    if (kind < 25) {
        const bool killed = chance(50);
        // The order matters: the program stops, a copy may be put back, and the next start reads
        // it.
        stop(computer, killed);
        note(QStringLiteral("c%1 %2").arg(computer).arg(killed ? QStringLiteral("is killed") : QStringLiteral("quits")));
        if (chance(60))
            putBackCopy(computer);
        world_.start(computer);
        note(QStringLiteral("c%1 starts").arg(computer));
    } else if (kind < 35) {
        // Not started again here; a later step or finish() does that.
        stop(computer, chance(50));
        note(QStringLiteral("c%1 stops for a while").arg(computer));
    } else if (kind < 60) {
        world_.freeze(computer, file);
        note(QStringLiteral("c%1 cannot save %2").arg(computer).arg(file));
        // The computer may have been stopped in the meantime, hence the check before thawing.
        lastFor(1 + below(5), QStringLiteral("c%1 cannot save %2").arg(computer).arg(file), [this, computer] {
            if (world_.computers[computer].running)
                world_.thaw(computer);
        });
    } else {
        // The lists most often: what a restore of the user's files brings back.
        const QString copied = chance(60) ? SimWorld::fileNames().at(below(3)) : file;
        world_.keepCopy(computer, copied);
        note(QStringLiteral("c%1's %2 is copied").arg(computer).arg(copied));
    }
}

void SimStory::clockStep()
{
    const int kind = below(100);
    if (kind < 60) {
        const int computer = below(SimWorld::computerCount);
        // A reference, so the cases change the computer's clock itself. Steps back add up over the
        // story, while the other cases set the skew anew.
        qint64& skew = world_.computers[computer].skewMs;
        switch (below(4)) {
        case 0:
            skew = aDay;
            note(QStringLiteral("c%1's clock runs a day fast").arg(computer));
            break;
        case 1:
            skew = -aDay;
            note(QStringLiteral("c%1's clock runs a day slow").arg(computer));
            break;
        case 2:
            skew -= 1000 * (1 + below(3600));
            note(QStringLiteral("c%1's clock steps back").arg(computer));
            break;
        default:
            skew = 0;
            note(QStringLiteral("c%1's clock is right").arg(computer));
            break;
        }
    } else if (kind < 80) {
        // From 1 s to two hours, added to earlier steps back, so a file written now may be stamped
        // older than one already there.
        world_.server.clockOffset -= 1000 * (1 + below(7200));
        note(QStringLiteral("the server's clock steps back"));
    } else {
        // Set anew each time, to none in 3 of 10 cases and otherwise from two hours behind to just
        // under two hours ahead of the server's clock.
        world_.server.dateOffset = chance(30) ? 0 : 1000 * qint64(below(14400) - 7200);
        note(QStringLiteral("the server's Date comes from another clock (%1 s off)").arg(world_.server.dateOffset / 1000));
    }
}

void SimStory::serverStep()
{
    SimServer& server = world_.server;
    SimServer::Faults& faults = server.faults;
    QStringList names;
    for (auto it = server.files().cbegin(); it != server.files().cend(); ++it) {
        if (!it.key().startsWith(u'.'))
            names.append(it.key());
    }
    // Empty when the folder has no files besides those starting with a dot; the faults on a single
    // file then match nothing.
    const QString file = names.isEmpty() ? QString() : names.at(below(int(names.size())));
    // A saying's file by the saying's short name.
    const QUuid id = QUuid::fromString(file);
    const QString shown = id.isNull() ? file : nameOf(id);
    const int steps = 1 + below(5);
    // Cases 7 and 8 both take a copy, so that there is often one to put back in case 9. Cases 10
    // and 11 share the listing's quirks.
    switch (below(12)) {
    case 0:
        faults.away = true;
        note(QStringLiteral("the server is away"));
        // The faults belong to the world's server and outlive this call, so holding them by
        // reference is sound. The lift clears the flag whichever step set it: of two overlapping
        // absences the first one due ends both.
        lastFor(steps, QStringLiteral("the server is away"), [&faults] { faults.away = false; });
        break;
    case 1: {
        static const int statuses[] = {500, 502, 503, 507, 401, 423, 429};
        faults.failingFile = file;
        faults.failingStatus = statuses[below(7)];
        note(QStringLiteral("the server answers %1 for %2").arg(faults.failingStatus).arg(shown));
        lastFor(steps, QStringLiteral("answers for %1").arg(shown), [&faults] { faults.failingFile.clear(); });
        break;
    }
    case 2:
        faults.junkFile = file;
        faults.junkIsEmpty = chance(50);
        note(QStringLiteral("the server gives %1 with 200 for %2")
                 .arg(faults.junkIsEmpty ? QStringLiteral("nothing") : QStringLiteral("a web page"), shown));
        lastFor(steps, QStringLiteral("200s that are no record for %1").arg(shown), [&faults] { faults.junkFile.clear(); });
        break;
    case 3:
        // Needs no lastFor(), as the server counts it down with each answer it cuts off.
        faults.cutOff = 1 + below(3);
        note(QStringLiteral("the next %1 answers are cut off").arg(faults.cutOff));
        break;
    case 4:
        faults.racingFile = file;
        note(QStringLiteral("two writes of %1 race and both go through").arg(shown));
        // A race that takes place clears the name itself, so this ends one for which no fitting
        // write came.
        lastFor(steps, QStringLiteral("racing writes of %1").arg(shown), [&faults] { faults.racingFile.clear(); });
        break;
    case 5:
        emptyFolder();
        break;
    case 6:
        loseFolder();
        break;
    case 7:
    case 8:
        takeCopy();
        break;
    case 9:
        if (server.hasCopy())
            putBackFolder();
        break;
    default: {
        const int quirk = below(3);
        // Refers to the field in the faults, so the lift below clears the same field that is set
        // here.
        QString& quirky = quirk == 0 ? faults.listedTwice : quirk == 1 ? faults.listedLowerCase : faults.listedEncoded;
        quirky = file;
        static const char* const what[] = {"twice", "in lower case", "encoded otherwise"};
        note(QStringLiteral("the listing names %1 %2").arg(shown).arg(QLatin1String(what[quirk])));
        lastFor(steps, QStringLiteral("the listing's %1").arg(QLatin1String(what[quirk])), [&quirky] { quirky.clear(); });
        break;
    }
    }
}

void SimStory::fetchStep()
{
    const int computer = userComputer();
    // A computer may have no engine, and then the step does nothing but appear in the log.
    if (WebDavSyncEngine* engine = world_.computers[computer].engine())
        engine->fetchChanges();
    note(QStringLiteral("c%1 fetches").arg(computer));
}

void SimStory::timePasses()
{
    note(QStringLiteral("time passes"));
    // From 1 to 21 seconds, besides the short pause after each step, so that slower timers get
    // their turn.
    world_.pass(1000 + below(20000));
}

// The holdings are taken before and after, as in the other steps that damage the folder: what
// vanished between them is marked as lost by the story and is not held against the program.
void SimStory::emptyFolder()
{
    const auto before = holdingsOf(world_);
    world_.server.emptyFolder();
    markLost(*before, *holdingsOf(world_), record_);
    note(QStringLiteral("the folder is emptied"));
}

void SimStory::loseFolder()
{
    const bool again = chance(50);
    const auto before = holdingsOf(world_);
    // Without being made again, the folder answers 404 until a computer creates it.
    world_.server.loseFolder(again);
    markLost(*before, *holdingsOf(world_), record_);
    note(again ? QStringLiteral("the folder is lost with its mark and made again")
               : QStringLiteral("the folder is lost with its mark"));
}

void SimStory::takeCopy()
{
    world_.server.takeCopy();
    note(QStringLiteral("a copy of the folder is taken"));
}

// Besides losing what came after the copy, this brings older values back, so markPutBackPast()
// runs as well, once the copy is in place.
void SimStory::putBackFolder()
{
    const bool times = chance(50);
    const auto before = holdingsOf(world_);
    world_.server.putBackCopy(times);
    markLost(*before, *holdingsOf(world_), record_);
    markPutBackPast(world_, record_);
    note(times ? QStringLiteral("the folder is put back from the copy, with its files' times")
               : QStringLiteral("the folder is put back from the copy, without its files' times"));
}

// Ends all faults, starts the computers and lets them sync; true when the last full round and the
// fetch after the retry pause both settled. The clocks are not put right here, so syncing has to
// work with them as the story left them.
bool SimStory::finish()
{
    ++step_;
    note(QStringLiteral("the faults stop; every computer syncs"));
    for (const Lifting& due : std::as_const(lifting_))
        due.lift();
    lifting_.clear();
    // Also ends what no lift covers, such as answers still to be cut off.
    world_.server.faults = {};
    for (SimComputer& computer : world_.computers) {
        // Thawed before the start, so that the program can save its files from the beginning.
        world_.thaw(computer.index);
        world_.start(computer.index);
    }
    bool settled = false;
    for (int round = 0; round < 4; ++round) {
        // Begins anew each round: an early round may fail to settle, and the last one counts.
        settled = true;
        for (SimComputer& computer : world_.computers) {
            computer.engine()->fetchChanges();
            // settle() stands first, so it runs for this computer even when an earlier one did not
            // settle. Several rounds let what one computer uploads late in a round reach the
            // others in the next.
            settled = world_.settle(600000) && settled;
        }
        observeAll();
    }
    // A file left unread after it kept failing is tried again a while later.
    world_.pass(simulatedTiming().leftRetry.count() + 1000);
    for (SimComputer& computer : world_.computers) {
        computer.engine()->fetchChanges();
        settled = world_.settle(600000) && settled;
    }
    return settled;
}

// Meant for after finish(). Three fetch intervals pass for leftover work to end, then the requests
// of the next two are returned, from all computers together.
QStringList SimStory::quietRequests()
{
    const qint64 interval = simulatedTiming().fetchInterval.count();
    world_.pass(3 * interval);
    const qsizetype from = world_.server.requests.size();
    world_.pass(2 * interval);
    return world_.server.requests.mid(from);
}

} // namespace quillet::testing
