#pragma once

#include "date.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

namespace quillet::SafeFile {

// Files handed over by the user or other programs are read only up to this size.
inline constexpr qint64 defaultReadLimit = 16 * 1024 * 1024;

// Who may read a written file: the user alone (0600, the user's own words and settings), or
// anyone the user's umask lets (a picture saved where the user chose).
enum class Access { owner, usual };

// Replaces the file in one step (a reader sees the old bytes or the new ones, never a mix),
// creating missing folders first. On failure returns false and describes why.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr, Access access = Access::owner);
// The same, with the bytes handed to the new file piece by piece by writeTo, which gives false
// when the file took less than it was given (nothing is replaced then).
bool write(const QString& path, const std::function<bool(QIODevice&)>& writeTo, QString* error = nullptr,
           Access access = Access::owner);

// A failed file operation's system reason (errno) in the user's words, where it has them: the
// disk is full, or the folder cannot be written (no permission, or mounted read-only). Empty for
// any other reason. Every error SafeFile gives says these in the same words.
QString describe(int systemError, const QString& folder);

// Creates the folder with its missing parents, each new one for the user alone (0700); folders
// that exist are left as they are. On failure returns false and describes why.
bool makeFolder(const QString& path, QString* error = nullptr);

struct ReadResult {
    enum class Status { ok, missing, notRegularFile, tooLarge, failed };
    Status status = Status::failed;
    QByteArray bytes;
    QString error;

    bool ok() const { return status == Status::ok; }
};

// Reads a whole regular file of at most maxBytes.
ReadResult read(const QString& path, qint64 maxBytes = defaultReadLimit);

// Keeps a file we could not read out of harm's way before anything is written over it:
// "name.ext" becomes "name.unreadable.<seconds since 1970>.ext", with ".2", ".3"... added
// before the extension when that name is taken. Moves the file, or copies it when it cannot be
// moved. Gives the new path, or nothing (with the reason) when the file could be neither moved
// nor copied. With nameLike given, the new name is made from it instead of the file's own name
// (in the file's folder all the same). The copy is for the user alone (0600).
std::optional<QString> setAside(const QString& path, Date now, QString* error = nullptr,
                                const QString& nameLike = QString());

} // namespace quillet::SafeFile
