#pragma once

#include "date.h"
#include "saying.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillet {

// The user's own sayings and their file, sayings.json. The store is the only writer of the file
// and rewrites it whole after every change. Its dates are whole seconds, as the file's are: the
// moments it is given are cut to the second, fetched copies included. Main thread only.
class SayingStore : public QObject {
    Q_OBJECT

public:
    // What a local change did to one saying; handed to onChange after the file was written (a
    // deletion before it, so that what keeps deletions has it first).
    struct Change {
        enum class Kind { saved, deleted };
        Kind kind = Kind::saved;
        QUuid id;

        static Change saved(const QUuid& id) { return {Kind::saved, id}; }
        static Change deleted(const QUuid& id) { return {Kind::deleted, id}; }

        friend bool operator==(const Change&, const Change&) = default;
    };

    // Our own file may be larger than the files other programs hand us, but stays capped.
    static constexpr qint64 fileReadLimit = qint64(256) * 1024 * 1024;

    // $XDG_DATA_HOME/Quillet/sayings.json (the temporary folder stands in when there is no data folder).
    static QString defaultFileURL();

    // Loads the file at once. A damaged file is set aside before anything could be written over it.
    explicit SayingStore(const QString& fileURL, QObject* parent = nullptr);

    const QList<Saying>& sayings() const { return sayings_; }
    // The last failure to read or write the file, in the user's words; never cleared.
    std::optional<QString> problem() const { return problem_; }
    bool couldNotBeRead() const { return couldNotBeRead_; }
    // Whether the file holds the list as it is now: false after a failed or blocked save, until
    // a later save succeeds. Lets a caller keep its own copy of what it handed over until then.
    bool isSaved() const { return isSaved_; }
    QString fileURL() const { return fileURL_; }

    // Called after the file was written (or failed to be) by local changes; merges call nothing.
    std::function<void(const Change&)> onChange;

    std::optional<Saying> saying(const QUuid& id) const;
    // Every theme once, case-insensitively, in the form and order of its first appearance.
    QStringList themes() const;

    std::optional<Saying> add(const SayingDraft& draft, Date now);
    std::optional<Saying> add(const QString& text, const QString& credit, int rating, Date now);
    // Adds many drafts as one change with one save; the first draft gets the newest addedAt.
    // Gives how many were added.
    int add(const QList<SayingDraft>& contentsOf, Date now);

    void edit(const QUuid& id, const SayingDraft& draft, Date now);
    void setResting(bool resting, const QUuid& id, Date now);
    void setRating(int rating, const QUuid& id, Date now);
    // Moves the rating by a step (an unrated saying counts as 3), within 1 to 5.
    void nudgeRating(const QUuid& id, int by, Date now);
    void markShown(const QUuid& id, Date at);
    // Removes every saying with the id.
    void remove(QUuid id); // by value: the id may belong to a saying this removes

    // Merges sayings fetched from another device and drops deleted ones, as one change with one
    // save; gives the ids whose merged copy differs from the fetched one. Calls no onChange.
    QList<QUuid> apply(const QList<Saying>& remote, const QList<QUuid>& deleted);
    // Folds own sayings with the same text into the earliest-added one, as one change with one
    // save; gives the removed ids, and in `keptFor`, when given, the id of the saying each one
    // was folded into. A saying that `going` names is never the one kept
    // (SayingMerge::duplicates); one that folds into none stays.
    QList<QUuid> foldDuplicates(QHash<QUuid, QUuid>* keptFor = nullptr,
                                const std::function<bool(const QUuid&)>& going = {});

signals:
    // Fires at every append, replacement or removal in the list; a batch is one change: the
    // drafts that one add(contentsOf) appends, one apply() and one foldDuplicates().
    void sayingsChanged();
    void problemChanged();
    void couldNotBeReadChanged();

private:
    void load();
    void save();
    void report(const Change& change);
    void setProblem(const QString& text);
    qsizetype indexOf(const QUuid& id) const;
    // Changes the first saying with the id, stamps modifiedAt when asked, saves and reports.
    void changeOne(QUuid id, const std::function<void(Saying&)>& change, std::optional<Date> stamp);
    Saying make(const SayingDraft& tidied, Date addedAt, Date now) const;

    QString fileURL_;
    QList<Saying> sayings_;
    QByteArray saveBuffer_; // kept from one save to the next
    std::optional<QString> problem_;
    bool couldNotBeRead_ = false;
    // Set when a damaged file could not be kept safe: then nothing may be written over it.
    bool savingBlocked_ = false;
    bool isSaved_ = true;
};

} // namespace quillet
