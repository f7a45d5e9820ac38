#include "sim_checks.h"

#include "sim_world.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quillet::testing {

namespace {

QString padded(double seconds)
{
    return QString::number(qint64(std::floor(seconds))).rightJustified(14, u'0');
}

QJsonObject decoded(const std::optional<QByteArray>& data)
{
    return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
}

QString compact(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

QString nameOf(const SimRecord& record, const QUuid& id)
{
    return record.names.value(id, id.toString(QUuid::WithoutBraces).left(8));
}

// Which of the values still held somewhere carry the latest date; none when none is held.
QStringList latest(const QList<SimRecord::Value>& values)
{
    QString date;
    for (const SimRecord::Value& value : values) {
        if (!value.lost)
            date = std::max(date, value.date);
    }
    QStringList texts;
    for (const SimRecord::Value& value : values) {
        if (!value.lost && value.date == date && !texts.contains(value.value))
            texts.append(value.value);
    }
    return texts;
}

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

} // namespace

SimRecord::Value sayingValue(const Saying& saying)
{
    const QString kind = saying.kind ? kindRawValue(*saying.kind) : QStringLiteral("-");
    return {padded(saying.changedAt().seconds),
            QStringLiteral("\"%1\" credit \"%2\" kind %3 work \"%4\" link \"%5\" themes [%6] note \"%7\" rating %8%9 "
                           "modified %10")
                .arg(saying.text, saying.credit, kind, saying.work, saying.link, saying.themes.join(u','), saying.note)
                .arg(saying.rating)
                .arg(saying.isResting ? QStringLiteral(" resting") : QString())
                .arg(saying.modifiedAt ? padded(saying.modifiedAt->seconds) : QStringLiteral("-"))};
}

std::optional<SimRecord::Value> choicesValue(const SyncDevice& device)
{
    QJsonObject choices = decoded(device.collections().choicesData());
    if (choices.isEmpty())
        return std::nullopt;
    QStringList enabled;
    for (const QJsonValue& id : choices.value(QStringLiteral("enabled")).toArray())
        enabled.append(id.toString());
    enabled.sort();
    return SimRecord::Value{choices.value(QStringLiteral("changedAt")).toString(),
                            QStringLiteral("on [%1] mix %2").arg(enabled.join(u','),
                                                                 choices.value(QStringLiteral("mix")).toString())};
}

QMap<QString, SimRecord::Value> stateValues(const SyncDevice& device)
{
    QMap<QString, SimRecord::Value> values;
    const QJsonObject states = decoded(device.collections().choicesData()).value(QStringLiteral("states")).toObject();
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        const QJsonObject state = it->toObject();
        values.insert(it.key(), {state.value(QStringLiteral("changedAt")).toString(),
                                 QStringLiteral("rating %1 hidden %2")
                                     .arg(state.value(QStringLiteral("rating")).toInt())
                                     .arg(state.value(QStringLiteral("hidden")).toBool())});
    }
    return values;
}

std::optional<SimRecord::Value> timesValue(const SyncDevice& device)
{
    QJsonObject times = decoded(device.model->sharedTimesData());
    if (times.isEmpty() || !device.model->timesChangedAt())
        return std::nullopt;
    const QString date = padded(times.take(QStringLiteral("changedAt")).toDouble());
    return SimRecord::Value{date, compact(times)};
}

