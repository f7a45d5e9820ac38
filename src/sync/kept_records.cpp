/*
 * Holds the system fields and optional payload digest remembered for named records, and turns the
 * whole store into bytes and back. Records named by a canonical UUID sit in the list sayings_,
 * found through the open-addressed table slots_; other names go to the hash others_. An entry's
 * bytes lie either in loaded_, the buffer given to fromBytes(), or in owned_ once they have been
 * set anew. A pass over the records calls beginWalk(), then meet() for what it comes across, then
 * endWalk(), which names the digested records it did not meet. The counters sayingCount_,
 * slotsTaken_ and digests_ must follow every change to the entries.
 */
#include "kept_records.h"

#include "cloud_sync.h"

#include "core/heap_room.h"
#include "core/uuid_text.h"

#include <QHashFunctions>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quillet {

namespace {

constexpr QCryptographicHash::Algorithm currentKind = QCryptographicHash::Blake2b_160;
constexpr QCryptographicHash::Algorithm olderKind = QCryptographicHash::Sha256;

// Size alone tells the two kinds apart: BLAKE2b-160 gives 20 bytes and SHA-256 gives 32, so no
// kind is stored beside a digest.
bool isDigestSize(qsizetype size)
{
    return size == KeptRecords::digestSize || size == KeptRecords::olderDigestSize;
}

// Reads the kept form front to back; every read past the end fails.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ == bytes_.size(); }
    qsizetype at() const { return at_; }

    std::optional<QByteArrayView> take(qsizetype size)
    {
        // Comparing with what is left, instead of adding size to at_, cannot overflow for a huge
        // size. A failed take leaves at_ where it was.
        if (size < 0 || bytes_.size() - at_ < size)
            return std::nullopt;
        const QByteArrayView part = bytes_.sliced(at_, size);
        at_ += size;
        return part;
    }
    template <typename T> std::optional<T> number()
    {
        const auto part = take(sizeof(T));
        if (!part)
            return std::nullopt;
        return qFromLittleEndian<T>(part->data());
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

// Text as its UTF-16 code units, little-endian, and back.
QByteArray toUnits(const QString& text)
{
    // Two bytes a unit, so U+00E9 becomes E9 00. Units are copied one by one without conversion,
    // so even an unpaired surrogate comes back unchanged.
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    for (qsizetype unit = 0; unit < text.size(); ++unit)
        qToLittleEndian(text.at(unit).unicode(), bytes.data() + 2 * unit);
    return bytes;
}

QString fromUnits(QByteArrayView bytes)
{
    // Halving drops an odd last byte, which is why fromBytes() refuses a change tag of odd length.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype unit = 0; unit < text.size(); ++unit)
        text[unit] = QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * unit));
    return text;
}

// Where an id's search for its slot begins, in a table of this mask plus one slots.
size_t firstSlot(const QUuid& id, size_t mask)
{
    // The mask must be a power of two minus one. The seed belongs to the running process, so slot
    // numbers mean nothing outside it; toBytes() writes none, and the table is built again on
    // loading.
    return qHashBits(&id, sizeof(id), QHashSeed::globalSeed()) & mask;
}

template <typename T> void putNumber(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, qsizetype(sizeof(T)));
}

} // namespace

QByteArray KeptRecords::payloadDigest(QByteArrayView payload)
{
    return QCryptographicHash::hash(payload, currentKind);
}

KeptRecords::Digester::Digester() : current_(currentKind) {}

KeptRecords::Digester::~Digester() = default;

// The view points into the hasher and holds only until the next digest of the same kind, so a
// caller that wants to keep it must copy it, as setDigest() does.
QByteArrayView KeptRecords::Digester::digest(QByteArrayView payload)
{
    current_.reset();
    current_.addData(payload);
    return current_.resultView();
}

QByteArrayView KeptRecords::Digester::digest(QByteArrayView payload, qsizetype size)
{
    if (size == digestSize)
        return digest(payload);
    // The older hasher is made on first need, then reused. Any size other than the current one
    // ends up here, so callers pass the size of a digest they hold.
    if (!older_)
        older_ = std::make_unique<QCryptographicHash>(olderKind);
    older_->reset();
    older_->addData(payload);
    return older_->resultView();
}

