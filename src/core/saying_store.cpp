#include "saying_store.h"

#include "data_folder.h"
#include "heap_room.h"

#include "clock.h"
#include "json.h"
#include "logging.h"
#include "safe_file.h"
#include "saying_import.h"
#include "saying_list_reader.h"
#include "saying_merge.h"
#include "text_classes.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// The file holds whole seconds; every date the store takes is kept the same way, so that what
// is in memory is what the file gives back at the next start, and what another device receives
// from here is what this one will send again after it.
Date wholeSeconds(Date date)
{
    return Date(std::floor(date.seconds));
}

Saying withWholeSeconds(Saying saying)
{
    saying.addedAt = wholeSeconds(saying.addedAt);
    if (saying.modifiedAt)
        saying.modifiedAt = wholeSeconds(*saying.modifiedAt);
    if (saying.lastShownAt)
        saying.lastShownAt = wholeSeconds(*saying.lastShownAt);
    return saying;
}

} // namespace

QString SayingStore::defaultFileURL()
{
    return QDir(defaultDataFolder()).filePath(QStringLiteral("sayings.json"));
}

SayingStore::SayingStore(const QString& fileURL, QObject* parent) : QObject(parent), fileURL_(fileURL)
{
    load();
}

void SayingStore::load()
{
    // The sayings take about one and a half times the file's size. The room is left, and what
    // the load freed given back, when the load returns.
    const HeapRoom room(QFileInfo(fileURL_).size() * 3 / 2);
    SafeFile::ReadResult read = SafeFile::read(fileURL_, fileReadLimit);
    if (read.status == SafeFile::ReadResult::Status::missing)
        return;

    QString error = read.error;
    if (read.ok()) {
        std::optional<QList<Saying>> loaded = SayingListReader::read(read.bytes, SayingListReader::Form::list, &error);
        if (loaded) {
            sayings_ = std::move(*loaded);
            // The file's bytes are freed before the room ends, so that their memory goes back too.
            read.bytes = QByteArray();
            return;
        }
    }

    qCCritical(lcCore, "Could not read the sayings file %s: %s", qUtf8Printable(fileURL_), qUtf8Printable(error));
    couldNotBeRead_ = true;
    emit couldNotBeReadChanged();
    QString asideError;
    // The copy is named after sayings.json whatever this store's own file is called.
    const std::optional<QString> aside =
        SafeFile::setAside(fileURL_, clock::now(), &asideError, QStringLiteral("sayings.json"));
    if (aside) {
        setProblem(tr("Your list of sayings could not be read, so Quillet started a new one. The old file is safe, "
                      "next to the new one, as %1.")
                       .arg(QFileInfo(*aside).fileName()));
        return;
    }
    // The damaged file is all the user has: leave it exactly where it is and write nothing.
    qCCritical(lcCore, "Could not set the sayings file %s aside: %s", qUtf8Printable(fileURL_),
               qUtf8Printable(asideError));
    savingBlocked_ = true;
    setProblem(tr("Your list of sayings could not be read, and Quillet could not keep a copy of it (%1). The file "
                  "is left as it is, and changes are not being saved.")
                   .arg(asideError));
}

void SayingStore::save()
{
    if (savingBlocked_) {
        isSaved_ = false;
        return;
    }
    // The file goes out in pieces as it is written: no buffer the size of the file.
    const auto writeTo = [this](QIODevice& file) {
        constexpr qsizetype piece = 256 * 1024;
        json::StreamWriter writer(json::Layout::pretty, json::Slashes::escaped);
        // The buffer of the last save: fresh memory costs a page fault for every 4 KiB.
        writer.reuse(std::move(saveBuffer_));
        writer.reserve(piece + piece / 4);
        writer.beginArray();
        for (const Saying& saying : std::as_const(sayings_)) {
            saying.writeJson(writer, json::DateCoding::iso8601);
            if (writer.size() >= piece && !writer.drainTo(file))
                return false;
        }
        writer.endArray();
        const bool written = writer.drainTo(file);
        saveBuffer_ = writer.take();
        return written;
    };
    QString error;
    isSaved_ = SafeFile::write(fileURL_, writeTo, &error);
    if (isSaved_)
        return;
    qCCritical(lcCore, "Could not save the sayings file %s: %s", qUtf8Printable(fileURL_), qUtf8Printable(error));
    setProblem(tr("Your latest change could not be saved: %1").arg(error));
}

void SayingStore::report(const Change& change)
{
    if (onChange)
        onChange(change);
}

void SayingStore::setProblem(const QString& text)
{
    if (problem_ == text)
        return;
    problem_ = text;
    emit problemChanged();
}

