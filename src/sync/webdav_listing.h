#pragma once

// The zone folder's listing: reading a PROPFIND answer strictly, and the listing the engine
// keeps of what it has delivered, with the change token derived from it.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace quillet::webdav {

inline constexpr qsizetype listingLimit = qsizetype(64) * 1024 * 1024;
inline constexpr qsizetype listingEntriesLimit = 200000;
// The kept tag of a file this engine wrote while the server gave no tag back: the next
// listing teaches the tag (and the file is read once more to be sure it is still ours).
inline constexpr char unknownTag[] = "-";
// The kept tag of a record known here whose file is not in this copy of the folder (made again
// since): a save or a marker goes as a new file, and the next whole listing finds it missing,
// so that what was known here, deletions included, goes into the new folder.
inline constexpr char noFileTag[] = "~";

// A PROPFIND (depth 1) answer of the zone: the entity tag of each record file by name, and of
// the mark file. Folders inside the zone and files that are no record are left out.
struct Listing {
    QHash<QString, QByteArray> files;
    std::optional<QByteArray> markTag;
    // The test files of trials of the server's writes (isProbeFileName), with their tags.
    QHash<QString, QByteArray> probeFiles;
};

// Strict: a multistatus document, no DTD or entity, no element deeper than a few levels, every
// file with an entity tag, every address inside `zonePath` (the zone's path, with its trailing
// slash, as sent). Nothing, with the reason, for anything else.
std::optional<Listing> parseListing(const QByteArray& xml, const QString& zonePath, QString* why);

// Whether a PROPFIND (depth 1) answer of the folder at `folderPath` (its path, as sent) lists the
// folder and nothing inside it, read as strictly; false for anything else.
bool listsNothingInside(const QByteArray& xml, const QString& folderPath);

// What the engine has delivered of the zone: for each record its tag and type, and which copy
// of the zone folder it was (the mark file's content and tag).
struct KeptListing {
    struct Entry {
        QByteArray tag;
        // Empty for a file that is no record of ours: it is not read again until it changes, or
        // until the listing is read back from its stored form, which leaves such files out.
        QString type;
        // The file is the record's deletion marker.
        bool deleted = false;
        // How many times the record was deleted and made again, as the newest copy known here
        // says (see webdav_protocol.h): a copy of the other kind (a marker where a record was,
        // or the other way round) of a lower generation is older than what is known here, so the
        // server went back. Kept for a record whose file is not in the folder too (noFileTag).
        qint64 generation = 0;
        // The file under `tag` is older than what is known here, and of the other kind (a copy
        // where a marker is known, or a marker where a copy is): the server went back. What goes
        // over it, what is known or a change made here since, goes with that tag, and of the
        // generation what is known gives it.
        bool olderFile = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    QString mark;
    QByteArray markTag;
    QHash<QString, Entry> records;

    friend bool operator==(const KeptListing&, const KeptListing&) = default;

    // What is known of the records when the folder was made again: no mark and no file, each
    // record's entry kept with noFileTag.
    KeptListing inNewFolder() const;
    // A digest of the whole listing: equal listings give equal tokens.
    QByteArray token() const;
    // Lines of text: the mark, then one record per line ("<name> <tag> <type>", with " deleted"
    // after a marker's, " older" for an older file, then " #<generation>" when above 0). Reading
    // drops the lines of files that are no record of ours.
    QByteArray encoded() const;
    static std::optional<KeptListing> decoded(const QByteArray& bytes);
};

} // namespace quillet::webdav