std::optional<QUuid> KeptRecords::sayingID(QStringView name)
{
    // Cheap refusals first: most other names are short words.
    if (name.size() != 36)
        return std::nullopt;
    const std::optional<QUuid> id = uuidFromText(name);
    if (!id)
        return std::nullopt;
    // Text that parses as a UUID but is spelt differently from the canonical form counts as an
    // ordinary name. That lets the 16-byte id stand for the name without losing its exact
    // spelling.
    const std::array<char, 36> canonical = uuidTextBytes(*id);
    if (name != QLatin1StringView(canonical.data(), qsizetype(canonical.size())))
        return std::nullopt;
    return id;
}

// Probes slot by slot, wrapping at the end, until the id or an empty slot turns up. Slots of
// forgotten entries are stepped over, not treated as the end, since a live entry may have been
// placed beyond them. The loop ends because at most half the slots are ever taken.
qsizetype KeptRecords::position(const QUuid& id) const
{
    if (slots_.empty())
        return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = firstSlot(id, mask);; slot = (slot + 1) & mask) {
        const qint32 at = slots_[slot];
        if (at < 0)
            return -1;
        const Entry& entry = sayings_.at(at);
        if (entry.id == id && !entry.gone)
            return at;
    }
}

// Puts an entry already in sayings_ into the index. It does not look for duplicates, so the caller
// must know that the id has no live entry.
void KeptRecords::enter(qint32 at)
{
    if (2 * (slotsTaken_ + 1) > qsizetype(slots_.size())) {
        // The rebuild walks all of sayings_, the new entry included, so there is nothing left to
        // place afterwards. It makes enough room that the enter() calls inside it do not come back
        // here.
        rebuildIndex(slotsTaken_ + 1);
        return;
    }
    const size_t mask = slots_.size() - 1;
    const QUuid& id = sayings_.at(at).id;
    size_t slot = firstSlot(id, mask);
    while (slots_[slot] >= 0)
        slot = (slot + 1) & mask;
    slots_[slot] = at;
    ++slotsTaken_;
}

// Makes a table for at least count sayings, no more than half full, and enters the live ones. For
// a count of 9, 16 slots are fewer than 18, so it takes 32. Slots of forgotten entries, which
// slotsTaken_ still counted, are let go here.
void KeptRecords::rebuildIndex(qsizetype count)
{
    size_t size = 16;
    while (qsizetype(size) < 2 * count)
        size *= 2;
    slots_.assign(size, -1);
    slotsTaken_ = 0;
    for (qsizetype at = 0; at < sayings_.size(); ++at) {
        if (!sayings_.at(at).gone)
            enter(qint32(at));
    }
}

const KeptRecords::Entry* KeptRecords::find(const QString& name) const
{
    if (const std::optional<QUuid> id = sayingID(name)) {
        const qsizetype at = position(*id);
        return at < 0 ? nullptr : &sayings_.at(at);
    }
    const auto it = others_.constFind(name);
    return it == others_.cend() ? nullptr : &*it;
}

// The pointer goes stale when records are added or reordered, so use it before either happens.
KeptRecords::Entry* KeptRecords::find(const QString& name)
{
    if (const std::optional<QUuid> id = sayingID(name)) {
        const qsizetype at = position(*id);
        return at < 0 ? nullptr : &sayings_[at];
    }
    const auto it = others_.find(name);
    return it == others_.end() ? nullptr : &*it;
}

KeptRecords::Entry& KeptRecords::addSaying(const QUuid& id)
{
    Entry& entry = sayings_.emplaceBack();
    entry.id = id;
    ++sayingCount_;
    enter(qint32(sayings_.size() - 1));
    return sayings_.last();
}

// Does the work of position() and addSaying() in a single probe, and returns null if the id
// already has a live entry. Growing comes first, because a rebuild after the probe would make the
// slot found meaningless.
KeptRecords::Entry* KeptRecords::addNewSaying(const QUuid& id)
{
    if (2 * (slotsTaken_ + 1) > qsizetype(slots_.size()))
        rebuildIndex(slotsTaken_ + 1);
    // One pass over the slots both finds the id already there and the place for it.
    const size_t mask = slots_.size() - 1;
    size_t slot = firstSlot(id, mask);
    for (; slots_[slot] >= 0; slot = (slot + 1) & mask) {
        const Entry& entry = sayings_.at(slots_[slot]);
        if (entry.id == id && !entry.gone)
            return nullptr;
    }
    // The list's present size is the index the entry will have once it is appended below.
    slots_[slot] = qint32(sayings_.size());
    ++slotsTaken_;
    ++sayingCount_;
    Entry& entry = sayings_.emplaceBack();
    entry.id = id;
    return &entry;
}

