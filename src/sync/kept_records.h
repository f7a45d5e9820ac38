#pragma once

#include "sync_records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillet {

// What the sync knows of each record it sent or fetched: the record's system fields (the
// archive Record::encodedSystemFields() makes) and, when the record's payload was taken, a
// digest of that payload. An attach walks over everything here and compares each record's
// payload with its digest, to find what changed while no engine was attached.
//
// A digest is BLAKE2b-160 (20 bytes). Files written before hold SHA-256 digests (32 bytes):
// they are compared as they are, and one that matches is replaced by the current kind.
//
// Records named by a saying's id (its upper-case UUID text) are held by id, in a list in the
// order they were kept, the few others by name. A saying's fields as the sync zone's records
// usually have them are held as their change tag alone, and the archive is made again when it
// is asked for. Fields read from a file stay in the file's bytes until a record is sent or
// met, so reading the file makes no copy per record. A walk goes through the sayings in the
// list's order, which follows the list of sayings: each saying is found where the walk
// stands, and looked up only where the order differs.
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

    bool isEmpty() const { return size() == 0; }
    qsizetype size() const { return sayingCount_ + others_.size(); }

    std::optional<QByteArray> systemFields(const QString& name) const;
    // Nothing when no record of the name is kept, or its content is not known.
    std::optional<QByteArray> digest(const QString& name) const;
    // The change tag of the copy kept for the name; nothing when no record of the name is kept
    // or its fields cannot be read.
    std::optional<QString> changeTag(const QString& name) const;

    // Keeps a record's system fields and the digest of its payload, or no digest when its
    // content is not known. A digest must be of the current or the older kind.
    void remember(const QString& name, const QByteArray& systemFields, const std::optional<QByteArray>& digest);
    // The same with the fields of a record as it was sent or fetched.
    void remember(const Record& record, const std::optional<QByteArray>& digest);
    // The record's content is no longer known here; its system fields stay.
    void forgetDigest(const QString& name);
    void forgetDigests(const std::function<bool(const QString& name)>& gone);
    void forget(const QString& name);
    void clear();

    // A walk over everything here tells what changed since it was last sent or fetched: each
    // record is met with its payload, then endWalk() names the records with a digest that were
    // not met (gone here since). Sayings are best met in the order of the list of sayings.
    void beginWalk();
    // Whether the payload is the one whose digest is kept (false without a digest); the record
    // counts as met. An older kind of digest that matches is replaced by the current kind.
    bool meet(const QUuid& sayingID, QByteArrayView payload, Digester& digester);
    bool meet(const QString& name, QByteArrayView payload, Digester& digester);
    // A record that is here but has no payload to compare: it counts as met.
    void meet(const QString& name);
    // When the walk found the order much changed, the sayings' records take the walk's order.
    QStringList endWalk();

    // Every record's system fields and every digest by record name, as copies.
    QHash<QString, QByteArray> systemFieldsByName() const;
    QHash<QString, QByteArray> digestsByName() const;

    // The kept form, and reading it back. The bytes begin with `header`; then, in little-endian
    // order, the number of records (32 bits) and for each record:
    //   1 byte   how it is named: 1 a saying's id, 16 bytes follow (RFC 4122 order);
    //            2 the same, with the fields given by their change tag alone (below);
    //            0 another name: its length in UTF-16 code units (32 bits), then the units
    //   1 byte   the digest's size (0: content not known, 20 or 32), then the digest
    //   32 bits  the size of the system fields, then the fields: the archive, or for 2 the
    //            change tag's UTF-16 code units of the archive of a "Saying" record of that
    //            name in the sync zone
    // Reading is strict: anything else, a name twice, or bytes left over refuses the whole.
    static constexpr QByteArrayView header{"Quillet sync records 2\n"};
    QByteArray toBytes() const;
    static std::optional<KeptRecords> fromBytes(const QByteArray& bytes, QString* why);

    friend bool operator==(const KeptRecords& a, const KeptRecords& b);

private:
    struct Entry {
        // A saying's id (left null in records kept by name).
        QUuid id;
        // Where the fields are: in loaded_ from here (>= 0), or in owned_[-at - 1].
        qint32 at = 0;
        qint32 fieldsSize = 0;
        // The walk that last met the record.
        quint32 walk = 0;
        quint8 digestSize = 0;
        // A saying's record forgotten: its place in the list stays until the list is tidied.
        bool gone = false;
        // The fields are a saying's usual archive, held as its change tag's UTF-16 units.
        bool tagOnly = false;
        std::array<char, olderDigestSize> digest{};

        QByteArrayView digestView() const { return {digest.data(), digestSize}; }
    };

    // The id a record name stands for: only a saying id's canonical upper-case text counts.
    static std::optional<QUuid> sayingID(QStringView name);
    // Where the saying's record is in sayings_, or -1.
    qsizetype position(const QUuid& id) const;
    const Entry* find(const QString& name) const;
    Entry* find(const QString& name);
    Entry& addSaying(const QUuid& id);
    // The same for an id not kept yet; nothing when it is.
    Entry* addNewSaying(const QUuid& id);
    // Enters the record at this position of sayings_ into the index.
    void enter(qint32 at);
    void rebuildIndex(qsizetype count);
    // The saying's record for a walk: where the walk stands, or wherever it is.
    Entry* walkTo(const QUuid& id);
    // A "Saying" record of the sync zone named by a saying's id: its archive is made again
    // from its change tag.
    static bool isUsualSaying(const Record& record);
    // The entry for the name, made when there is none.
    Entry& entryFor(const QString& name);
    // The bytes the entry holds, and the fields they stand for.
    QByteArrayView heldBytes(const Entry& entry) const;
    QByteArray fieldsOf(const Entry& entry) const;
    void setFields(Entry& entry, const QByteArray& bytes, bool tagOnly);
    void dropFields(Entry& entry);
    void setDigest(Entry& entry, QByteArrayView digest);
    bool meet(Entry* entry, QByteArrayView payload, Digester& digester);
    void met(Entry& entry);
    // Puts the sayings' records in this order of positions, those left out after them, and
    // drops the forgotten ones.
    void reorder(const std::vector<qint32>& first);
    void forEach(const std::function<void(const QString& name, const Entry& entry)>& visit) const;

    QList<Entry> sayings_;
    qsizetype sayingCount_ = 0;
    // Where each saying's record is in sayings_: open addressing with linear probing over
    // positions (-1: free), at most half full. A forgotten record keeps its slot until the
    // list is tidied.
    std::vector<qint32> slots_;
    qsizetype slotsTaken_ = 0;
    QHash<QString, Entry> others_;
    // The bytes the records were read from, shared by copies, and fields kept since.
    QByteArray loaded_;
    QList<QByteArray> owned_;
    qsizetype digests_ = 0;

    quint32 walk_ = 0;
    // Records with a digest met since the walk began.
    qsizetype metDigests_ = 0;
    // Where the walk stands in sayings_ and how often it had to look a saying up elsewhere;
    // once it did, the positions it met in its order.
    qsizetype cursor_ = 0;
    qsizetype jumps_ = 0;
    std::vector<qint32> walkOrder_;
};

} // namespace quillet
