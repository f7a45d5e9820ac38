#pragma once

// What the WebDAV engine says and expects on the wire, as plain functions: the address rule,
// the zone's and records' addresses, the record file format, entity tags and the mapping of
// answers to sync errors.
//
// A record file:
//
//   quillet-record 1\n
//   type <record type>\n
//   \n
//   <payload bytes>
//
// A record deleted by a device stays on the server as a deletion marker, a file of the same
// name with a "deleted" line and no payload:
//
//   quillet-record 1\n
//   type <record type>\n
//   deleted\n
//   \n
//
// A record that was deleted and made again (or the other way round) says how many times that
// happened, on a line after the others before the blank one ("generation 2"): no server's clock
// is needed to tell which of two copies came later. Files without it are of generation 0.
//
// Nothing else is accepted: another first line, a type that is not 1 to 64 ASCII letters, any
// other line before the blank one, a marker with a payload, or more than recordFileLimit bytes.

#include "sync_records.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillet::webdav {

// The zone folder's name under the user's address.
inline constexpr QLatin1StringView zoneFolder{"Quillet"};
// A small file in the zone whose content names this copy of the folder: a folder made again
// (after someone deleted it) has another mark.
inline constexpr QLatin1StringView markFileName{".quillet-zone"};
// The test file of a trial of the server's writes (webdav_write_probe.h) is named so, followed by
// a fresh id; no record is named like it, so a listing passes it over.
inline constexpr QLatin1StringView probeFilePrefix{".quillet-probe-"};

inline constexpr qsizetype recordFileLimit = qsizetype(16) * 1024 * 1024 + 1024;
inline constexpr qsizetype markFileLimit = 256;

// Why the address cannot be used, in the user's words, or nothing: it must be an http(s)
// address with a host, and HTTPS unless the host is this computer.
std::optional<QString> addressProblem(const QUrl& address);

// The zone folder's address (with a trailing slash) and a file's address inside it.
QUrl zoneUrl(const QUrl& address);
QUrl fileUrl(const QUrl& zone, const QString& fileName);

// Record names the engine stores: they become file names as they stand.
bool isRecordName(const QString& name);
// A name a trial gives its test file: the prefix and an id as the trial writes it, nothing else.
bool isProbeFileName(const QString& name);

QByteArray encodeRecordFile(const QString& type, const QByteArray& payload, qint64 generation = 0);
QByteArray encodeDeletionFile(const QString& type, qint64 generation = 0);
struct RecordFile {
    QString type;
    QByteArray payload;
    // A deletion marker: the record was deleted by a device.
    bool deleted = false;
    qint64 generation = 0;
};
std::optional<RecordFile> decodeRecordFile(const QByteArray& bytes, QString* why);

// The tag without a weak marker (W/): the server's strong tag of the same content, which is
// what If-Match must carry. Nothing for a value that is no quoted entity tag.
std::optional<QByteArray> normalTag(const QByteArray& header);

// The PROPFIND body asking for what a listing needs.
QByteArray propfindBody();

} // namespace quillet::webdav
