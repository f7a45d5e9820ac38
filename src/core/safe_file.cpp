#include "safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace quillet::SafeFile {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

bool makeFolder(const QString& path, QString* error)
{
    // Find the nearest folder that exists, then make the missing ones below it, outermost first.
    QStringList missing;
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo(folder).isDir()) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& each : missing) {
        if (!QDir().mkdir(each, ownerOnly | QFileDevice::ExeOwner) && !QFileInfo(each).isDir()) {
            if (error)
                *error = QStringLiteral("The folder %1 could not be created.").arg(each);
            return false;
        }
    }
    return true;
}

bool write(const QString& path, const QByteArray& bytes, QString* error, Access access)
{
    const QFileInfo info(path);
    if (!makeFolder(info.absolutePath(), error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The new file would take the old one's mode (or 0644); a file the user keeps to themselves
    // is narrowed on its next write too.
    if (access == Access::owner && !file.setPermissions(ownerOnly)) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

ReadResult read(const QString& path, qint64 maxBytes)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        result.status = ReadResult::Status::missing;
        result.error = QStringLiteral("The file does not exist.");
        return result;
    }
    if (!info.isFile()) {
        result.status = ReadResult::Status::notRegularFile;
        result.error = QStringLiteral("This is not a regular file.");
        return result;
    }
    if (info.size() > maxBytes) {
        result.status = ReadResult::Status::tooLarge;
        result.error = QStringLiteral("The file is too large.");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // Read one byte past the limit, in case the file grew after the size check.
    result.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        result.bytes.clear();
        return result;
    }
    if (result.bytes.size() > maxBytes) {
        result.status = ReadResult::Status::tooLarge;
        result.error = QStringLiteral("The file is too large.");
        result.bytes.clear();
        return result;
    }
    result.status = ReadResult::Status::ok;
    return result;
}

std::optional<QString> setAside(const QString& path, Date now, QString* error, const QString& nameLike)
{
    const QFileInfo info(path);
    const QFileInfo name(nameLike.isEmpty() ? info.fileName() : nameLike);
    const QString base = name.completeBaseName();
    const QString extension = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    const qint64 stamp = qint64(std::floor(now.secondsSince1970()));
    // Joined piece by piece: a chain of arg() calls would read a "%1" in a folder or file name
    // as a place marker.
    const QString stem =
        info.absolutePath() + QLatin1Char('/') + base + QLatin1String(".unreadable.") + QString::number(stamp);

    QString target = stem + extension;
    for (int counter = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++counter)
        target = stem + QLatin1Char('.') + QString::number(counter) + extension;

    // The copy holds the same words as the original: it is the user's alone however it was made.
    QFile original(path);
    if (QFile::rename(path, target) || original.copy(target)) {
        QFile::setPermissions(target, ownerOnly);
        return target;
    }
    if (error)
        *error = original.errorString();
    return std::nullopt;
}

} // namespace quillet::SafeFile