// The sign of at picks the store: zero or more is an offset into loaded_, while a negative value
// counts owned_ from -1, so -3 means owned_[2]. fieldsSize matters only for the first case. The
// view lasts only as long as the bytes it points to are left in place.
QByteArrayView KeptRecords::heldBytes(const Entry& entry) const
{
    if (entry.at >= 0)
        return QByteArrayView(loaded_).sliced(entry.at, entry.fieldsSize);
    return owned_.at(-entry.at - 1);
}

// A tagOnly entry holds just its change tag, so the full archive is encoded afresh from the id,
// the fixed type and zone, and that tag.
QByteArray KeptRecords::fieldsOf(const Entry& entry) const
{
    const QByteArrayView bytes = heldBytes(entry);
    if (!entry.tagOnly)
        return bytes.toByteArray();
    Record record(CloudSync::sayingType, RecordID{uuidText(entry.id), CloudSync::zoneID()});
    record.changeTag = fromUnits(bytes);
    return record.encodedSystemFields();
}

// Replaces an entry's bytes. One that already owns a slot in owned_ reuses it; otherwise a slot is
// appended and at is turned negative. loaded_ is never written, as other entries still point into
// it.
void KeptRecords::setFields(Entry& entry, const QByteArray& bytes, bool tagOnly)
{
    entry.tagOnly = tagOnly;
    if (entry.at < 0) {
        owned_[-entry.at - 1] = bytes;
        return;
    }
    owned_.append(bytes);
    // Taken after the append: with three arrays owned, at becomes -3, which heldBytes() reads as
    // index 2.
    entry.at = qint32(-owned_.size());
    entry.fieldsSize = 0;
}

// Releases the bytes but leaves the empty slot in owned_, because removing it would shift the
// slots other entries refer to by number.
void KeptRecords::dropFields(Entry& entry)
{
    if (entry.at < 0)
        owned_[-entry.at - 1] = QByteArray();
}

// The one place where an entry's digest changes, so that digests_ stays the number of entries that
// have one. An empty digest clears it; replacing one digest with another leaves the count alone.
void KeptRecords::setDigest(Entry& entry, QByteArrayView digest)
{
    Q_ASSERT(digest.isEmpty() || isDigestSize(digest.size()));
    if (entry.digestSize == 0 && !digest.isEmpty())
        ++digests_;
    else if (entry.digestSize != 0 && digest.isEmpty())
        --digests_;
    entry.digestSize = quint8(digest.size());
    if (!digest.isEmpty())
        std::memcpy(entry.digest.data(), digest.data(), size_t(digest.size()));
}

std::optional<QByteArray> KeptRecords::systemFields(const QString& name) const
{
    const Entry* entry = find(name);
    if (!entry)
        return std::nullopt;
    return fieldsOf(*entry);
}

std::optional<QByteArray> KeptRecords::digest(const QString& name) const
{
    const Entry* entry = find(name);
    if (!entry || entry->digestSize == 0)
        return std::nullopt;
    return entry->digestView().toByteArray();
}

// Answers from the held tag where there is one; otherwise the whole archive has to be decoded, and
// fields that do not decode give no tag.
std::optional<QString> KeptRecords::changeTag(const QString& name) const
{
    const Entry* entry = find(name);
    if (!entry)
        return std::nullopt;
    if (entry->tagOnly)
        return fromUnits(heldBytes(*entry));
    const std::optional<Record> record = Record::fromSystemFields(fieldsOf(*entry));
    if (!record)
        return std::nullopt;
    return record->changeTag;
}

