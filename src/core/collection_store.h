#pragma once

#include "date.h"
#include "saying.h"
#include "saying_collection.h"
#include "shared_collection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillet {

// Everything about collections that belongs to one user: the library (shipped collections, then
// added ones), which collections are switched on, the mix, and a small state per collection
// saying. The choices and states live in "collections.json", the added collections in
// "added-collections.json" beside it; each file is rewritten after every change.
//
// Local changes call onChange (and onAddedChange for added collections) after the files are
// written; merges of data from another device change the store and its files but call neither.
// Main thread only.
class CollectionStore : public QObject {
    Q_OBJECT

public:
    // The state of one collection saying.
    struct State {
        int rating = 0; // 0 = unrated, else 1 to 5
        bool hidden = false;
        std::optional<Date> lastShownAt;
        qint64 timesShown = 0;
        std::optional<Date> changedAt; // when rating or hidden last changed

        friend bool operator==(const State&, const State&) = default;

        // Combines this device's state with another's for the same saying: rating and hidden
        // from the one changed later (on a tie, the greater rating, then hidden, so that both
        // devices agree; no changedAt counts as the distant past), the later lastShownAt and
        // the larger timesShown.
        State merged(const State& other) const;
    };

    // What onAddedChange reports: an added collection saved or removed, by its id.
    struct AddedChange {
        enum class Kind { saved, removed };
        Kind kind = Kind::saved;
        QString id;

        static AddedChange saved(QString id) { return {Kind::saved, std::move(id)}; }
        static AddedChange removed(QString id) { return {Kind::removed, std::move(id)}; }

        friend bool operator==(const AddedChange&, const AddedChange&) = default;
    };

    // library: the shipped collections (their sayings get the collection's id as collectionID).
    // fileURL: the path of "collections.json"; without one the store reads and writes no file.
    // A file that exists but cannot be read is set aside (logged) before anything replaces it.
    CollectionStore(const QList<SayingCollection>& library, const std::optional<QString>& fileURL,
                    QObject* parent = nullptr);

    // The shipped collections compiled into the core, in resource order: those written for the
    // given language or for every language, or all of them when no language is given. Empty
    // when the resource is missing or does not decode.
    static QList<SayingCollection> bundledLibrary(const std::optional<QString>& language);
    // "collections.json" in the default data folder.
    static QString defaultFileURL();

    const QList<SayingCollection>& library() const { return library_; }
    const QList<SharedCollection>& added() const { return added_; }
    const QSet<QString>& enabled() const { return enabled_; }
    CollectionMix mix() const { return mix_; }
    const QList<SayingCollection>& shipped() const { return shipped_; }
    const std::optional<QString>& fileURL() const { return fileURL_; }
    // Whether added-collections.json was there but could not be read (the store started
    // without added collections).
    bool addedCouldNotBeRead() const { return addedCouldNotBeRead_; }
    // Whether added-collections.json holds the added collections as they are now: false after a
    // failed or held-back write, until a later one succeeds.
    bool addedIsSaved() const { return addedIsSaved_; }
    // Whether collections.json holds the choices as they are now: false after a failed or
    // held-back write, until a later one succeeds.
    bool choicesIsSaved() const { return choicesIsSaved_; }

    // The sayings that can be picked: those of the switched-on collections in library order,
    // without hidden ones, each with its state's rating, lastShownAt and timesShown laid over it.
    QList<Saying> activeSayings() const;
    // The first active saying with that id.
    std::optional<Saying> saying(const QUuid& id) const;
    // Whether any library collection, switched on or not, holds a saying with that id.
    bool contains(const QUuid& id) const;
    // The stored and the shown name of the first library collection with that id.
    std::optional<QString> name(const std::optional<QString>& of) const;
    std::optional<QString> localizedName(const std::optional<QString>& of) const;
    // Hidden states, also those of sayings no longer in the library.
    int hiddenCount() const;

