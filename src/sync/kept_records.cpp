#include "kept_records.h"

#include "core/uuid_text.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace quillet {

namespace {

constexpr QCryptographicHash::Algorithm currentKind = QCryptographicHash::Blake2b_160;
constexpr QCryptographicHash::Algorithm olderKind = QCryptographicHash::Sha256;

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
    const std::array<char, 36> canonical = uuidTextBytes(*id);
    if (name != QLatin1StringView(canonical.data(), qsizetype(canonical.size())))
        return std::nullopt;
    return id;
}

const KeptRecords::Entry* KeptRecords::find(const QString& name) const
{
    if (const std::optional<QUuid> id = sayingID(name)) {
        const auto it = sayings_.constFind(*id);
        return it == sayings_.cend() ? nullptr : &*it;
    }
    const auto it = others_.constFind(name);
    return it == others_.cend() ? nullptr : &*it;
}

KeptRecords::Entry* KeptRecords::find(const QString& name)
{
    if (const std::optional<QUuid> id = sayingID(name)) {
        const auto it = sayings_.find(*id);
        return it == sayings_.end() ? nullptr : &*it;
    }
    const auto it = others_.find(name);
    return it == others_.end() ? nullptr : &*it;
}

QByteArray KeptRecords::fieldsOf(const Entry& entry) const
{
    if (entry.at < 0)
        return entry.fields;
    return loaded_.sliced(entry.at, entry.fieldsSize);
}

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

void KeptRecords::remember(const QString& name, const QByteArray& systemFields,
                           const std::optional<QByteArray>& digest)
{
    Entry* entry = find(name);
    if (!entry) {
        if (const std::optional<QUuid> id = sayingID(name))
            entry = &sayings_[*id];
        else
            entry = &others_[name];
    }
    entry->fields = systemFields;
    entry->at = -1;
    entry->fieldsSize = 0;
    setDigest(*entry, digest ? QByteArrayView(*digest) : QByteArrayView());
}

void KeptRecords::forgetDigest(const QString& name)
{
    if (Entry* entry = find(name))
        setDigest(*entry, {});
}

void KeptRecords::forgetDigests(const std::function<bool(const QString& name)>& gone)
{
    for (auto it = sayings_.begin(); it != sayings_.end(); ++it) {
        if (it->digestSize != 0 && gone(uuidText(it.key())))
            setDigest(*it, {});
    }
    for (auto it = others_.begin(); it != others_.end(); ++it) {
        if (it->digestSize != 0 && gone(it.key()))
            setDigest(*it, {});
    }
}

void KeptRecords::forget(const QString& name)
{
    if (Entry* entry = find(name))
        setDigest(*entry, {});
    if (const std::optional<QUuid> id = sayingID(name))
        sayings_.remove(*id);
    else
        others_.remove(name);
}

void KeptRecords::clear()
{
    sayings_.clear();
    others_.clear();
    loaded_.clear();
    digests_ = 0;
    metDigests_ = 0;
}

void KeptRecords::beginWalk()
{
    ++walk_;
    metDigests_ = 0;
}

bool KeptRecords::meet(Entry* entry, QByteArrayView payload, Digester& digester)
{
    if (!entry)
        return false;
    if (entry->walk != walk_) {
        entry->walk = walk_;
        if (entry->digestSize != 0)
            ++metDigests_;
    }
    if (entry->digestSize == 0)
        return false;
    if (digester.digest(payload, entry->digestSize) != entry->digestView())
        return false;
    if (entry->digestSize != digestSize)
        setDigest(*entry, digester.digest(payload));
    return true;
}

bool KeptRecords::meet(const QUuid& sayingID, QByteArrayView payload, Digester& digester)
{
    const auto it = sayings_.find(sayingID);
    return meet(it == sayings_.end() ? nullptr : &*it, payload, digester);
}

bool KeptRecords::meet(const QString& name, QByteArrayView payload, Digester& digester)
{
    return meet(find(name), payload, digester);
}

void KeptRecords::meet(const QString& name)
{
    Entry* entry = find(name);
    if (entry && entry->walk != walk_) {
        entry->walk = walk_;
        if (entry->digestSize != 0)
            ++metDigests_;
    }
}

