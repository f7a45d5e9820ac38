/*
 * Builds the private folder from the outside in: the cache folder with ordinary permissions, then
 * the quillet folder, then the named one, each of the last two through makePrivate. The first step
 * that fails ends the work and leaves its reason in the caller's error text, if one was given.
 */
#include "platform/share_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Makes `path` a directory of ours with mode 0700: created so if missing, narrowed if it exists.
bool makePrivate(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no error yet; the checks below decide whether it can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("%1: %2").arg(path, qt_error_string(errno)));
    struct stat info {};
    // lstat does not follow a link, so a link to a directory fails the directory test below.
    if (::lstat(native.constData(), &info) != 0)
        return fail(error, QStringLiteral("%1: %2").arg(path, qt_error_string(errno)));
    if (!S_ISDIR(info.st_mode))
        return fail(error, QStringLiteral("%1: %2").arg(path, qt_error_string(ENOTDIR)));
    if (info.st_uid != ::getuid())
        return fail(error, QStringLiteral("%1: %2").arg(path, qt_error_string(EPERM)));
    // The mask includes the set-id and sticky bits, so 02700 is reset to 0700 as well.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(error, QStringLiteral("%1: %2").arg(path, qt_error_string(errno)));
    return true;
}

} // namespace

QString privateShareFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quillet");
}

std::optional<QString> makePrivateShareFolder(const QString& name, QString* error)
{
    const QString base = privateShareFolderPath();
    // mkdir creates one level only, so the parents must exist first.
    const QString cache = QFileInfo(base).absolutePath();
    std::error_code failure;
    std::filesystem::create_directories(QFile::encodeName(cache).toStdString(), failure);
    if (failure) {
        fail(error, QStringLiteral("%1: %2").arg(cache, QString::fromLocal8Bit(failure.message())));
        return std::nullopt;
    }
    if (!makePrivate(base, error))
        return std::nullopt;
    if (name.isEmpty())
        return base;
    const QString folder = base + QLatin1Char('/') + name;
    if (!makePrivate(folder, error))
        return std::nullopt;
    return folder;
}

} // namespace quillet
