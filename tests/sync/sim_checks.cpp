/*
 * Turns the data of each running computer and of the server into plain text or parsed JSON, and
 * compares it with what the story's record allows. viewOf and the value functions fix the text
 * form, so two values count as equal only when they are written alike. checkSame and checkServer
 * both measure against the first running computer, and so complete each other, while checkKept and
 * checkGone judge each running computer by the acts in the record. A check returns one line for
 * each broken outcome, and an empty list means that it found none. The number at the start of a
 * line tells which check wrote it.
 */
#include "sim_checks.h"

#include "sim_world.h"

#include "core/uuid_text.h"
#include "sync/cloud_sync.h"
#include "sync/webdav_protocol.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace quillet::testing {

// The prefix keeps a saying's acts apart from a state's in the same map, even where both go by the
// same id text.
QString sayingKey(const QUuid& id)
{
    return QStringLiteral("saying ") + uuidText(id);
}

QString stateKey(const QString& key)
{
    return QStringLiteral("state ") + key;
}

namespace {

// Three decimals make milliseconds the finest difference the checks can see: 12.3456 becomes
// "12.346". Whatever is recorded for comparison must be rounded in the same way.
QString dateText(Date date)
{
    return QString::number(date.seconds, 'f', 3);
}

// No data, text that is not JSON and JSON that is not an object all come out as an empty object,
// which the callers read as nothing set.
QJsonObject decoded(const std::optional<QByteArray>& data)
{
    return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
}

// QJsonObject keeps its keys sorted, so equal objects give equal text whatever order they were
// written in. A QJsonDocument holds only an object or an array, which is why a plain value goes
// through QVariant instead.
QString compact(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// A saying without a name in the record goes by the first eight digits of its id.
QString nameOf(const SimRecord& record, const QUuid& id)
{
    return record.names.value(id, id.toString(QUuid::WithoutBraces).left(8));
}

// The values of the acts that are still held somewhere and that no other such act superseded.
QStringList unsuperseded(const QList<SimRecord::Value>& values)
{
    QStringList texts;
    for (const SimRecord::Value& value : values) {
        // A lost act supersedes nothing, so an older value may stand again. Say act 1 sets A, then
        // acts 2 and 3, each knowing only act 1, set B and C: B and C may stand. With 2 and 3 both
        // lost, A is what remains.
        const bool superseded = std::any_of(values.cbegin(), values.cend(), [&](const SimRecord::Value& other) {
            return !other.lost && other.act != value.act && other.knownBefore.contains(value.act);
        });
        if (!value.lost && !superseded && !texts.contains(value.value))
            texts.append(value.value);
    }
    return texts;
}

// The pointers lead into the world's own computers and hold only while that list is unchanged. The
// order is the world's, so the first one is the same computer in checkSame and checkServer.
QList<const SimComputer*> running(const SimWorld& world)
{
    QList<const SimComputer*> list;
    for (const SimComputer& computer : world.computers) {
        if (computer.running && computer.device->model)
            list.append(&computer);
    }
    return list;
}

QString expectedOneOf(const QStringList& expected)
{
    return expected.size() == 1 ? expected.first() : QStringLiteral("one of {") + expected.join(QStringLiteral(" | ")) + u'}';
}

// Kept out of stateValue because no user act sets these two: viewOf adds them for checkSame, while
// checkKept compares the state without them.
QString stateShowing(const QJsonObject& state)
{
    return QStringLiteral("shown %1 times, last at %2")
        .arg(state.value(QStringLiteral("timesShown")).toInteger())
        .arg(state.value(QStringLiteral("lastShownAt")).toString(QStringLiteral("-")));
}

// What a saying of the same words holds, apart from whether it rests and when it was changed
// last (what the user's rests and wakes set; see restingAllowed).
QString detailsOf(Saying saying)
{
    // The saying came by value, so clearing these fields leaves the caller's own untouched.
    saying.isResting = false;
    saying.modifiedAt.reset();
    return sayingValue(saying);
}

// One saying that the same words may end as: its details, and whether it may rest.
struct Standing {
    QString details;
    // One value when the user's acts settle it, both when either way may stand.
    QSet<bool> resting;
};

QString standingText(const Standing& standing)
{
    QString text = standing.details;
    // With both values allowed the text says nothing of resting, as there is nothing to expect.
    if (standing.resting.size() == 1)
        text += *standing.resting.cbegin() ? QStringLiteral(", resting") : QStringLiteral(", awake");
    return text;
}

// How the same words added on two computers may stand once synced, each as the sayings with
// those words: the copies still held, folded into one of them when each one's credit, work and
// link is missing in the other or the same (the note of the other after a blank line, what the
// kept copy lacks from the other, the other's themes it lacks whatever their letter case), or
// side by side when they do not fit. Whether each rests follows the user's rests and wakes of the
// copies it holds.
QList<QList<Standing>> sameWordsOutcomes(const SimRecord::SameWords& group)
{
    // Places in the group's copies, not the copies themselves, because the rests and the lost set
    // name a copy by its place.
    QList<qsizetype> held;
    for (qsizetype i = 0; i < group.copies.size(); ++i) {
        if (!group.lost.contains(i))
            held.append(i);
    }
    // Side by side, each copy answers only to the rests and wakes of a saying that held it, so one
    // may rest while the other is awake.
    const auto apart = [&] {
        QList<Standing> sayings;
        for (const qsizetype i : held)
            sayings.append({detailsOf(group.copies.at(i)), restingAllowed(group, {i})});
        return sayings;
    };
    // With one copy held, that copy alone must stand. With none held, the single outcome is an
    // empty list: no saying with these words may be there.
    if (held.size() < 2)
        return {apart()};
    // An empty field fits anything, so only two different texts keep the copies apart: "Seneca"
    // fits "" but not "Cato".
    const auto agree = [](const QString& a, const QString& b) { return a.isEmpty() || b.isEmpty() || a == b; };
    const Saying& a = group.copies.at(held.at(0));
    const Saying& b = group.copies.at(held.at(1));
    if (!agree(a.credit, b.credit) || !agree(a.work, b.work) || !agree(a.link, b.link))
        return {apart()};
    // A folded saying answers for both copies, so a rest of either one counts for it.
    const QSet<bool> resting = restingAllowed(group, QSet<qsizetype>(held.cbegin(), held.cend()));
    QList<QList<Standing>> outcomes;
    // Either copy may be the one kept, and the result differs: notes A and B join as A, blank
    // line, B or the other way round, and the themes change order too. What is not folded below,
    // such as the rating and the date added, stays that of the kept copy.
    for (const auto& [kept, other] : {std::pair(a, b), std::pair(b, a)}) {
        Saying folded = kept;
        if (kept.note.isEmpty() || other.note.isEmpty())
            folded.note = kept.note + other.note;
        else
            folded.note = kept.note + QStringLiteral("\n\n") + other.note;
        // The texts are known to agree here, so filling the gaps is enough and nothing of the kept
        // copy is overwritten.
        for (auto field : {&Saying::credit, &Saying::work, &Saying::link}) {
            if ((folded.*field).isEmpty())
                folded.*field = other.*field;
        }
        if (!folded.kind)
            folded.kind = other.kind;
        // Each theme is looked up in the list as it grows, so one that the other copy repeats is
        // added once. Kept "Work" with other "work", "Life" gives "Work", "Life".
        for (const QString& theme : other.themes) {
            if (!folded.themes.contains(theme, Qt::CaseInsensitive))
                folded.themes.append(theme);
        }
        outcomes.append({{detailsOf(folded), resting}});
    }
    return outcomes;
}

// Whether the sayings with the same words stand as one outcome allows.
bool standsAs(QList<Saying> got, const QList<Standing>& outcome)
{
    // The loop below only looks for what the outcome names, so this is what catches a saying too
    // many.
    if (got.size() != outcome.size())
        return false;
    for (const Standing& standing : outcome) {
        const auto match = std::find_if(got.begin(), got.end(), [&](const Saying& saying) {
            return detailsOf(saying) == standing.details && standing.resting.contains(saying.isResting);
        });
        if (match == got.end())
            return false;
        // A saying can answer for one standing only: two copies with equal details need two
        // sayings. The list came by value, so it can be used up here.
        got.erase(match);
    }
    return true;
}

} // namespace

QSet<int> actsShown(const QList<SimRecord::Value>& values, const QString& value)
{
    // Empty means that no act with this value was met yet, which is not the same as acts that
    // share nothing: the first match must fill the set, and the later ones only narrow it.
    std::optional<QSet<int>> shown;
    for (const SimRecord::Value& set : values) {
        if (set.value != value)
            continue;
        QSet<int> acts = set.knownBefore;
        // If act 3, knowing 1, and act 5, knowing 1 and 2, set the same value, the sets are {1, 3}
        // and {1, 2, 5}, and only act 1 is sure to be shown.
        acts.insert(set.act);
        if (shown)
            shown->intersect(acts);
        else
            shown = acts;
    }
    return shown.value_or(QSet<int>());
}

bool holdsCopy(const Saying& saying, const Saying& copy)
{
    if (saying.text != copy.text)
        return false;
    // Without a note there is no paragraph to find the copy by, so its other fields have to tell.
    // Those it left empty ask for nothing.
    if (copy.note.isEmpty()) {
        const auto has = [](const QString& mine, const QString& theirs) { return theirs.isEmpty() || mine == theirs; };
        return has(saying.credit, copy.credit) && has(saying.work, copy.work) && has(saying.link, copy.link) &&
               // A fold keeps the kind of the saying it keeps, when it has one.
               (!copy.kind || saying.kind) &&
               std::all_of(copy.themes.cbegin(), copy.themes.cend(),
                           [&](const QString& theme) { return saying.themes.contains(theme, Qt::CaseInsensitive); });
    }
    // A fold joins two notes with a blank line, so splitting there finds either one: "A", blank
    // line, "B" holds a copy whose note is "B". The first comparison below covers a note that has
    // blank lines of its own.
    const QStringList paragraphs = saying.note.split(QStringLiteral("\n\n"));
    return saying.note == copy.note || paragraphs.contains(copy.note);
}

// Goes through the rests in the order of the story and looks only at what came after each, so the
// list must stay in that order. Acts on sayings that held none of the given copies are passed
// over.
QSet<bool> restingAllowed(const SimRecord::SameWords& group, const QSet<qsizetype>& copies)
{
    const auto concerns = [&](const SimRecord::SameWords::Rest& act) { return act.copies.intersects(copies); };
    bool standing = false;
    bool unsure = false;
    for (qsizetype i = 0; i < group.rests.size(); ++i) {
        const SimRecord::SameWords::Rest& rest = group.rests.at(i);
        if (!rest.resting || rest.lost || !concerns(rest))
            continue;
        // A rest followed by a wake is unsure, since the wake may have been made without seeing
        // it. Rest, wake, rest leaves the last rest standing, and that settles it whatever the
        // first one was.
        const bool wokenSince = std::any_of(group.rests.cbegin() + i + 1, group.rests.cend(),
                                            [&](const SimRecord::SameWords::Rest& act) { return !act.resting && concerns(act); });
        (wokenSince ? unsure : standing) = true;
    }
    // One standing rest outweighs any number of unsure ones.
    if (standing)
        return {true};
    return unsure ? QSet<bool>{true, false} : QSet<bool>{false};
}

bool holdsCopyOf(const Saying& saying, const Saying& copy)
{
    // The same id is the copy itself, whose note and other fields the user may have edited since,
    // so only the words must still match. Under another id it can only be a fold, and must show
    // what it took in.
    if (saying.id == copy.id)
        return saying.text == copy.text;
    return holdsCopy(saying, copy);
}

// The text is compared whole, so a field left out here goes unchecked by the checks that use it.
// The showing stamps are left out on purpose and written by showingOf. A missing kind or date
// reads "-", which no real one is written as.
QString sayingValue(const Saying& saying)
{
    const QString kind = saying.kind ? kindRawValue(*saying.kind) : QStringLiteral("-");
    return QStringLiteral("\"%1\" credit \"%2\" kind %3 work \"%4\" link \"%5\" themes [%6] note \"%7\" rating %8%9 "
                          "added %10 modified %11%12")
        .arg(saying.text, saying.credit, kind, saying.work, saying.link, saying.themes.join(u','), saying.note)
        .arg(saying.rating)
        .arg(saying.isResting ? QStringLiteral(" resting") : QString())
        .arg(dateText(saying.addedAt), saying.modifiedAt ? dateText(*saying.modifiedAt) : QStringLiteral("-"),
             saying.collectionID ? QStringLiteral(" of collection ") + *saying.collectionID : QString());
}

QString showingOf(const Saying& saying)
{
    return QStringLiteral("shown %1 times, last at %2")
        .arg(saying.timesShown)
        .arg(saying.lastShownAt ? dateText(*saying.lastShownAt) : QStringLiteral("-"));
}

// The states inside the same object are not part of this value. An object that holds only states
// still gives a text, with nothing switched on, rather than no value.
std::optional<QString> choicesValue(const QJsonObject& choices)
{
    if (choices.isEmpty())
        return std::nullopt;
    QStringList enabled;
    for (const QJsonValue& id : choices.value(QStringLiteral("enabled")).toArray())
        enabled.append(id.toString());
    // The order in which collections were switched on carries no meaning, so it must not make two
    // values differ.
    enabled.sort();
    return QStringLiteral("on [%1] mix %2 at %3")
        .arg(enabled.join(u','), choices.value(QStringLiteral("mix")).toString(),
             choices.value(QStringLiteral("changedAt")).toString(QStringLiteral("-")));
}

// A field that is missing reads as rating 0, not hidden and date "-", so it compares equal to one
// written out with that value.
QString stateValue(const QJsonObject& state)
{
    return QStringLiteral("rating %1 hidden %2 at %3")
        .arg(state.value(QStringLiteral("rating")).toInt())
        .arg(state.value(QStringLiteral("hidden")).toBool())
        .arg(state.value(QStringLiteral("changedAt")).toString(QStringLiteral("-")));
}

std::optional<QString> choicesValue(const SyncDevice& device)
{
    return choicesValue(decoded(device.collections().choicesData()));
}

QMap<QString, QString> stateValues(const SyncDevice& device)
{
    QMap<QString, QString> values;
    const QJsonObject states = decoded(device.collections().choicesData()).value(QStringLiteral("states")).toObject();
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        values.insert(it.key(), stateValue(it->toObject()));
    return values;
}

std::optional<QString> timesValue(const SyncDevice& device)
{
    // Times that carry no date of a change count as none set, even when the model gives some.
    const QJsonObject times = decoded(device.model->sharedTimesData());
    if (times.isEmpty() || !device.model->timesChangedAt())
        return std::nullopt;
    return compact(times);
}

QStringList viewOf(const SyncDevice& device, const SimRecord& record)
{
    QStringList lines;
    for (const Saying& saying : device.store().sayings())
        lines.append(QStringLiteral("saying %1 %2; %3").arg(nameOf(record, saying.id), sayingValue(saying), showingOf(saying)));
    for (const SharedCollection& added : device.collections().added()) {
        // Part of a digest stands for the content: two computers holding different bytes under one
        // id get different lines, which stay short enough to read.
        const QByteArray digest = QCryptographicHash::hash(added.data(), QCryptographicHash::Md5).toHex().left(8);
        lines.append(QStringLiteral("collection %1 %2").arg(added.id(), QString::fromLatin1(digest)));
    }
    const QJsonObject choices = decoded(device.collections().choicesData());
    if (const auto value = choicesValue(choices))
        lines.append(QStringLiteral("choices ") + *value);
    const QJsonObject states = choices.value(QStringLiteral("states")).toObject();
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        lines.append(QStringLiteral("state %1 %2; %3").arg(it.key().left(8), stateValue(it->toObject()), stateShowing(it->toObject())));
    if (const auto times = timesValue(device))
        lines.append(QStringLiteral("times ") + *times);
    // Sorted, so that the order in which a computer keeps its sayings or collections does not
    // count as a difference.
    lines.sort();
    return lines;
}

QStringList checkSame(const SimWorld& world, const SimRecord& record)
{
    QStringList broken;
    const QList<const SimComputer*> computers = running(world);
    if (computers.isEmpty())
        return broken;
    const QStringList first = viewOf(*computers.first()->device, record);
    // Comparing with the first is enough: two computers that both equal it equal each other. With
    // one computer running there is nothing to compare.
    for (qsizetype i = 1; i < computers.size(); ++i) {
        const QStringList other = viewOf(*computers[i]->device, record);
        if (other == first)
            continue;
        // Both directions are needed, as each finds only what the other side lacks. A saying that
        // differs gives two lines, one for each version.
        for (const QString& line : first) {
            if (!other.contains(line))
                broken.append(QStringLiteral("1. only on computer %1: %2").arg(computers.first()->index).arg(line));
        }
        for (const QString& line : other) {
            if (!first.contains(line))
                broken.append(QStringLiteral("1. only on computer %1: %2").arg(computers[i]->index).arg(line));
        }
    }
    return broken;
}

QStringList checkKept(const SimWorld& world, const SimRecord& record)
{
    QStringList broken;
    for (const SimComputer* computer : running(world)) {
        const SyncDevice& device = *computer->device;
        const QString where = QStringLiteral("2. computer %1: ").arg(computer->index);
        for (auto it = record.sayings.cbegin(); it != record.sayings.cend(); ++it) {
            // Left to checkGone. A saying whose deletion was lost may be there or not, so neither
            // of the two checks judges it.
            if (record.deletedSayings.contains(it.key()))
                continue;
            // Lost in all it held, it was never anywhere but in what is gone.
            QStringList expected = unsuperseded(*it);
            if (expected.isEmpty())
                expected.append(QStringLiteral("no such saying"));
            // An absent saying gets the same words as an expected absence, so one lookup in the
            // expected texts covers both presence and content.
            const std::optional<Saying> saying = device.store().saying(it.key());
            const QString got = saying ? sayingValue(*saying) : QStringLiteral("no such saying");
            if (!expected.contains(got))
                broken.append(where + QStringLiteral("saying %1 expected %2, got %3")
                                          .arg(nameOf(record, it.key()), expectedOneOf(expected), got));
        }
        // The other direction: the loop above starts from the record and would never meet a saying
        // that is not in it.
        for (const Saying& saying : device.store().sayings()) {
            if (!record.sayings.contains(saying.id) && !record.inSameWords.contains(saying.id))
                broken.append(where + QStringLiteral("saying %1 that no user added: %2")
                                          .arg(nameOf(record, saying.id), sayingValue(saying)));
        }
        for (const SimRecord::SameWords& group : record.sameWords) {
            QList<Saying> got;
            QStringList gotText;
            // Found by the words, not by id, because after a fold one id stands for both copies.
            for (const Saying& saying : device.store().sayings()) {
                if (saying.text == group.text) {
                    got.append(saying);
                    gotText.append(sayingValue(saying));
                }
            }
            gotText.sort();
            const QList<QList<Standing>> outcomes = sameWordsOutcomes(group);
            if (!std::any_of(outcomes.cbegin(), outcomes.cend(),
                             [&](const QList<Standing>& outcome) { return standsAs(got, outcome); })) {
                QStringList expected;
                for (const QList<Standing>& outcome : outcomes) {
                    QStringList sayings;
                    for (const Standing& standing : outcome)
                        sayings.append(standingText(standing));
                    expected.append(QStringLiteral("[") + sayings.join(QStringLiteral(", ")) + u']');
                }
                broken.append(where + QStringLiteral("\"%1\" (added on two computers) expected %2, got [%3]")
                                          .arg(group.text, expectedOneOf(expected), gotText.join(QStringLiteral(", "))));
            }
        }
        QSet<QString> present;
        for (const SharedCollection& added : device.collections().added())
            present.insert(added.id());
        for (auto it = record.collections.cbegin(); it != record.collections.cend(); ++it) {
            // Holds each ending that some unsuperseded act left. An add (1) and a removal that
            // knew of it (2) allow only removed. A further add (3), made without knowing of 2,
            // allows both.
            QSet<bool> allowed;
            for (const SimRecord::CollectionAct& act : *it) {
                const bool superseded = std::any_of(it->cbegin(), it->cend(), [&](const SimRecord::CollectionAct& b) {
                    return !b.lost && b.act != act.act && b.knownBefore.contains(act.act);
                });
                if (!act.lost && !superseded) {
                    allowed.insert(act.present);
                    if (act.eitherWay())
                        allowed.insert(false);
                }
            }
            // Every act lost: the collection was never anywhere but in what is gone.
            if (allowed.isEmpty())
                allowed.insert(false);
            // This can fail only when a single ending is allowed, so the first element is the
            // whole expectation in the message.
            if (!allowed.contains(present.contains(it.key())))
                broken.append(where + QStringLiteral("collection %1 expected %2, got %3")
                                          .arg(it.key(), *allowed.cbegin() ? QStringLiteral("added") : QStringLiteral("removed"),
                                               present.contains(it.key()) ? QStringLiteral("added")
                                                                          : QStringLiteral("removed")));
        }
        for (const QString& id : present) {
            if (!record.collections.contains(id))
                broken.append(where + QStringLiteral("collection %1 that no user added").arg(id));
        }
        // For values that are not tied to a saying being there. Unlike with a saying, when no act
        // on the value is still held, whatever the computer has is accepted.
        const auto compare = [&](const QString& what, const QList<SimRecord::Value>& values,
                                 const std::optional<QString>& got) {
            const QStringList expected = unsuperseded(values);
            if (expected.isEmpty())
                return;
            // A computer without the value must still fail when one is expected, so its absence is
            // compared as a text too.
            const QString value = got.value_or(QStringLiteral("none"));
            if (!expected.contains(value))
                broken.append(where + QStringLiteral("%1 expected %2, got %3").arg(what, expectedOneOf(expected), value));
        };
        compare(QStringLiteral("choices"), record.choices, choicesValue(device));
        compare(QStringLiteral("times"), record.times, timesValue(device));
        const QMap<QString, QString> states = stateValues(device);
        // Goes by the recorded states. One that the computer does not have is passed on as missing
        // and reported as "none".
        for (auto it = record.states.cbegin(); it != record.states.cend(); ++it)
            compare(QStringLiteral("state of ") + it.key().left(8), *it,
                    states.contains(it.key()) ? std::optional(states.value(it.key())) : std::nullopt);
    }
    return broken;
}

QStringList checkGone(const SimWorld& world, const SimRecord& record)
{
    QStringList broken;
    for (const SimComputer* computer : running(world)) {
        // A deletion that no file holds any more cannot be enforced, so those ids are taken out
        // first.
        QList<QUuid> ids = (record.deletedSayings - record.lostDeletions).values();
        // A QSet has no fixed order, and sorting by text keeps the report the same from run to
        // run.
        std::sort(ids.begin(), ids.end(), [](const QUuid& a, const QUuid& b) { return a.toString() < b.toString(); });
        for (const QUuid& id : ids) {
            if (const std::optional<Saying> saying = computer->device->store().saying(id))
                broken.append(QStringLiteral("3. computer %1: saying %2, deleted by a user, is back: %3")
                                  .arg(computer->index)
                                  .arg(nameOf(record, id), sayingValue(*saying)));
        }
    }
    return broken;
}

QStringList checkServer(const SimWorld& world, const SimRecord& record)
{
    QStringList broken;
    const QList<const SimComputer*> computers = running(world);
    if (computers.isEmpty())
        return broken;
    // One computer is enough here, since checkSame reports any other that differs from it.
    const SyncDevice& device = *computers.first()->device;
    const QString where = QStringLiteral("5. the server, against computer %1: ").arg(computers.first()->index);
    QSet<QString> live;
    const auto& files = world.server.files();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString& name = it.key();
        const std::optional<QUuid> id = uuidFromText(name);
        // An id has to be spelled exactly as uuidText writes it: a file whose name merely parses
        // as one is passed over like any other foreign file.
        const bool synced = (id && uuidText(*id) == name) || name.startsWith(CloudSync::addedPrefix) ||
                            name == CloudSync::choicesName || name == CloudSync::timesName;
        if (!synced)
            continue;
        QString why;
        const std::optional<webdav::RecordFile> file = webdav::decodeRecordFile(it->content, &why);
        if (!file) {
            broken.append(where + QStringLiteral("%1 is no record: %2").arg(name, why));
            continue;
        }
        // Noted before the branches below, some of which move on early: the last two loops need
        // the name of every file that holds a record. A file that could not be decoded is not
        // among them, so its saying is reported as not there as well.
        if (!file->deleted)
            live.insert(name);
        if (id && uuidText(*id) == name) {
            const std::optional<Saying> here = device.store().saying(*id);
            const QString shown = nameOf(record, *id);
            if (file->deleted) {
                if (here)
                    broken.append(where + QStringLiteral("saying %1 has a marker, the computers hold it").arg(shown));
                continue;
            }
            const std::optional<Saying> there =
                Saying::fromJson(QJsonDocument::fromJson(file->payload).object(), json::DateCoding::secondsSince2001);
            // The showing stamps are compared here too: the server must hold the same merged
            // counts as the computers, although no user act set them.
            const QString got = there ? sayingValue(*there) + QStringLiteral("; ") + showingOf(*there)
                                      : QStringLiteral("no saying");
            const QString expected = here ? sayingValue(*here) + QStringLiteral("; ") + showingOf(*here)
                                          : QStringLiteral("none (the computers do not hold it)");
            if (got != expected)
                broken.append(where + QStringLiteral("saying %1 expected %2, got %3").arg(shown, expected, got));
        } else if (name.startsWith(CloudSync::addedPrefix)) {
            const std::optional<QByteArray> here = device.collections().addedData(name);
            // A marker asks for no copy on the computer. A live file asks for the very same bytes,
            // and an empty optional is unequal to any payload, so a missing copy fails as well.
            if (file->deleted ? here.has_value() : here != file->payload)
                broken.append(where + QStringLiteral("collection %1 %2 there, %3 on the computers")
                                          .arg(name, file->deleted ? QStringLiteral("removed") : QStringLiteral("added"),
                                               !here ? QStringLiteral("removed") : QStringLiteral("another copy")));
        } else if (!file->deleted) {
            const std::optional<QByteArray> here = name == CloudSync::choicesName ? device.collections().choicesData()
                                                                                 : device.model->sharedTimesData();
            const QJsonObject there = QJsonDocument::fromJson(file->payload).object();
            // Compared as parsed objects, so spacing and the order of the keys do not matter,
            // unlike with a collection's bytes.
            if (decoded(here) != there)
                broken.append(where + QStringLiteral("%1 expected %2, got %3").arg(name, compact(decoded(here)), compact(there)));
        }
    }
    // Starts from the computer, since the loop over the files cannot notice a file that is
    // missing.
    for (const Saying& saying : device.store().sayings()) {
        if (!live.contains(uuidText(saying.id)))
            broken.append(where + QStringLiteral("saying %1 is not there").arg(nameOf(record, saying.id)));
    }
    for (const SharedCollection& added : device.collections().added()) {
        if (!live.contains(added.id()))
            broken.append(where + QStringLiteral("collection %1 is not there").arg(added.id()));
    }
    return broken;
}

QStringList checkQuiet(const QStringList& requestsWhenQuiet)
{
    QStringList broken;
    for (const QString& request : requestsWhenQuiet) {
        // A request line starts with the computer's number, as in "0 PROPFIND /dav/Quillet/ 207",
        // so the match begins at the space after it. The status is part of the match: a listing of
        // the folder that was answered with anything but 207 counts as a request too many.
        if (!request.contains(QLatin1String(" PROPFIND /dav/Quillet/ 207")))
            broken.append(QStringLiteral("4. a request once quiet: ") + request);
    }
    return broken;
}

} // namespace quillet::testing