qsizetype SayingStore::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < sayings_.size(); ++i) {
        if (sayings_[i].id == id)
            return i;
    }
    return -1;
}

std::optional<Saying> SayingStore::saying(const QUuid& id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return sayings_[index];
}

QStringList SayingStore::themes() const
{
    QStringList result;
    QSet<QString> seen;
    for (const Saying& saying : sayings_) {
        for (const QString& theme : saying.themes) {
            const QString folded = text::lowercased(theme);
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
            result.append(theme);
        }
    }
    return result;
}

Saying SayingStore::make(const SayingDraft& tidied, Date addedAt, Date now) const
{
    return Saying(QUuid::createUuid(), tidied.text, tidied.credit, tidied.kind, tidied.work, tidied.link, tidied.themes,
                  tidied.note, tidied.rating, false, wholeSeconds(addedAt), wholeSeconds(now), std::nullopt, 0,
                  std::nullopt);
}

std::optional<Saying> SayingStore::add(const SayingDraft& draft, Date now)
{
    const SayingDraft tidied = draft.tidied();
    if (!tidied.hasText())
        return std::nullopt;
    const Saying saying = make(tidied, now, now);
    sayings_.append(saying);
    emit sayingsChanged();
    save();
    report(Change::saved(saying.id));
    return saying;
}

std::optional<Saying> SayingStore::add(const QString& text, const QString& credit, int rating, Date now)
{
    SayingDraft draft;
    draft.text = text;
    draft.credit = credit;
    draft.rating = rating;
    return add(draft, now);
}

int SayingStore::add(const QList<SayingDraft>& contentsOf, Date now)
{
    QList<QUuid> added;
    added.reserve(contentsOf.size());
    sayings_.reserve(sayings_.size() + contentsOf.size());
    for (qsizetype position = 0; position < contentsOf.size(); ++position) {
        const SayingDraft tidied = contentsOf[position].tidied();
        if (!tidied.hasText())
            continue;
        // The first draft is the newest: later positions were added a second earlier each.
        const Saying saying = make(tidied, now.adding(-double(position)), now);
        sayings_.append(saying);
        added.append(saying.id);
    }
    if (added.isEmpty())
        return 0;
    // The whole batch is one change: a listener that lists every saying again does so once.
    emit sayingsChanged();
    save();
    for (const QUuid& id : std::as_const(added))
        report(Change::saved(id));
    return int(added.size());
}

void SayingStore::changeOne(QUuid id, const std::function<void(Saying&)>& change, std::optional<Date> stamp)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    const Date before = sayings_[index].changedAt();
    change(sayings_[index]);
    emit sayingsChanged();
    if (stamp) {
        sayings_[index].modifiedAt = changeDate(*stamp, before);
        emit sayingsChanged();
    }
    save();
    report(Change::saved(id));
}

void SayingStore::edit(const QUuid& id, const SayingDraft& draft, Date now)
{
    const SayingDraft tidied = draft.tidied();
    if (!tidied.hasText())
        return;
    changeOne(
        id, [&tidied](Saying& saying) { tidied.applyTo(saying); }, now);
}

void SayingStore::setResting(bool resting, const QUuid& id, Date now)
{
    changeOne(
        id, [resting](Saying& saying) { saying.isResting = resting; }, now);
}

void SayingStore::setRating(int rating, const QUuid& id, Date now)
{
    changeOne(
        id, [rating](Saying& saying) { saying.rating = std::clamp(rating, 0, 5); }, now);
}

void SayingStore::nudgeRating(const QUuid& id, int by, Date now)
{
    changeOne(
        id,
        [by](Saying& saying) {
            const qint64 start = saying.rating != 0 ? saying.rating : Saying::unratedWeight;
            saying.rating = int(std::clamp<qint64>(start + by, 1, 5));
        },
        now);
}

void SayingStore::markShown(const QUuid& id, Date at)
{
    changeOne(
        id,
        [at](Saying& saying) {
            saying.lastShownAt = wholeSeconds(at);
            saying.timesShown += 1;
        },
        std::nullopt);
}

void SayingStore::remove(QUuid id)
{
    if (indexOf(id) < 0)
        return;
    for (qsizetype i = sayings_.size() - 1; i >= 0; --i) {
        if (sayings_[i].id == id) {
            sayings_.removeAt(i);
            emit sayingsChanged();
        }
    }
    // Told before the file is written: a deletion must never be only in the file.
    report(Change::deleted(id));
    save();
}