QStringList KeptRecords::unmet() const
{
    QStringList names;
    if (metDigests_ == digests_)
        return names;
    forEach([&](const QString& name, const Entry& entry) {
        if (entry.digestSize != 0 && entry.walk != walk_)
            names.append(name);
    });
    return names;
}

void KeptRecords::forEach(const std::function<void(const QString& name, const Entry& entry)>& visit) const
{
    for (auto it = sayings_.cbegin(); it != sayings_.cend(); ++it)
        visit(uuidText(it.key()), *it);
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

QByteArray KeptRecords::toBytes() const
{
    qsizetype bytes = header.size() + 4;
    const auto entryBytes = [](const Entry& entry) {
        return 1 + 1 + entry.digestSize + 4 + (entry.at < 0 ? entry.fields.size() : entry.fieldsSize);
    };
    for (const Entry& entry : sayings_)
        bytes += 16 + entryBytes(entry);
    for (auto it = others_.cbegin(); it != others_.cend(); ++it)
        bytes += 4 + it.key().size() * 3 + entryBytes(*it);

    QByteArray out;
    out.reserve(bytes);
    out.append(header);
    putNumber(out, quint32(size()));
    const auto putRest = [&](const Entry& entry) {
        out.append(char(entry.digestSize));
        out.append(entry.digestView());
        if (entry.at < 0) {
            putNumber(out, quint32(entry.fields.size()));
            out.append(entry.fields);
        } else {
            putNumber(out, quint32(entry.fieldsSize));
            out.append(QByteArrayView(loaded_).sliced(entry.at, entry.fieldsSize));
        }
    };
    for (auto it = sayings_.cbegin(); it != sayings_.cend(); ++it) {
        out.append(char(1));
        out.append(it.key().toRfc4122());
        putRest(*it);
    }
    for (auto it = others_.cbegin(); it != others_.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        out.append(char(0));
        putNumber(out, quint32(name.size()));
        out.append(name);
        putRest(*it);
    }
    return out;
}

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
    kept.loaded_ = bytes;
    kept.sayings_.reserve(*count);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint8> naming = reader.number<quint8>();
        if (!naming)
            return refuse(QStringLiteral("it ends early"));
        Entry* entry = nullptr;
        if (*naming == 1) {
            const auto id = reader.take(16);
            if (!id)
                return refuse(QStringLiteral("it ends early"));
            const QUuid sayingID = QUuid::fromRfc4122(*id);
            if (kept.sayings_.contains(sayingID))
                return refuse(QStringLiteral("it holds a record twice"));
            entry = &kept.sayings_[sayingID];
        } else if (*naming == 0) {
            const std::optional<quint32> size = reader.number<quint32>();
            const auto nameBytes = size ? reader.take(qsizetype(*size)) : std::nullopt;
            if (!nameBytes)
                return refuse(QStringLiteral("it ends early"));
            const QString name = utf8.decode(*nameBytes);
            if (utf8.hasError())
                return refuse(QStringLiteral("a record's name is not UTF-8"));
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
        const qsizetype at = header.size() + reader.at();
        if (!fieldsSize || !reader.take(qsizetype(*fieldsSize)))
            return refuse(QStringLiteral("it ends early"));
        entry->at = qint32(at);
        entry->fieldsSize = qint32(*fieldsSize);
    }
    if (!reader.atEnd())
        return refuse(QStringLiteral("bytes follow the last record"));
    return kept;
}

bool operator==(const KeptRecords& a, const KeptRecords& b)
{
    if (a.sayings_.size() != b.sayings_.size() || a.others_.size() != b.others_.size())
        return false;
    const auto same = [&](const KeptRecords::Entry& x, const KeptRecords::Entry* y) {
        return y && x.digestView() == y->digestView() && a.fieldsOf(x) == b.fieldsOf(*y);
    };
    for (auto it = a.sayings_.cbegin(); it != a.sayings_.cend(); ++it) {
        const auto other = b.sayings_.constFind(it.key());
        if (!same(*it, other == b.sayings_.cend() ? nullptr : &*other))
            return false;
    }
    for (auto it = a.others_.cbegin(); it != a.others_.cend(); ++it) {
        const auto other = b.others_.constFind(it.key());
        if (!same(*it, other == b.others_.cend() ? nullptr : &*other))
            return false;
    }
    return true;
}

} // namespace quillet
