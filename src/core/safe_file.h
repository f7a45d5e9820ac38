#pragma once

#include "date.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillet::SafeFile {

// Files handed over by the user or other programs are read only up to this size.
inline constexpr qint64 defaultReadLimit = 16 * 1024 * 1024;

// Replaces the file in one step (a reader sees the old bytes or the new ones, never a mix),
// creating missing folders first. On failure returns false and describes why.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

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
// (in the file's folder all the same).
std::optional<QString> setAside(const QString& path, Date now, QString* error = nullptr,
                                const QString& nameLike = QString());

} // namespace quillet::SafeFile
