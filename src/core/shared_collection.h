#pragma once

#include "saying.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillet {

struct SayingCollection;

// A named list of sayings that one user hands to another as a file. The same record, in the
// same JSON form, is what the collection store keeps for every added collection.
struct SharedCollection {
    // The public part of one saying: no id, rating, themes, note, dates or per-user state.
    struct Line {
        QString text;
        QString credit;
        QString work;
        QString link;
        std::optional<Saying::Kind> kind;

        friend bool operator==(const Line&, const Line&) = default;

        QJsonObject toJson() const;
        static std::optional<Line> fromJson(const QJsonObject& object, QString* error = nullptr);
    };

    static constexpr QLatin1StringView fileExtension{"quillet"};
    static constexpr qsizetype limit = 2000; // the most lines a file may hold
    // Written into every file so that someone who opens it in an editor knows what it is; it
    // ends with the product page (ProductPage::address).
    static QString readMe();

    qint64 quillet = 1; // format version; any integer reads the same way
    QString name;
    QString from;
    QString about;
    QList<Line> sayings;

    SharedCollection() = default;
    // Makes a collection from own sayings: version 1, name, from and about trimmed, one line per
    // saying in order. Keeps every saying; staying within the limit is the caller's part.
    SharedCollection(const QString& name, const QString& from, const QString& about, const QList<Saying>& sayings);

    friend bool operator==(const SharedCollection&, const SharedCollection&) = default;

    // The file: pretty-printed JSON with sorted keys and plain slashes; empty bytes when
    // encoding fails.
    QByteArray data() const;

    // Why a file was refused: it is no collection of this format (it does not decode, its name
    // is blank, or no line with text is left), or it holds more lines than a file may.
    enum class Refusal { notACollection, tooManySayings };

    // Reads a shared-collection file: lines with blank text are dropped, and the file is refused
    // (nothing, and the reason in `refusal` when given) when it does not decode, its name is
    // blank, or it has not 1 to 2000 lines left.
    static std::optional<SharedCollection> fromData(const QByteArray& data, Refusal* refusal = nullptr);

    // The suggested file name: the name without the characters file systems and shells trip
    // over and without control characters, at most 200 bytes of UTF-8, never empty, with the
    // extension.
    QString fileName() const;

    // The record's own JSON form, as data() writes it. Reading trims the name and fills in the
    // optional texts but makes none of the checks that fromData() adds.
    QJsonObject toJson() const;
    static std::optional<SharedCollection> fromJson(const QJsonObject& object, QString* error = nullptr);

    // The id of the added collection this becomes: "added-" and the start of a digest of the
    // lower-cased name and sender, so every device derives the same id and a collection whose
    // name and sender differ only in letter case is the same one.
    QString id() const;

    // The library collection this becomes. Each line's id is derived from the collection id
    // and the line's text key, so it is the same on every device and after every start, and a
    // line that repeats an earlier one (by text key) is left out. The sayings' addedAt is the
    // current moment.
    SayingCollection collection() const;

private:
    // SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
    static QString digest(const QString& text);
    // The first 32 hexadecimal digits as a UUID (no version or variant bits set), or nothing
    // when there are not 32.
    static std::optional<QUuid> uuid(const QString& fromHex);
};

} // namespace quillet
