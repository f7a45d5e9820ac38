#pragma once

#include "date.h"
#include "json.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quillet {

struct Saying {
    enum class Kind { proverb, quote, verse, noteToSelf };

    static constexpr int unratedWeight = 3;

    QUuid id;
    QString text;
    QString credit;
    std::optional<Kind> kind;
    QString work;
    QString link;
    QStringList themes;
    QString note;
    int rating = 0; // 0 = unrated, 1 to 5 = stars
    bool isResting = false;
    Date addedAt;
    std::optional<Date> modifiedAt;
    std::optional<Date> lastShownAt;
    qint64 timesShown = 0;
    std::optional<QString> collectionID; // absent for the user's own sayings

    Saying() = default;
    // Stores the values as given, with the rating clamped into 0 to 5.
    Saying(QUuid id, QString text, QString credit, std::optional<Kind> kind, QString work, QString link,
           QStringList themes, QString note, int rating, bool isResting, Date addedAt, std::optional<Date> modifiedAt,
           std::optional<Date> lastShownAt, qint64 timesShown, std::optional<QString> collectionID);

    friend bool operator==(const Saying&, const Saying&) = default;

    // The picking weight: the rating, or the unrated weight for 0.
    int weight() const { return rating != 0 ? rating : unratedWeight; }
    // When the content last changed: modifiedAt, else addedAt.
    Date changedAt() const { return modifiedAt.value_or(addedAt); }
    // The link as an http or https address with a dotted host, or nothing.
    std::optional<QUrl> linkURL() const;

    // A missing "id" gives a fresh id and a missing "addedAt" the current moment; a key present
    // with the wrong type fails the record (the error says which key).
    static std::optional<Saying> fromJson(const QJsonObject& object, json::DateCoding dates, QString* error = nullptr);
    QJsonObject toJson(json::DateCoding dates) const;
    // The same object as toJson(), written straight into a stream (for long lists).
    void writeJson(json::StreamWriter& writer, json::DateCoding dates) const;
};

QString kindRawValue(Saying::Kind kind);
// Exact, case-sensitive match of a raw value.
std::optional<Saying::Kind> kindFromRawValue(const QString& raw);
// Every kind in order.
const QList<Saying::Kind>& allKinds();

// The editable fields of a saying, filled in by every form and by import.
struct SayingDraft {
    QString text;
    QString credit;
    int rating = 0;
    std::optional<Saying::Kind> kind;
    QString work;
    QString link;
    QStringList themes;
    QString note;

    SayingDraft() = default;
    explicit SayingDraft(const Saying& saying);

    friend bool operator==(const SayingDraft&, const SayingDraft&) = default;

    bool hasText() const;
    bool hasDetails() const;
    // Trimmed fields, clamped rating, themes trimmed and folded case-insensitively (first form wins).
    SayingDraft tidied() const;
    // Writes the draft's fields into the saying's editable fields, as they stand.
    void applyTo(Saying& saying) const;
};

} // namespace quillet

// Lists of tens of thousands of sayings grow and shrink by moving their bytes: every member is
// a Qt value or a plain one that does not point into itself.
Q_DECLARE_TYPEINFO(quillet::Saying, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quillet::SayingDraft, Q_RELOCATABLE_TYPE);
