#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace quillet {

// What the sync knows of each record it sent or fetched: the record's system fields (the
// archive Record::encodedSystemFields() makes) and, when the record's payload was taken, a
// digest of that payload. An attach walks over everything here and compares each record's
// payload with its digest, to find what changed while no engine was attached.
//
// A digest is BLAKE2b-160 (20 bytes). Files written before hold SHA-256 digests (32 bytes):
// they are compared as they are, and one that matches is replaced by the current kind.
//
// Records named by a saying's id (its upper-case UUID text) are held by id, the few others by
// name. Fields read from a file stay in the file's bytes until a record is sent or met, so
// reading the file makes no copy per record.
class KeptRecords {
public:
    static constexpr qsizetype digestSize = 20;
    static constexpr qsizetype olderDigestSize = 32;

    // The digest kept for a payload.
    static QByteArray payloadDigest(QByteArrayView payload);

    // Digests many payloads one after the other, on hash states it sets up once.
    class Digester {
    public:
        Digester();
        ~Digester();
        Digester(const Digester&) = delete;
        Digester& operator=(const Digester&) = delete;

        // The current kind; valid until the next call.
        QByteArrayView digest(QByteArrayView payload);
        // The kind of the given size: the current one or the older one.
        QByteArrayView digest(QByteArrayView payload, qsizetype size);

    private:
        QCryptographicHash current_;
        std::unique_ptr<QCryptographicHash> older_;
    };

    bool isEmpty() const { return sayings_.isEmpty() && others_.isEmpty(); }
    qsizetype size() const { return sayings_.size() + others_.size(); }

    std::optional<QByteArray> systemFields(const QString& name) const;
    // Nothing when no record of the name is kept, or its content is not known.
    std::optional<QByteArray> digest(const QString& name) const;

    // Keeps a record's system fields and the digest of its payload, or no digest when its
    // content is not known. A digest must be of the current or the older kind.
    void remember(const QString& name, const QByteArray& systemFields, const std::optional<QByteArray>& digest);
    // The record's content is no longer known here; its system fields stay.
    void forgetDigest(const QString& name);
    void forgetDigests(const std::function<bool(const QString& name)>& gone);
    void forget(const QString& name);
    void clear();

    // A walk over everything here tells what changed since it was last sent or fetched: each
    // record is met with its payload, then unmet() names the records with a digest that were
    // not met (gone here since).
    void beginWalk();
    // Whether the payload is the one whose digest is kept (false without a digest); the record
    // counts as met. An older kind of digest that matches is replaced by the current kind.
    bool meet(const QUuid& sayingID, QByteArrayView payload, Digester& digester);
    bool meet(const QString& name, QByteArrayView payload, Digester& digester);
    // A record that is here but has no payload to compare: it counts as met.
    void meet(const QString& name);
    QStringList unmet() const;

    // Every record's system fields and every digest by record name, as copies.
    QHash<QString, QByteArray> systemFieldsByName() const;
    QHash<QString, QByteArray> digestsByName() const;

    // The kept form, and reading it back. The bytes begin with `header`; then, in little-endian
    // order, the number of records (32 bits) and for each record:
    //   1 byte   how it is named: 1 a saying's id, 16 bytes follow (RFC 4122 order);
    //            0 another name, its UTF-8 length (32 bits) and bytes follow
    //   1 byte   the digest's size (0: content not known, 20 or 32), then the digest
    //   32 bits  the size of the system fields, then the fields
    // Reading is strict: anything else, a name twice, or bytes left over refuses the whole.
    static constexpr QByteArrayView header{"Quillet sync records 2\n"};
    QByteArray toBytes() const;
    static std::optional<KeptRecords> fromBytes(const QByteArray& bytes, QString* why);

    friend bool operator==(const KeptRecords& a, const KeptRecords& b);

private:
    struct Entry {
        // The fields held here, or where they lie in loaded_ (at >= 0).
        QByteArray fields;
        qint32 at = -1;
        qint32 fieldsSize = 0;
        quint8 digestSize = 0;
        std::array<char, olderDigestSize> digest{};
        // The walk that last met the record.
        quint32 walk = 0;

        QByteArrayView digestView() const { return {digest.data(), digestSize}; }
    };

    // The id a record name stands for: only a saying id's canonical upper-case text counts.
    static std::optional<QUuid> sayingID(QStringView name);
    const Entry* find(const QString& name) const;
    Entry* find(const QString& name);
    QByteArray fieldsOf(const Entry& entry) const;
    void setDigest(Entry& entry, QByteArrayView digest);
    bool meet(Entry* entry, QByteArrayView payload, Digester& digester);
    void forEach(const std::function<void(const QString& name, const Entry& entry)>& visit) const;

    QHash<QUuid, Entry> sayings_;
    QHash<QString, Entry> others_;
    // The bytes the records were read from, shared by copies.
    QByteArray loaded_;
    qsizetype digests_ = 0;
    quint32 walk_ = 0;
    // Records with a digest met since the walk began.
    qsizetype metDigests_ = 0;
};

} // namespace quillet
