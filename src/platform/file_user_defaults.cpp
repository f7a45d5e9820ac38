/*
 * Keeps a suite's settings in memory as encoded JSON entries and carries each change through to
 * the file. Reads look at the launch arguments first, then at the memory copy. Both setting and
 * removing go through update, which takes the lock, reads the file again, applies the one key and
 * writes when needed. The result then goes to adopt, which swaps the memory copy and signals the
 * keys that now read differently. Entries are decoded only when read, so one that cannot be
 * understood here still passes through a write unchanged.
 */
#include "file_user_defaults.h"

#include "launch_arguments.h"

#include "core/clock.h"
#include "core/json.h"
#include "platform/log.h"
#include "core/safe_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>

namespace quillet {

namespace {

// A lock is held only for one read and one write; waiting longer means something is wrong.
constexpr int lockTimeoutMs = 3000;

QString typeName(const UserDefaults::Value& value)
{
    // The numbers follow the order of the alternatives in UserDefaults::Value; reordering those
    // would mislabel what is saved.
    switch (value.index()) {
    case 0:
        return QStringLiteral("bool");
    case 1:
        return QStringLiteral("int");
    case 2:
        return QStringLiteral("double");
    case 3:
        return QStringLiteral("string");
    case 4:
        return QStringLiteral("data");
    default:
        return QStringLiteral("list");
    }
}

QJsonValue encodedValue(const UserDefaults::Value& value)
{
    return std::visit(
        [](const auto& v) -> QJsonValue {
            using T = std::decay_t<decltype(v)>;
            // JSON has no type for raw bytes, so they travel as base64 text; the "data" type name
            // tells them apart from a string.
            if constexpr (std::is_same_v<T, QByteArray>)
                return QString::fromLatin1(v.toBase64());
            else if constexpr (std::is_same_v<T, QStringList>)
                return QJsonArray::fromStringList(v);
            else
                return QJsonValue(v);
        },
        value);
}

// Turns a stored entry back into a value. An entry that is no object, has an unknown type such as
// "date", or holds a value that does not fit its type gives nothing, so the key reads as unset.
std::optional<UserDefaults::Value> decodedEntry(const QJsonValue& entry)
{
    if (!entry.isObject())
        return std::nullopt;
    const QJsonObject object = entry.toObject();
    const std::optional<QString> type = json::toString(object.value(QLatin1String("type")));
    const QJsonValue value = object.value(QLatin1String("value"));
    if (!type)
        return std::nullopt;
    if (*type == QLatin1String("bool")) {
        if (const auto b = json::toBool(value))
            return UserDefaults::Value(*b);
    } else if (*type == QLatin1String("int")) {
        if (const auto i = json::toInteger(value))
            return UserDefaults::Value(*i);
    } else if (*type == QLatin1String("double")) {
        if (const auto d = json::toNumber(value))
            return UserDefaults::Value(*d);
    } else if (*type == QLatin1String("string")) {
        if (const auto s = json::toString(value))
            return UserDefaults::Value(*s);
    } else if (*type == QLatin1String("data")) {
        if (const auto s = json::toString(value)) {
            // Broken base64 gives nothing here; without this option the decoder would skip bad
            // characters and return altered bytes.
            const auto decoded = QByteArray::fromBase64Encoding(s->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return UserDefaults::Value(*decoded);
        }
    } else if (*type == QLatin1String("list")) {
        if (const auto l = json::toStringList(value))
            return UserDefaults::Value(*l);
    }
    return std::nullopt;
}

enum class FileState { present, missing, damaged };

// A process killed while it removed a stale lock leaves "name.lock.rmlock" behind, and one
// killed while removing that leaves "name.lock.rmlock.rmlock", and so on. Like a stale temporary
// file, one that nobody has touched for this long is nobody's work in progress.
constexpr qint64 staleSeconds = 60;

void removeStaleLockLeftovers(const QString& lockPath)
{
    const QFileInfo lock(lockPath);
    static const QRegularExpression leftover(QStringLiteral("^(\\.rmlock)+$"));
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-staleSeconds);
    const QFileInfoList candidates = lock.absoluteDir().entryInfoList(
        {lock.fileName() + QStringLiteral(".rmlock*")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& candidate : candidates) {
        // The wildcard also lets through names such as "a.json.lock.rmlock2". The part after the
        // lock's own name must be whole ".rmlock" repeats, so "a.json.lock.rmlock.rmlock" goes and
        // the other stays.
        if (!leftover.match(QStringView(candidate.fileName()).sliced(lock.fileName().size())).hasMatch())
            continue;
        if (candidate.lastModified().toUTC() < cutoff)
            QFile::remove(candidate.absoluteFilePath());
    }
}

// Why the settings file's lock could not be taken, for the log.
QString lockFailure(const QLockFile& lock, int systemError, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("Another process holds the lock of the settings file %1.").arg(path);
    case QLockFile::PermissionError:
        return SafeFile::describe(EACCES, folder);
    default: {
        // Qt gives no reason when the lock file could not be written (a full disk, as a rule):
        // the system's may say.
        const QString described = SafeFile::describe(systemError, folder);
        if (!described.isEmpty())
            return described;
        return QStringLiteral("The lock of the settings file %1 could not be made.").arg(path);
    }
    }
}

} // namespace

QString FileUserDefaults::folder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With an empty base the path would become relative to the working folder.
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1String("/.config");
    return QDir(base).filePath(QStringLiteral("quillet"));
}