// Finds or creates. A canonical UUID goes to sayings_ and never to others_; find() relies on this,
// since it looks in only one of them.
KeptRecords::Entry& KeptRecords::entryFor(const QString& name)
{
    if (Entry* entry = find(name))
        return *entry;
    if (const std::optional<QUuid> id = sayingID(name))
        return addSaying(*id);
    return others_[name];
}

void KeptRecords::remember(const QString& name, const QByteArray& systemFields,
                           const std::optional<QByteArray>& digest)
{
    // Fields that are a saying's usual archive, byte for byte, are held as their change tag.
    std::optional<Record> record;
    if (sayingID(name))
        record = Record::fromSystemFields(systemFields);
    // Encoding the decoded record again and comparing proves that fieldsOf() can give back the
    // very same bytes from the tag. If anything differs, the original bytes are kept whole.
    const bool usual = record && record->recordID.recordName == name && isUsualSaying(*record) &&
                       record->encodedSystemFields() == systemFields;
    Entry& entry = entryFor(name);
    setFields(entry, usual ? toUnits(record->changeTag) : systemFields, usual);
    setDigest(entry, digest ? QByteArrayView(*digest) : QByteArrayView());
}

void KeptRecords::remember(const Record& record, const std::optional<QByteArray>& digest)
{
    const QString& name = record.recordID.recordName;
    const bool usual = isUsualSaying(record);
    Entry& entry = entryFor(name);
    setFields(entry, usual ? toUnits(record.changeTag) : record.encodedSystemFields(), usual);
    // Passing no digest clears the one held before, so a digest never outlives the fields it was
    // remembered with.
    setDigest(entry, digest ? QByteArrayView(*digest) : QByteArrayView());
}

bool KeptRecords::isUsualSaying(const Record& record)
{
    return record.recordID.zoneID == CloudSync::zoneID() && record.recordType == CloudSync::sayingType &&
           sayingID(record.recordID.recordName);
}

void KeptRecords::forgetDigest(const QString& name)
{
    if (Entry* entry = find(name))
        setDigest(*entry, {});
}

// Asks gone only about records that have a digest. It is called in the middle of loops over
// sayings_ and others_, so it must not add or remove records here.
void KeptRecords::forgetDigests(const std::function<bool(const QString& name)>& gone)
{
    for (Entry& entry : sayings_) {
        if (!entry.gone && entry.digestSize != 0 && gone(uuidText(entry.id)))
            setDigest(entry, {});
    }
    for (auto it = others_.begin(); it != others_.end(); ++it) {
        if (it->digestSize != 0 && gone(it.key()))
            setDigest(*it, {});
    }
}

// A named record is erased at once, but a saying is only marked gone, which keeps the positions in
// slots_ valid. With 100 sayings in the list, the 51st one forgotten leaves 49 live, and as 100 is
// more than 98 the list is compacted.
void KeptRecords::forget(const QString& name)
{
    const std::optional<QUuid> id = sayingID(name);
    if (!id) {
        if (const auto it = others_.find(name); it != others_.end()) {
            setDigest(*it, {});
            dropFields(*it);
            others_.erase(it);
        }
        return;
    }
    const qsizetype at = position(*id);
    if (at < 0)
        return;
    Entry& entry = sayings_[at];
    // Clearing the digest before the entry goes keeps digests_ right; endWalk() compares against
    // that count.
    setDigest(entry, {});
    dropFields(entry);
    entry.gone = true;
    --sayingCount_;
    // Forgotten records leave gaps; once they are most of the list, it is tidied.
    if (sayings_.size() > 64 && sayings_.size() > 2 * sayingCount_)
        reorder({});
}

void KeptRecords::clear()
{
    *this = KeptRecords();
}

// Rebuilds the list with the positions in first at the front, in that order, then the other live
// entries in their old order. Forgotten entries are left out. Positions and Entry pointers taken
// earlier no longer apply afterwards.
void KeptRecords::reorder(const std::vector<qint32>& first)
{
    QList<Entry> ordered;
    ordered.reserve(sayingCount_);
    for (const qint32 at : first) {
        Entry& entry = sayings_[at];
        if (!entry.gone) {
            ordered.append(entry);
            // Marking the old copy as gone keeps the second loop, or a repeated position in first,
            // from adding it again.
            entry.gone = true;
        }
    }
    for (const Entry& entry : std::as_const(sayings_)) {
        if (!entry.gone)
            ordered.append(entry);
    }
    sayings_ = std::move(ordered);
    rebuildIndex(sayings_.size());
}

