#pragma once

#include "saying.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillet {

// A ready-made set of sayings the user can switch on: a shipped one, read from the core's
// resource, or an added one, made from a shared-collection file.
struct SayingCollection {
    QString id;    // shipped: as the resource gives it; added: derived from name and sender
    QString name;  // shipped: the untranslated name
    QString blurb; // added: the shared collection's about text
    QList<Saying> sayings;
    std::optional<QString> language; // absent: every language; always absent for added ones
    bool isAdded = false;
    QString from; // empty for shipped collections

    SayingCollection() = default;
    // A shipped collection: not added, from nobody.
    SayingCollection(QString id, QString name, QString blurb, QList<Saying> sayings,
                     std::optional<QString> language = std::nullopt);

    friend bool operator==(const SayingCollection&, const SayingCollection&) = default;

    // The texts to show. A shipped collection looks its name and blurb up in the "Collections"
    // translation context under "collection.<id>.name" and "collection.<id>.blurb" and falls
    // back to its own text when there is no translation; an added one shows its own text.
    QString localizedName() const;
    QString localizedBlurb() const;

    // The resource form: "id", "name", "blurb" and "sayings" required, "language" optional; the
    // sayings' dates are seconds since 2001. isAdded and from are never read or written.
    static std::optional<SayingCollection> fromJson(const QJsonObject& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// The collections written for the language or for every language, in order; all of them when
// no language is given. Languages compare exactly.
QList<SayingCollection> collectionsFor(const std::optional<QString>& language, QList<SayingCollection> collections);

// How often collection sayings come, against the user's own.
enum class CollectionMix { mostlyMine, halfAndHalf, mostlyCollections };

// The chance of taking one of the user's own sayings when both kinds could be picked.
double ownShare(CollectionMix mix);
QString mixRawValue(CollectionMix mix);
// Exact, case-sensitive match of a raw value.
std::optional<CollectionMix> mixFromRawValue(const QString& raw);
// Every mix in order.
const QList<CollectionMix>& allMixes();

} // namespace quillet