std::unique_ptr<FileUserDefaults> FileUserDefaults::standard(const QStringList& arguments)
{
    return std::make_unique<FileUserDefaults>(QDir(folder()).filePath(standardSuiteName + QLatin1String(".json")),
                                              argumentDomain(arguments));
}

std::unique_ptr<FileUserDefaults> FileUserDefaults::suite(const QString& name)
{
    // The first character cannot be a dot, which rules out ".." and hidden files. One character
    // plus 199 more, with ".json.lock" added, makes 210, under the usual limit of 255 bytes for a
    // file name.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,199}$"));
    // The standard name is refused because that file would otherwise open without its launch
    // arguments in front.
    if (name == standardSuiteName || !plainName.match(name).hasMatch())
        return nullptr;
    return std::make_unique<FileUserDefaults>(QDir(folder()).filePath(name + QLatin1String(".json")));
}

QHash<QString, QString> FileUserDefaults::argumentDomain(const QStringList& arguments)
{
    return LaunchArguments::parse(arguments).keys;
}

FileUserDefaults::FileUserDefaults(const QString& filePath, QHash<QString, QString> arguments, QObject* parent)
    : UserDefaults(parent), path_(filePath), arguments_(std::move(arguments))
{
    // A damaged file reads as empty here; it is set aside before the first write.
    if (const std::optional<QJsonObject> entries = readFile())
        entries_ = *entries;
}

// A missing file gives an empty object, while one that cannot be read or parsed gives nothing.
// Callers depend on the difference: update sets the file aside only in the second case.
std::optional<QJsonObject> FileUserDefaults::readFile() const
{
    const SafeFile::ReadResult read = SafeFile::read(path_);
    if (read.status == SafeFile::ReadResult::Status::missing)
        return QJsonObject();
    QString error = read.error;
    if (read.ok()) {
        const std::optional<QJsonValue> document = json::parse(read.bytes, &error);
        if (document && document->isObject())
            return document->toObject();
        if (document)
            error = QStringLiteral("The file does not hold an object.");
    }
    qCCritical(lcPlatform, "Could not read the settings file %s: %s", qUtf8Printable(path_), qUtf8Printable(error));
    return std::nullopt;
}

std::optional<UserDefaults::Value> FileUserDefaults::storedValue(const QJsonObject& entries, const QString& key) const
{
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return std::nullopt;
    return decodedEntry(*it);
}

// A launch argument hides the stored value and is a string whatever the stored type: with 5 stored
// as an int and "7" given at launch, the answer is the string "7". Setting such a key still
// changes the file, but not what is read here.
std::optional<UserDefaults::Value> FileUserDefaults::value(const QString& key) const
{
    const auto argument = arguments_.constFind(key);
    if (argument != arguments_.constEnd())
        return Value(*argument);
    return storedValue(entries_, key);
}