// Raising walk_ makes every mark from the previous walk out of date at once, with no need to touch
// the entries.
void KeptRecords::beginWalk()
{
    ++walk_;
    metDigests_ = 0;
    cursor_ = 0;
    jumps_ = 0;
    walkOrder_.clear();
}

// Finds a saying, betting that ids arrive in list order: the live entry at cursor_ is tried before
// the index. With A, B, C, D held and A, C, B, D arriving, A matches, then C, B and D each count
// as a jump, and walkOrder_ ends as 0, 2, 1, 3. An unknown id gives null and is not counted as a
// jump.
KeptRecords::Entry* KeptRecords::walkTo(const QUuid& id)
{
    while (cursor_ < sayings_.size() && sayings_.at(cursor_).gone)
        ++cursor_;
    qsizetype at = cursor_;
    if (at == sayings_.size() || sayings_.at(at).id != id) {
        at = position(id);
        if (at < 0)
            return nullptr;
        // Until now every record was met where the walk stood: those before it, in order.
        if (jumps_++ == 0) {
            for (qsizetype before = 0; before < cursor_; ++before) {
                if (sayings_.at(before).walk == walk_)
                    walkOrder_.push_back(qint32(before));
            }
        }
    }
    // After a jump the walk goes on from the entry found, so a single skipped record costs one
    // jump and the ones after it match again.
    cursor_ = at + 1;
    Entry& entry = sayings_[at];
    // An entry already met in this walk is not listed twice. This relies on the callers passing
    // the entry to met() afterwards, which sets its mark.
    if (jumps_ > 0 && entry.walk != walk_)
        walkOrder_.push_back(qint32(at));
    return &entry;
}

// Counts a digested entry once per walk, however often it is met.
void KeptRecords::met(Entry& entry)
{
    if (entry.walk == walk_)
        return;
    entry.walk = walk_;
    if (entry.digestSize != 0)
        ++metDigests_;
}

// True only if the payload matches the digest held. The record counts as met even when it has no
// digest or the payload differs, so endWalk() will not name it.
bool KeptRecords::meet(Entry* entry, QByteArrayView payload, Digester& digester)
{
    if (!entry)
        return false;
    met(*entry);
    if (entry->digestSize == 0)
        return false;
    if (digester.digest(payload, entry->digestSize) != entry->digestView())
        return false;
    // A match under the older kind proves the payload is the same, so its digest can be replaced
    // with one of the current kind. The number of digests does not change.
    if (entry->digestSize != digestSize)
        setDigest(*entry, digester.digest(payload));
    return true;
}

bool KeptRecords::meet(const QUuid& sayingID, QByteArrayView payload, Digester& digester)
{
    return meet(walkTo(sayingID), payload, digester);
}

bool KeptRecords::meet(const QString& name, QByteArrayView payload, Digester& digester)
{
    // Only sayings go through the walk, as others_ has no order to follow.
    if (const std::optional<QUuid> id = sayingID(name))
        return meet(*id, payload, digester);
    return meet(find(name), payload, digester);
}

void KeptRecords::meet(const QString& name)
{
    Entry* entry = nullptr;
    if (const std::optional<QUuid> id = sayingID(name))
        entry = walkTo(*id);
    else
        entry = find(name);
    if (entry)
        met(*entry);
}

// Returns the names of records that have a digest but were not met; those without a digest are not
// reported. It may also put sayings_ into the order just walked, so that the next walk in that
// order needs fewer lookups.
QStringList KeptRecords::endWalk()
{
    QStringList names;
    // Equal counts mean that every digested record was met, which spares the scan over all of
    // them.
    if (metDigests_ != digests_) {
        for (const Entry& entry : std::as_const(sayings_)) {
            if (!entry.gone && entry.digestSize != 0 && entry.walk != walk_)
                names.append(uuidText(entry.id));
        }
        for (auto it = others_.cbegin(); it != others_.cend(); ++it) {
            if (it->digestSize != 0 && it->walk != walk_)
                names.append(it.key());
        }
    }
    // Looking sayings up one by one costs more than tidying the list once.
    if (jumps_ > 16 && jumps_ * 8 > sayingCount_)
        reorder(walkOrder_);
    walkOrder_ = {};
    return names;
}

