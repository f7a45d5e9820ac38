/*
 * Turns each thing sync remembers into bytes and back. Saves go through write(). Reads go through
 * read() and then a parser for the form, and whichever of the two fails hands the file to
 * setAside(), so a getter answers nothing for a damaged file just as for a missing one. The refill
 * mark is the exception: its presence alone carries meaning, so it is looked at directly and left
 * where it is. The object holds only the folder path, so each getter reads the disk again.
 */
#include "sync_memory.h"

#include "sync_log.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace quillet {

namespace {

// Gives nothing for a value that is not a string or not valid base64. An empty string is valid and
// gives empty bytes, so callers must test the optional and not the size.
std::optional<QByteArray> fromBase64(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    // Decoded in place: base64 text is never longer than the bytes it stands for.
    QByteArray bytes = value.toString().toLatin1();
    // Without the abort option Qt skips characters outside the alphabet and decodes the rest,
    // which would turn a damaged archive or token into different bytes that look fine.
    const auto decoded = QByteArray::fromBase64Encoding(std::move(bytes), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

const QString fieldsKey = QStringLiteral("fields");
const QString digestKey = QStringLiteral("digest");
// Earlier versions kept SHA-256 digests.
constexpr qsizetype jsonDigestSize = KeptRecords::olderDigestSize;

} // namespace

bool SyncMemory::keep(const KeptRecords& records) const
{
    return write(recordsFileName, records.toBytes());
}

void SyncMemory::keep(const std::optional<ServerChangeToken>& place) const
{
    // An absent token does not erase the kept one; that takes forgetPlace().
    if (!place)
        return;
    // The token is raw bytes, which a JSON string cannot carry, hence base64. The result of the
    // write is dropped: after a failure the older token stays and only the log tells.
    const QJsonObject object{{QStringLiteral("changeToken"), base64(place->data)}};
    write(placeFileName, json::write(object, json::Layout::compact));
}

void SyncMemory::forgetPlace() const
{
    QFile file(path(placeFileName));
    // Tested first because remove() also fails for a file that is not there, and that case is no
    // trouble worth a warning.
    if (file.exists() && !file.remove())
        qCWarning(lcSync, "What sync remembers could not be removed: %s", qUtf8Printable(file.errorString()));
}

bool SyncMemory::keep(const SyncEngine::State::Serialization& state) const
{
    return write(stateFileName, state.toJson());
}

// Each call with needed set replaces the whole mark, so a later call without listsWhole takes back
// an earlier claim that the lists were whole. Without needed, listsWhole has no effect.
bool SyncMemory::keepRefill(bool needed, bool listsWhole) const
{
    if (needed) {
        QJsonObject mark{{QStringLiteral("refill"), true}};
        // Written only when true. refillHoldsBack() takes a missing key as "not whole", so a plain
        // mark holds deletions back.
        if (listsWhole)
            mark.insert(QStringLiteral("listsWhole"), true);
        return write(refillFileName, json::write(mark, json::Layout::compact));
    }
    QFile file(path(refillFileName));
    if (file.exists() && !file.remove()) {
        qCWarning(lcSync, "What sync remembers could not be removed: %s", qUtf8Printable(file.errorString()));
        // The mark still stands, so needsRefill() goes on answering true; the caller must not take
        // the refill as settled.
        return false;
    }
    return true;
}

bool SyncMemory::needsRefill() const
{
    // Only its presence matters: a mark that cannot be read still holds deletions back.
    const QFileInfo info(path(refillFileName));
    // exists() follows links and is false for one whose target is gone; the second test makes such
    // a link count as a mark too.
    return info.exists() || info.isSymLink();
}

bool SyncMemory::refillHoldsBack() const
{
    if (!needsRefill())
        return false;
    // Read without setting it aside: the mark must stay whatever it holds.
    const SafeFile::ReadResult file = SafeFile::read(path(refillFileName), 1024);
    // A mark that is too large, unreadable or not JSON becomes nothing here, which the next line
    // treats as holding back.
    const std::optional<QJsonValue> mark = file.ok() ? json::parse(file.bytes) : std::nullopt;
    // Only a listsWhole that is the JSON value true lifts the hold. {"refill": true} gives true
    // here, {"refill": true, "listsWhole": true} gives false, and "listsWhole": "true" as a string
    // still gives true.
    return !(mark && mark->isObject() && mark->toObject().value(QStringLiteral("listsWhole")) == QJsonValue(true));
}

// Goes through records(), so it costs a read of the whole records file and sets a damaged one
// aside as well.
std::optional<QHash<QString, QByteArray>> SyncMemory::systemFields() const
{
    const std::optional<KeptRecords> kept = records();
    if (!kept)
        return std::nullopt;
    return kept->systemFieldsByName();
}

std::optional<KeptRecords> SyncMemory::records() const
{
    const std::optional<QByteArray> bytes = read(recordsFileName, recordsLimit);
    if (!bytes)
        return std::nullopt;
    // The leading bytes choose the parser. Whatever lacks the header is tried as JSON, so a file
    // that is neither form is set aside by recordsOfJson().
    if (!bytes->startsWith(KeptRecords::header))
        return recordsOfJson(*bytes);
    QString why;
    std::optional<KeptRecords> records = KeptRecords::fromBytes(*bytes, &why);
    if (!records)
        setAside(recordsFileName, why);
    return records;
}

// All or nothing: the first entry that does not fit sets the whole file aside and drops the
// records already gathered, so a caller never gets part of a list.
std::optional<KeptRecords> SyncMemory::recordsOfJson(const QByteArray& bytes) const
{
    const std::optional<QJsonValue> document = json::parse(bytes);
    if (!document || !document->isObject()) {
        setAside(recordsFileName, QStringLiteral("it is not a JSON object"));
        return std::nullopt;
    }
    KeptRecords records;
    const QJsonObject object = document->toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // An archive alone, as older files hold every record, or the archive with its digest.
        std::optional<QByteArray> archive;
        // Stays empty for an entry that is an archive alone; remember() is then told that no
        // digest is known.
        std::optional<QByteArray> digest;
        if (it->isObject()) {
            const QJsonObject entry = it->toObject();
            // An object must have exactly two keys. With one or three, both values stay empty and
            // the entry is refused below.
            if (entry.size() == 2) {
                archive = fromBase64(entry.value(fieldsKey));
                digest = fromBase64(entry.value(digestKey));
            }
            // A missing or wrongly sized digest clears the archive too, so the single test below
            // catches each way an entry can be bad.
            if (!digest || digest->size() != jsonDigestSize)
                archive.reset();
        } else {
            archive = fromBase64(*it);
        }
        if (!archive) {
            setAside(recordsFileName, QStringLiteral("a record's fields are not base64 text"));
            return std::nullopt;
        }
        records.remember(it.key(), *archive, digest);
    }
    return records;
}

std::optional<SyncEngine::State::Serialization> SyncMemory::state() const
{
    const std::optional<QByteArray> bytes = read(stateFileName, SyncEngine::State::Serialization::limit);
    if (!bytes)
        return std::nullopt;
    QString error;
    // fromJson() does the checking and puts the reason for a refusal in error, which ends up in
    // the log line.
    auto state = SyncEngine::State::Serialization::fromJson(*bytes, &error);
    if (!state)
        setAside(stateFileName, error);
    return state;
}

std::optional<ServerChangeToken> SyncMemory::place() const
{
    const std::optional<QByteArray> bytes = read(placeFileName, placeLimit);
    if (!bytes)
        return std::nullopt;
    const std::optional<QJsonValue> document = json::parse(*bytes);
    // Exactly one key is allowed. {"changeToken": "AQI="} gives a token of the two bytes 01 02; a
    // second key beside it, or text that is not base64, falls through to setAside().
    if (document && document->isObject() && document->toObject().size() == 1) {
        if (const auto token = fromBase64(document->toObject().value(QStringLiteral("changeToken"))))
            return ServerChangeToken{*token};
    }
    setAside(placeFileName, QStringLiteral("it holds no change token"));
    return std::nullopt;
}

QString SyncMemory::path(QLatin1StringView name) const
{
    return QDir(folder_).filePath(name);
}

// A failure ends here as a log line and false, which lets the void keep() ignore it.
bool SyncMemory::write(QLatin1StringView name, const QByteArray& bytes) const
{
    QString error;
    if (SafeFile::write(path(name), bytes, &error))
        return true;
    qCCritical(lcSync, "What sync remembers could not be saved: %s", qUtf8Printable(error));
    return false;
}

std::optional<QByteArray> SyncMemory::read(QLatin1StringView name, qsizetype limit) const
{
    SafeFile::ReadResult file = SafeFile::read(path(name), limit);
    // Moved by hand because a member of a local is not moved on return by itself; a records file
    // can be many megabytes.
    if (file.ok())
        return std::move(file.bytes);
    // A missing file is the normal state before the first save, so it is neither logged nor set
    // aside.
    if (file.status != SafeFile::ReadResult::Status::missing)
        setAside(name, file.error);
    return std::nullopt;
}

// Called both for files that could not be read and for files whose content was refused. Once the
// file is out of the way, the next read finds it missing and stays quiet, and the next save starts
// afresh.
void SyncMemory::setAside(QLatin1StringView name, const QString& why) const
{
    QString error;
    if (const auto kept = SafeFile::setAside(path(name), clock::now(), &error))
        qCWarning(lcSync, "What sync remembered could not be read (%s); the file was set aside as %s.",
                  qUtf8Printable(why), qUtf8Printable(*kept));
    else
        qCWarning(lcSync, "What sync remembered could not be read (%s) nor set aside: %s", qUtf8Printable(why),
                  qUtf8Printable(error));
}

} // namespace quillet