QStringList viewOf(const SyncDevice& device, const SimRecord& record)
{
    QStringList lines;
    for (const Saying& saying : device.store().sayings())
        lines.append(QStringLiteral("saying %1 %2").arg(nameOf(record, saying.id), sayingValue(saying).value));
    for (const SharedCollection& added : device.collections().added()) {
        const QByteArray digest = QCryptographicHash::hash(added.data(), QCryptographicHash::Md5).toHex().left(8);
        lines.append(QStringLiteral("collection %1 %2").arg(added.id(), QString::fromLatin1(digest)));
    }
    if (const auto choices = choicesValue(device))
        lines.append(QStringLiteral("choices %1 at %2").arg(choices->value, choices->date));
    const QMap<QString, SimRecord::Value> states = stateValues(device);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        lines.append(QStringLiteral("state %1 %2 at %3").arg(it.key().left(8), it->value, it->date));
    if (const auto times = timesValue(device))
        lines.append(QStringLiteral("times %1 at %2").arg(times->value, times->date));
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
    for (qsizetype i = 1; i < computers.size(); ++i) {
        const QStringList other = viewOf(*computers[i]->device, record);
        if (other == first)
            continue;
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
            if (record.deletedSayings.contains(it.key()) || record.inSameWords.contains(it.key()))
                continue;
            // Lost in all it held, it was never anywhere but in what is gone.
            QStringList expected = latest(*it);
            if (expected.isEmpty())
                expected.append(QStringLiteral("no such saying"));
            const std::optional<Saying> saying = device.store().saying(it.key());
            const QString got = saying ? sayingValue(*saying).value : QStringLiteral("no such saying");
            if (!expected.contains(got))
                broken.append(where + QStringLiteral("saying %1 expected %2, got %3")
                                          .arg(nameOf(record, it.key()), expectedOneOf(expected), got));
        }
        for (const SimRecord::SameWords& group : record.sameWords) {
            QList<Saying> withWords;
            for (const Saying& saying : device.store().sayings()) {
                if (saying.text == group.text)
                    withWords.append(saying);
            }
            if (withWords.isEmpty() && group.lost.size() < group.copies.size())
                broken.append(where + QStringLiteral("no saying \"%1\" (added on two computers)").arg(group.text));
            for (qsizetype i = 0; i < group.copies.size(); ++i) {
                if (group.lost.contains(i))
                    continue;
                const SayingDraft& copy = group.copies.at(i);
                for (const QString& typed : {copy.note, copy.credit, copy.work, copy.link}) {
                    const bool kept = std::any_of(withWords.cbegin(), withWords.cend(), [&](const Saying& s) {
                        return s.note.contains(typed) || s.credit.contains(typed) || s.work.contains(typed) ||
                               s.link.contains(typed);
                    });
                    if (!typed.isEmpty() && !kept)
                        broken.append(where + QStringLiteral("\"%1\" (added on two computers) lost \"%2\"")
                                                  .arg(group.text, typed));
                }
            }
        }
        QSet<QString> present;
        for (const SharedCollection& added : device.collections().added())
            present.insert(added.id());
        for (auto it = record.collections.cbegin(); it != record.collections.cend(); ++it) {
            QSet<bool> allowed;
            for (const SimRecord::CollectionAct& act : *it) {
                const bool superseded = std::any_of(it->cbegin(), it->cend(), [&](const SimRecord::CollectionAct& b) {
                    return !b.lost && b.act != act.act && b.knownBefore.contains(act.act);
                });
                if (!act.lost && !superseded)
                    allowed.insert(act.present);
            }
            // Every act lost: the collection was never anywhere but in what is gone.
            if (allowed.isEmpty())
                allowed.insert(false);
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
        const auto compare = [&](const QString& what, const QList<SimRecord::Value>& values,
                                 const std::optional<SimRecord::Value>& got) {
            const QStringList expected = latest(values);
            if (expected.isEmpty())
                return;
            const QString value = got ? got->value : QStringLiteral("none");
            if (!expected.contains(value))
                broken.append(where + QStringLiteral("%1 expected %2, got %3").arg(what, expectedOneOf(expected), value));
        };
        compare(QStringLiteral("choices"), record.choices, choicesValue(device));
        compare(QStringLiteral("times"), record.times, timesValue(device));
        const QMap<QString, SimRecord::Value> states = stateValues(device);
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
        QList<QUuid> ids = (record.deletedSayings - record.lostDeletions).values();
        std::sort(ids.begin(), ids.end(), [](const QUuid& a, const QUuid& b) { return a.toString() < b.toString(); });
        for (const QUuid& id : ids) {
            if (const std::optional<Saying> saying = computer->device->store().saying(id))
                broken.append(QStringLiteral("3. computer %1: saying %2, deleted by a user, is back: %3")
                                  .arg(computer->index)
                                  .arg(nameOf(record, id), sayingValue(*saying).value));
        }
    }
    return broken;
}

QStringList checkQuiet(const QStringList& requestsWhenQuiet)
{
    QStringList broken;
    for (const QString& request : requestsWhenQuiet) {
        if (!request.contains(QLatin1String(" PROPFIND /dav/Quillet/ 207")))
            broken.append(QStringLiteral("4. a request once quiet: ") + request);
    }
    return broken;
}

} // namespace quillet::testing