    // Local changes: each writes its files, then calls the callbacks.
    void setEnabled(bool on, const QString& id, Date now);
    // Stamps, writes and reports even when the mix is the same.
    void setMix(CollectionMix mix, Date now);
    // The four per-saying changes do nothing for an id that no library collection holds.
    void setRating(int rating, const QUuid& id, Date now); // clamped to 0...5
    void nudgeRating(const QUuid& id, int by, Date now);   // from 3 when unrated, to 1...5
    void markShown(const QUuid& id, Date at);              // leaves changedAt alone
    void hide(const QUuid& id, Date now);
    void restoreHidden(Date now);
    // Adds a shared collection, or replaces the added one with the same id (the new copy goes
    // to the end), and switches it on. True when it was new.
    bool add(const SharedCollection& collection, Date now);
    // Removes an added collection and switches it off; its sayings' states stay. Nothing at all
    // for an id that no added collection has.
    void removeAdded(const QString& id, Date now);

    // Payloads for other devices and merges of theirs. No merge calls a callback.
    // The choices as "collections.json" holds them; nothing when they cannot be encoded.
    std::optional<QByteArray> choicesData() const;
    // Merges another device's choices: its switched-on ids, mix and change time when its change
    // time is later, or the same and its choices the greater (sorted ids, then mix: the same
    // choice on every device); states merged one by one. Writes the file. True when the merged
    // choices differ from the payload; false also when the payload does not decode (then
    // nothing changes).
    bool apply(const QByteArray& remoteChoices);
    // Whether apply() would take the payload; the reason when not.
    static bool readsAsChoices(const QByteArray& remoteChoices, QString* error = nullptr);
    // The shared-collection file of the added collection with that id.
    std::optional<QByteArray> addedData(const QString& id) const;
    // Takes in an added collection from another device (a file the shared-collection reader
    // refuses is ignored) without switching it on.
    void applyRemote(const QByteArray& added);
    // Drops an added collection removed on another device, without switching it off.
    void applyRemote(const QString& removedAdded);

    std::function<void()> onChange;
    std::function<void(const AddedChange&)> onAddedChange;

signals:
    void libraryChanged();
    void addedChanged();
    void enabledChanged();
    void mixChanged();
    // A saying's state changed: activeSayings() and hiddenCount() may read differently.
    void statesChanged();

private:
    // The form in which the choices are written and sent to other devices.
    struct Choices {
        QStringList enabled;
        CollectionMix mix = CollectionMix::mostlyMine;
        QMap<QString, State> states; // keyed by the saying id's text
        std::optional<Date> changedAt;

        friend bool operator==(const Choices&, const Choices&) = default;

        // Nothing when a date cannot be written as a date the reader accepts.
        std::optional<QByteArray> encoded() const;
        // Strict: a missing key, an unknown mix, a date in another form or a negative count
        // fails the whole value; ratings are clamped into 0 to 5.
        static std::optional<Choices> decoded(const QByteArray& data, QString* error = nullptr);
    };

    Choices choices() const;
    void take(const Choices& value);
    bool take(const SharedCollection& collection); // true when it was new
    bool drop(const QString& id);
    // After a local add or removal: switches the collection on or off, stamps the choices,
    // writes both files, then calls onChange and onAddedChange.
    void finishAddedChange(const AddedChange& change, Date now);
    void rebuildLibrary();
    void change(const QUuid& id, const std::function<void(State&)>& mutate);

    void setEnabledSet(const QSet<QString>& value);
    void setMixValue(CollectionMix value);
    void setStates(const QHash<QUuid, State>& value);

    void loadChoices();
    void loadAdded();
    void write();
    void saveAdded();
    std::optional<QString> addedFileURL() const;

    QList<SayingCollection> library_;
    QList<SharedCollection> added_;
    QSet<QString> enabled_;
    CollectionMix mix_ = CollectionMix::mostlyMine;
    QHash<QUuid, State> states_;
    std::optional<Date> choicesChangedAt_;
    QList<SayingCollection> shipped_;
    std::optional<QString> fileURL_;
    // Why a file could not be read, while it could not be set aside either: it is not written
    // over until it is out of the way.
    std::optional<QString> choicesUnreadable_;
    std::optional<QString> addedUnreadable_;
    bool addedCouldNotBeRead_ = false;
    bool addedIsSaved_ = true;
    bool choicesIsSaved_ = true;
};

} // namespace quillet
