#include "saying_merge.h"

#include "saying_import.h"
#include "text_classes.h"
#include "uuid_text.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace quillet::SayingMerge {

namespace {

std::optional<Date> later(const std::optional<Date>& a, const std::optional<Date>& b)
{
    if (a && b)
        return std::max(*a, *b);
    return a ? a : b;
}

// Which of two copies changed in the same second wins: the one whose content, as compact JSON,
// is greater, so that both devices choose the same copy whichever side each one is on. What
// every merge combines anyway (id, addedAt, showing) is left out: it must not turn the choice
// over once the two sides have combined it.
bool winsTie(const Saying& a, const Saying& b)
{
    const auto bytes = [](Saying saying) {
        saying.id = QUuid();
        saying.addedAt = Date();
        saying.lastShownAt.reset();
        saying.timesShown = 0;
        return QJsonDocument(saying.toJson(json::DateCoding::secondsSince2001)).toJson(QJsonDocument::Compact);
    };
    return bytes(a) > bytes(b);
}

// Adds the themes the list lacks, letter case aside, in their order.
void joinThemes(QStringList& themes, const QStringList& more)
{
    QSet<QString> seen;
    for (const QString& theme : std::as_const(themes))
        seen.insert(text::lowercased(theme));
    for (const QString& theme : more) {
        const QString folded = text::lowercased(theme);
        if (!seen.contains(folded)) {
            seen.insert(folded);
            themes.append(theme);
        }
    }
}

// Whether `paragraphs` holds `note` whole: the same text, or a run of its paragraphs (parts
// between blank lines), as a note joined in by an earlier fold stands. A note merely inside
// another's words ("see p. 4" in "see p. 42") is no repeat.
bool holdsNote(const QString& paragraphs, const QString& note)
{
    const QString gap = QStringLiteral("\n\n");
    return paragraphs == note || paragraphs.startsWith(note + gap) || paragraphs.endsWith(gap + note)
           || paragraphs.contains(gap + note + gap);
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Adds a note to the kept one after a blank line, unless the kept note holds it already; a note
// that holds the kept one whole, or stands beside one of white space alone, takes its place.
void joinNote(QString& note, const QString& more)
{
    if (isBlank(more) || holdsNote(note, more))
        return;
    if (isBlank(note) || holdsNote(more, note))
        note = more;
    else
        note += QStringLiteral("\n\n") + more;
}

// Whether a copy can fold into the kept saying without losing its credit, work or link: each is
// the same in both, or missing in one of them.
bool fitsInto(const Saying& kept, const Saying& other)
{
    const auto agree = [](const QString& a, const QString& b) { return a.isEmpty() || b.isEmpty() || a == b; };
    return agree(kept.credit, other.credit) && agree(kept.work, other.work) && agree(kept.link, other.link);
}

// Whether a copy holds everything another brings to a fold (its credit, work, link, kind, themes
// and note): a fold of the two met on its computer before, or the two were alike.
bool holdsAll(const Saying& holder, const Saying& copy)
{
    const auto within = [](const QString& mine, const QString& theirs) { return theirs.isEmpty() || mine == theirs; };
    if (!within(holder.credit, copy.credit) || !within(holder.work, copy.work) || !within(holder.link, copy.link))
        return false;
    if (copy.kind && holder.kind != copy.kind)
        return false;
    QSet<QString> themes;
    for (const QString& theme : holder.themes)
        themes.insert(text::lowercased(theme));
    for (const QString& theme : copy.themes) {
        if (!themes.contains(text::lowercased(theme)))
            return false;
    }
    return isBlank(copy.note) || holdsNote(holder.note, copy.note);
}

// A rest the user gave any copy stays with the words, unless an awake copy was changed after it
// with that rest in view: one changed since it was added, later than the rest, that holds all the
// resting copy brings and more (so its computer had the two folded before). Copies alike, or an
// awake copy merely added later, tell nothing of what was in view: the rest stays.
bool restsAfterFold(const QList<const Saying*>& copies)
{
    const auto wokenWithRestInView = [](const Saying& awake, const Saying& resting) {
        return !awake.isResting && awake.changedAt() > awake.addedAt && awake.changedAt() > resting.changedAt() &&
               holdsAll(awake, resting) && !holdsAll(resting, awake);
    };
    return std::ranges::any_of(copies, [&](const Saying* resting) {
        return resting->isResting && std::ranges::none_of(copies, [&](const Saying* awake) {
            return wokenWithRestInView(*awake, *resting);
        });
    });
}

} // namespace

Saying merged(const Saying& local, const Saying& remote)
{
    const bool remoteWins = remote.changedAt() > local.changedAt()
                            || (remote.changedAt() == local.changedAt() && winsTie(remote, local));
    Saying result = remoteWins ? remote : local;
    result.id = local.id;
    result.addedAt = remote.addedAt < local.addedAt ? remote.addedAt : local.addedAt;
    result.lastShownAt = later(local.lastShownAt, remote.lastShownAt);
    result.timesShown = std::max(local.timesShown, remote.timesShown);
    return result;
}

QList<Fold> duplicates(const QList<Saying>& sayings, const std::function<bool(const QUuid&)>& going)
{
    const auto isGoing = [&going](const Saying* saying) { return going && going(saying->id); };
    QHash<QString, qsizetype> groupOfKey;
    QList<QList<const Saying*>> groups;
    for (const Saying& saying : sayings) {
        if (saying.collectionID)
            continue;
        const QString key = SayingImport::key(saying.text);
        if (key.isEmpty())
            continue;
        const auto found = groupOfKey.constFind(key);
        if (found == groupOfKey.constEnd()) {
            groupOfKey.insert(key, groups.size());
            groups.append({&saying});
        } else {
            groups[*found].append(&saying);
        }
    }

    QList<Fold> folds;
    for (QList<const Saying*>& group : groups) {
        if (group.size() < 2)
            continue;
        std::stable_sort(group.begin(), group.end(), [](const Saying* a, const Saying* b) {
            if (a->addedAt != b->addedAt)
                return a->addedAt < b->addedAt;
            return uuidText(a->id) < uuidText(b->id);
        });
        // A copy on its way out is never kept: the copies that stay come first, each part in order.
        std::stable_partition(group.begin(), group.end(), [&](const Saying* saying) { return !isGoing(saying); });
        // A copy that credits someone else, or names another work or link, would lose it in the
        // fold: it stays, and the copies left over fold among themselves the same way.
        while (group.size() >= 2 && !isGoing(group.front())) {
            Fold fold{*group.front(), {}};
            Saying& kept = fold.kept;
            QList<const Saying*> left;
            QList<const Saying*> folded{group.front()};
            for (qsizetype i = 1; i < group.size(); ++i) {
                const Saying& other = *group[i];
                if (!fitsInto(kept, other)) {
                    left.append(&other);
                    continue;
                }
                kept.rating = std::max(kept.rating, other.rating);
                kept.timesShown = std::max(kept.timesShown, other.timesShown);
                kept.lastShownAt = later(kept.lastShownAt, other.lastShownAt);
                if (kept.credit.isEmpty())
                    kept.credit = other.credit;
                joinNote(kept.note, other.note);
                if (kept.work.isEmpty())
                    kept.work = other.work;
                if (kept.link.isEmpty())
                    kept.link = other.link;
                if (!kept.kind)
                    kept.kind = other.kind;
                joinThemes(kept.themes, other.themes);
                kept.modifiedAt = std::max(kept.changedAt(), other.changedAt());
                fold.dropped.append(other.id);
                folded.append(&other);
            }
            if (!fold.dropped.isEmpty()) {
                kept.isResting = restsAfterFold(folded);
                // What the fold took from the others is a change of the kept saying: dated after
                // it, it wins over the kept copy on a computer that never had the others.
                const Saying& first = *group.front();
                Saying unchanged = kept;
                unchanged.modifiedAt = first.modifiedAt;
                unchanged.lastShownAt = first.lastShownAt;
                unchanged.timesShown = first.timesShown;
                if (unchanged != first)
                    kept.modifiedAt = changeDate(kept.changedAt(), first.changedAt());
                folds.append(fold);
            }
            group = left;
        }
    }
    return folds;
}

} // namespace quillet::SayingMerge