void KeptRecords::forEach(const std::function<void(const QString& name, const Entry& entry)>& visit) const
{
    for (const Entry& entry : sayings_) {
        if (!entry.gone)
            visit(uuidText(entry.id), entry);
    }
    for (auto it = others_.cbegin(); it != others_.cend(); ++it)
        visit(it.key(), *it);
}

QHash<QString, QByteArray> KeptRecords::systemFieldsByName() const
{
    QHash<QString, QByteArray> fields;
    fields.reserve(size());
    forEach([&](const QString& name, const Entry& entry) { fields.insert(name, fieldsOf(entry)); });
    return fields;
}

QHash<QString, QByteArray> KeptRecords::digestsByName() const
{
    QHash<QString, QByteArray> digests;
    forEach([&](const QString& name, const Entry& entry) {
        if (entry.digestSize != 0)
            digests.insert(name, entry.digestView().toByteArray());
    });
    return digests;
}

// Writes the header, a 32-bit count, then the records. Each begins with a byte for its naming: 0
// for a name with its length in units, 1 for an id with full fields, 2 for an id with only a
// change tag. The digest and fields follow, each after its size. fromBytes() must read exactly
// this layout.
QByteArray KeptRecords::toBytes() const
{
    qsizetype bytes = header.size() + 4;
    const auto entryBytes = [this](const Entry& entry) {
        // Naming byte, digest size, digest, 32-bit fields size, fields. A saying with a 20-byte
        // digest and a two-letter tag takes 16 + 1 + 1 + 20 + 4 + 4 = 46 bytes.
        return 1 + 1 + entry.digestSize + 4 + heldBytes(entry).size();
    };
    for (const Entry& entry : sayings_)
        bytes += entry.gone ? 0 : 16 + entryBytes(entry);
    for (auto it = others_.cbegin(); it != others_.cend(); ++it)
        bytes += 4 + it.key().size() * 2 + entryBytes(*it);

    QByteArray out;
    out.reserve(bytes);
    out.append(header);
    putNumber(out, quint32(size()));
    const auto putRest = [&](const Entry& entry) {
        out.append(char(entry.digestSize));
        out.append(entry.digestView());
        const QByteArrayView fields = heldBytes(entry);
        putNumber(out, quint32(fields.size()));
        out.append(fields);
    };
    for (const Entry& entry : sayings_) {
        if (entry.gone)
            continue;
        out.append(char(entry.tagOnly ? 2 : 1));
        out.append(entry.id.toRfc4122());
        putRest(entry);
    }
    for (auto it = others_.cbegin(); it != others_.cend(); ++it) {
        out.append(char(0));
        putNumber(out, quint32(it.key().size()));
        out.append(toUnits(it.key()));
        putRest(*it);
    }
    return out;
}

