#include "safe_file.h"

#include "heap_room.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <thread>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillet::SafeFile {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A write killed between its temporary file ("name.XXXXXX", QSaveFile's pattern) and the rename
// leaves the temporary file behind. One that nobody has written to for this long is not another
// writer's work in progress.
constexpr qint64 staleSeconds = 60;

void removeStaleTemporaryFiles(const QFileInfo& target)
{
    const QString name = target.fileName();
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-staleSeconds);
    const QFileInfoList candidates = target.absoluteDir().entryInfoList(
        {name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& candidate : candidates) {
        if (!suffix.match(QStringView(candidate.fileName()).sliced(name.size())).hasMatch())
            continue;
        if (candidate.lastModified().toUTC() < cutoff)
            QFile::remove(candidate.absoluteFilePath());
    }
}

// Bytes read in one go once the file turns out longer than it said.
constexpr qint64 readChunk = 64 * 1024;
// Reads at least this large get their buffer mapped in one step.
constexpr qint64 preparedRead = 1024 * 1024;

// Hands every byte on to the file, and asks the system to start writing each megabyte to the disk
// as soon as it is there, so that the flush before the rename waits for the last piece only
// instead of the whole file.
class WritebackDevice : public QIODevice {
public:
    explicit WritebackDevice(QFileDevice& file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        errno = 0;
        const qint64 written = file_.write(data, size);
        if (written < size && cause_ == 0)
            cause_ = errno;
        if (written <= 0)
            return written;
        written_ += written;
#ifdef Q_OS_LINUX
        constexpr qint64 piece = 1024 * 1024;
        if (written_ - started_ >= piece && file_.flush()) {
            // Only a start: the flush at the commit is what makes the file safe.
            sync_file_range(file_.handle(), started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
#endif
        return written;
    }

public:
    // The system's reason for the first piece the file did not take whole, or 0.
    int cause() const { return cause_; }

private:
    QFileDevice& file_;
    int cause_ = 0;
    qint64 written_ = 0;
    qint64 started_ = 0;
};

// Renaming over a file frees the old file's blocks there and then, which for a file of several
// megabytes takes about as long as writing it. While the old file is held open, that waits until it
// is let go of, which happens on a thread of its own. -1 when there is nothing worth holding.
int holdLargeFile(const QFileInfo& target)
{
#ifdef Q_OS_LINUX
    constexpr qint64 large = 1024 * 1024;
    if (target.isFile() && target.size() >= large)
        return ::open(QFile::encodeName(target.absoluteFilePath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#else
    Q_UNUSED(target);
#endif
    return -1;
}

void letGoLater(int file)
{
#ifdef Q_OS_LINUX
    if (file >= 0)
        std::thread([file] { ::close(file); }).detach();
#else
    Q_UNUSED(file);
#endif
}

} // namespace

QString describe(int systemError, const QString& folder)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("SafeFile", "The disk is full.");
    case EACCES:
    case EPERM:
    case EROFS:
        return QCoreApplication::translate("SafeFile", "The folder %1 cannot be written.")
            .arg(QDir::toNativeSeparators(folder));
    default:
        return QString();
    }
}

namespace {

QString reason(int systemError, const QString& folder, const QString& otherwise)
{
    const QString described = describe(systemError, folder);
    return described.isEmpty() ? otherwise : described;
}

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
        errno = 0;
        if (!QDir().mkdir(each, ownerOnly | QFileDevice::ExeOwner) && !QFileInfo(each).isDir()) {
            const int cause = errno;
            if (error)
                *error = reason(cause, QFileInfo(each).absolutePath(),
                                QCoreApplication::translate("SafeFile", "The folder %1 could not be created.")
                                    .arg(QDir::toNativeSeparators(each)));
            return false;
        }
    }
    return true;
}

bool write(const QString& path, const QByteArray& bytes, QString* error, Access access)
{
    return write(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error, access);
}