void FileUserDefaults::setValue(const QString& key, const Value& value)
{
    // JSON cannot express infinity or NaN, so the old value stays.
    if (std::holds_alternative<double>(value) && !std::isfinite(std::get<double>(value))) {
        qCCritical(lcPlatform, "The setting %s was not changed: a number must be finite.", qUtf8Printable(key));
        return;
    }
    update(key, QJsonObject{{QStringLiteral("type"), typeName(value)}, {QStringLiteral("value"), encodedValue(value)}});
}

void FileUserDefaults::remove(const QString& key)
{
    update(key, std::nullopt);
}

void FileUserDefaults::update(const QString& key, const std::optional<QJsonObject>& entry)
{
    // The memory copy is the starting point when the lock is not had or the file is damaged; a
    // successful read replaces it.
    QJsonObject next = entries_;
    const auto change = [&](QJsonObject& entries) {
        if (entry)
            entries.insert(key, *entry);
        else
            entries.remove(key);
    };

    // The lock file lives in this folder, so the folder has to exist first.
    SafeFile::makeFolder(QFileInfo(path_).absolutePath());
    const QString lockPath = path_ + QLatin1String(".lock");
    QLockFile lock(lockPath);
    // Cleared so that an error left by an earlier call is not reported as the reason the lock
    // failed.
    errno = 0;
    if (!lock.tryLock(lockTimeoutMs)) {
        // Keep the change for this run rather than risk writing over another process's change.
        qCCritical(lcPlatform, "Could not save the setting %s: %s", qUtf8Printable(key),
                   qUtf8Printable(lockFailure(lock, errno, path_)));
        change(next);
        unsaved_.insert(key);
        adopt(next);
        return;
    }
    removeStaleLockLeftovers(lockPath);

    // Start from the file as it is now, so that keys other processes wrote in the meantime stay.
    bool writable = true;
    if (const std::optional<QJsonObject> onDisk = readFile()) {
        next = *onDisk;
    } else {
        QString error;
        if (!SafeFile::setAside(path_, clock::now(), &error)) {
            qCCritical(lcPlatform, "Could not set the settings file %s aside, so it is left as it is: %s",
                       qUtf8Printable(path_), qUtf8Printable(error));
            // The damaged file could not be moved away, so writing now would destroy its contents.
            // The change then lives in memory only.
            writable = false;
        }
    }
    // Setting an equal entry, or removing a key that is absent, skips the write and still counts
    // as saved.
    const bool alreadyThere = entry ? next.value(key) == QJsonValue(*entry) : !next.contains(key);
    change(next);
    bool saved = writable && alreadyThere;
    if (writable && !alreadyThere) {
        QString error;
        saved = SafeFile::write(path_, json::write(next, json::Layout::pretty, json::Slashes::plain), &error);
        if (!saved)
            qCCritical(lcPlatform, "Could not save the settings file %s: %s", qUtf8Printable(path_),
                       qUtf8Printable(error));
    }
    if (saved)
        unsaved_.remove(key);
    else
        unsaved_.insert(key);
    // Adopted even when the write failed, so this run goes on with the new value while isSaved
    // answers false for the key.
    adopt(next);
}

void FileUserDefaults::adopt(const QJsonObject& next)
{
    // The new entries are in place before any signal goes out, so a listener that reads the key
    // gets the new value.
    const QJsonObject previous = std::exchange(entries_, next);
    QStringList keys = previous.keys();
    // Collects the keys of both sides: going from {a, b} to {b, c} checks a, b and c, so removed
    // and added keys are noticed too, including those another process changed in the file.
    for (const QString& key : next.keys()) {
        if (!previous.contains(key))
            keys.append(key);
    }
    for (const QString& key : std::as_const(keys)) {
        if (arguments_.contains(key))
            continue; // the launch argument is what is seen under this key
        // Compares decoded values, so an unreadable entry equals an absent one and dropping it
        // signals nothing.
        if (storedValue(previous, key) != storedValue(entries_, key))
            emit changed(key);
    }
}

} // namespace quillet