// Reads what toBytes() wrote, or returns nothing and puts the reason in why, which must not be
// null. Records are built in a separate object, so a refusal halfway leaves no partial result.
std::optional<KeptRecords> KeptRecords::fromBytes(const QByteArray& bytes, QString* why)
{
    const auto refuse = [&](const QString& reason) -> std::optional<KeptRecords> {
        *why = reason;
        return std::nullopt;
    };
    if (!bytes.startsWith(header))
        return refuse(QStringLiteral("it does not begin as kept records do"));
    // Where a record's fields lie is held in 32 bits.
    if (bytes.size() > std::numeric_limits<qint32>::max())
        return refuse(QStringLiteral("it is too large"));
    Reader reader(QByteArrayView(bytes).sliced(header.size()));
    const std::optional<quint32> count = reader.number<quint32>();
    if (!count)
        return refuse(QStringLiteral("it ends early"));
    // Each record takes at least 10 bytes, so a larger count cannot be true.
    if (qsizetype(*count) > bytes.size() / 10)
        return refuse(QStringLiteral("it counts more records than it could hold"));

    KeptRecords kept;
    // Entries will refer to their fields by offset into this buffer instead of holding copies, so
    // it has to stay with the object.
    kept.loaded_ = bytes;
    // Room for as many sayings as the bytes could hold, at 22 bytes or more each.
    const qsizetype room = std::min(qsizetype(*count), bytes.size() / 22);
    kept.sayings_.reserve(room);
    HeapRoom::prepare(kept.sayings_.data(), size_t(room) * sizeof(Entry));
    // Sizing the index while the list is still empty avoids rebuilding it as records are read:
    // room for 100 gives 256 slots.
    kept.rebuildIndex(room);
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint8> naming = reader.number<quint8>();
        if (!naming)
            return refuse(QStringLiteral("it ends early"));
        Entry* entry = nullptr;
        if (*naming == 1 || *naming == 2) {
            const auto id = reader.take(16);
            if (!id)
                return refuse(QStringLiteral("it ends early"));
            entry = kept.addNewSaying(QUuid::fromRfc4122(*id));
            if (!entry)
                return refuse(QStringLiteral("it holds a record twice"));
            entry->tagOnly = *naming == 2;
        } else if (*naming == 0) {
            const std::optional<quint32> size = reader.number<quint32>();
            // The length counts UTF-16 units, so twice as many bytes are taken. It is checked
            // against the whole size before it is doubled.
            const auto nameBytes = size && *size <= quint32(bytes.size()) ? reader.take(2 * qsizetype(*size))
                                                                            : std::nullopt;
            if (!nameBytes)
                return refuse(QStringLiteral("it ends early"));
            const QString name = fromUnits(*nameBytes);
            // A saying's id is always kept as one.
            if (sayingID(name))
                return refuse(QStringLiteral("a saying's id is kept as a name"));
            if (kept.others_.contains(name))
                return refuse(QStringLiteral("it holds a record twice"));
            entry = &kept.others_[name];
        } else {
            return refuse(QStringLiteral("a record is named in an unknown way"));
        }
        const std::optional<quint8> digestSize = reader.number<quint8>();
        const auto digest = digestSize ? reader.take(*digestSize) : std::nullopt;
        if (!digest)
            return refuse(QStringLiteral("it ends early"));
        if (!digest->isEmpty() && !isDigestSize(digest->size()))
            return refuse(QStringLiteral("a record's digest is of no known kind"));
        kept.setDigest(*entry, *digest);
        const std::optional<quint32> fieldsSize = reader.number<quint32>();
        // Taken after the fields size is read and before the fields are, so it marks their first
        // byte. The reader starts past the header, whose size is added back to give an offset into
        // loaded_.
        const qsizetype at = header.size() + reader.at();
        if (!fieldsSize || !reader.take(qsizetype(*fieldsSize)))
            return refuse(QStringLiteral("it ends early"));
        if (entry->tagOnly && *fieldsSize % 2 != 0)
            return refuse(QStringLiteral("a change tag is not UTF-16"));
        entry->at = qint32(at);
        entry->fieldsSize = qint32(*fieldsSize);
    }
    // The count and the bytes must agree both ways: too few bytes fail in the loop, and leftover
    // ones fail here.
    if (!reader.atEnd())
        return refuse(QStringLiteral("bytes follow the last record"));
    return kept;
}

// Compares content, not storage: list order, digested walks and whether fields are held whole or
// as a tag make no difference, since fieldsOf() gives the full bytes either way.
bool operator==(const KeptRecords& a, const KeptRecords& b)
{
    // With equal counts and no name held twice, finding each of a's records in b is enough; b
    // cannot have an extra one.
    if (a.sayingCount_ != b.sayingCount_ || a.others_.size() != b.others_.size())
        return false;
    const auto same = [&](const KeptRecords::Entry& x, const KeptRecords::Entry& y) {
        return x.digestView() == y.digestView() && a.fieldsOf(x) == b.fieldsOf(y);
    };
    for (const KeptRecords::Entry& entry : a.sayings_) {
        if (entry.gone)
            continue;
        const qsizetype at = b.position(entry.id);
        if (at < 0 || !same(entry, b.sayings_.at(at)))
            return false;
    }
    for (auto it = a.others_.cbegin(); it != a.others_.cend(); ++it) {
        const auto other = b.others_.constFind(it.key());
        if (other == b.others_.cend() || !same(*it, *other))
            return false;
    }
    return true;
}

} // namespace quillet