namespace {

// Where each id first stands in the list, for one operation: a fetch can bring the whole list
// back, and walking the list for every saying of it would take quadratic time.
QHash<QUuid, qsizetype> firstIndices(const QList<Saying>& sayings, qsizetype room)
{
    QHash<QUuid, qsizetype> indices;
    indices.reserve(room);
    for (qsizetype i = 0; i < sayings.size(); ++i) {
        if (!indices.contains(sayings[i].id))
            indices.insert(sayings[i].id, i);
    }
    return indices;
}

} // namespace

QList<QUuid> SayingStore::apply(const QList<Saying>& remote, const QList<QUuid>& deleted)
{
    QList<QUuid> differing;
    bool changed = false;
    if (!remote.isEmpty()) {
        QHash<QUuid, qsizetype> indices = firstIndices(sayings_, sayings_.size() + remote.size());
        sayings_.reserve(sayings_.size() + remote.size());
        for (const Saying& copy : remote) {
            const Saying fetched = withWholeSeconds(copy);
            const auto found = indices.constFind(fetched.id);
            if (found == indices.cend()) {
                indices.insert(fetched.id, sayings_.size());
                sayings_.append(fetched);
            } else {
                Saying& local = sayings_[*found];
                local = SayingMerge::merged(local, fetched);
                if (local != fetched)
                    differing.append(fetched.id);
            }
        }
        changed = true;
    }
    if (!deleted.isEmpty()) {
        const QSet<QUuid> gone(deleted.cbegin(), deleted.cend());
        if (sayings_.removeIf([&gone](const Saying& saying) { return gone.contains(saying.id); }) > 0)
            changed = true;
    }
    // The whole merge is one change: a listener that lists every saying again does so once.
    if (changed)
        emit sayingsChanged();
    if (!remote.isEmpty() || !deleted.isEmpty())
        save();
    return differing;
}

QList<QUuid> SayingStore::foldDuplicates(QHash<QUuid, QUuid>* keptFor, const std::function<bool(const QUuid&)>& going)
{
    const QList<SayingMerge::Fold> folds = SayingMerge::duplicates(sayings_, going);
    if (folds.isEmpty())
        return {};
    // Folding replaces sayings and keeps their ids and words, so the indices hold until the
    // removals. A hand-edited file can hold two sayings under one id; the kept one goes where
    // its own copy stands (same id, same text key), never over the other.
    QHash<QUuid, QList<qsizetype>> indicesOfId;
    indicesOfId.reserve(sayings_.size());
    for (qsizetype i = 0; i < sayings_.size(); ++i)
        indicesOfId[sayings_[i].id].append(i);
    QList<QUuid> dropped;
    QSet<QUuid> gone;
    QSet<qsizetype> keptIndices;
    QHash<QUuid, QSet<QString>> keptKeys; // the text keys of the kept sayings, by their id
    for (const SayingMerge::Fold& fold : folds) {
        const QString key = SayingImport::key(fold.kept.text);
        for (const qsizetype index : indicesOfId.value(fold.kept.id)) {
            const Saying& standing = sayings_[index];
            if (!keptIndices.contains(index) && !standing.collectionID && SayingImport::key(standing.text) == key) {
                sayings_[index] = fold.kept;
                keptIndices.insert(index);
                break;
            }
        }
        keptKeys[fold.kept.id].insert(key);
        // A hand-edited file can hold two copies under one id: the kept copy must stay.
        for (const QUuid& id : fold.dropped) {
            if (!keptKeys.contains(id) && !gone.contains(id)) {
                dropped.append(id);
                gone.insert(id);
                if (keptFor)
                    keptFor->insert(id, fold.kept.id);
            }
        }
    }
    // One pass that keeps the order of the sayings that stay.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < sayings_.size(); ++i) {
        // Another copy of a kept saying goes with its fold; a different saying that merely
        // shares the id (other words) is no duplicate and stays.
        const auto keptKey = keptKeys.constFind(sayings_[i].id);
        const bool extraCopyOfKept = keptKey != keptKeys.cend() && !keptIndices.contains(i)
                                     && keptKey->contains(SayingImport::key(sayings_[i].text));
        if (gone.contains(sayings_[i].id) || extraCopyOfKept)
            continue;
        if (kept != i)
            sayings_[kept] = std::move(sayings_[i]);
        ++kept;
    }
    sayings_.resize(kept);
    // Every fold and removal together are one change of the list.
    emit sayingsChanged();
    save();
    for (const SayingMerge::Fold& fold : folds)
        report(Change::saved(fold.kept.id));
    for (const QUuid& id : std::as_const(dropped))
        report(Change::deleted(id));
    return dropped;
}

} // namespace quillet