bool write(const QString& path, const std::function<bool(QIODevice&)>& writeTo, QString* error, Access access)
{
    const QFileInfo info(path);
    if (!makeFolder(info.absolutePath(), error))
        return false;
    // A link is written through: the file it points to is replaced, wherever it is (users link
    // their data into a folder another program keeps in step).
    const QFileInfo written(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
    const auto failed = [&](QSaveFile& file, int cause) {
        if (error)
            *error = reason(cause, written.absolutePath(), file.errorString());
        return false;
    };
    QSaveFile file(path);
    // Unbuffered: every piece goes to the system as it comes (the callers hand over large
    // pieces), so a failure is seen at the piece that caused it, with the system's reason.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int cause = errno;
        // A file its owner made read-only is refused before its folder is tried: the fault is
        // the file's, however writable the folder.
        if ((cause == EACCES || cause == EPERM) && written.exists() && !written.isWritable()) {
            if (error)
                *error = QCoreApplication::translate("SafeFile", "The file %1 cannot be written.")
                             .arg(QDir::toNativeSeparators(written.absoluteFilePath()));
            return false;
        }
        return failed(file, cause);
    }
    // The new file would take the old one's mode (or 0644). A file the user keeps to
    // themselves is narrowed on its next write too, but only in a place of our own: a file a
    // link points to is the user's, and keeps the mode they gave it.
    const bool ours = !info.isSymLink() || !written.exists();
    errno = 0;
    if (access == Access::owner && ours && !file.setPermissions(ownerOnly)) {
        const int cause = errno;
        file.cancelWriting();
        return failed(file, cause);
    }
    WritebackDevice writeback(file);
    errno = 0;
    if (!writeTo(writeback)) {
        const int cause = writeback.cause() ? writeback.cause() : errno;
        file.cancelWriting();
        return failed(file, cause);
    }
    const int oldFile = holdLargeFile(info);
    errno = 0;
    const bool committed = file.commit();
    const int cause = errno;
    letGoLater(oldFile);
    if (!committed)
        return failed(file, cause);
    removeStaleTemporaryFiles(info);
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
    // Memory grows with what the file holds, never with the limit: the first read asks for one
    // byte more than the file's size, so a file that grew since is noticed, and further reads go
    // on in chunks until the end or one byte past the limit.
    const qint64 size = file.size();
    if (size > maxBytes) {
        result.status = ReadResult::Status::tooLarge;
        result.error = QStringLiteral("The file is too large.");
        return result;
    }
    QByteArray bytes;
    qint64 used = 0;
    qint64 want = size + 1;
    for (;;) {
        want = std::min(want, maxBytes + 1 - used);
        bytes.resize(used + want);
        // A large buffer is mapped at once rather than a page at a time as the bytes come in.
        if (want >= preparedRead)
            HeapRoom::prepare(bytes.data() + used, size_t(want));
        const qint64 got = file.read(bytes.data() + used, want);
        if (got < 0) {
            result.error = file.errorString();
            return result;
        }
        used += got;
        if (got == 0 || used > maxBytes)
            break;
        want = readChunk;
    }
    if (used > maxBytes) {
        result.status = ReadResult::Status::tooLarge;
        result.error = QStringLiteral("The file is too large.");
        return result;
    }
    bytes.resize(used);
    result.bytes = std::move(bytes);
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
    // A folder keeps the owner's right to open it, or what it holds could not be reached. A link
    // is moved as a link, and the file or folder it points to is the user's: its mode stays.
    QFile original(path);
    if (QFile::rename(path, target) || original.copy(target)) {
        const QFileInfo aside(target);
        if (!aside.isSymLink())
            QFile::setPermissions(target, aside.isDir() ? ownerOnly | QFileDevice::ExeOwner : ownerOnly);
        return target;
    }
    if (error)
        *error = original.errorString();
    return std::nullopt;
}

} // namespace quillet::SafeFile
