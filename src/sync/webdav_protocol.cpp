/*
 * Turns account addresses into zone and file addresses, and record content into file bytes and
 * back. The encoders and decodeRecordFile share one layout: the magic line, the type line,
 * optional deleted and generation lines, a blank line, then the payload. The name and tag checks
 * accept only narrow patterns. The functions keep no state between calls, and a refusal comes back
 * as an empty optional or false.
 */
#include "webdav_protocol.h"

#include "sync_server.h"

#include <QRegularExpression>

namespace quillet::webdav {

namespace {

const QByteArray fileMagic = QByteArrayLiteral("quillet-record 1\n");

} // namespace

std::optional<QString> addressProblem(const QUrl& address)
{
    // The settings' rule: the engine refuses what the dialog would not have kept.
    const std::variant<QUrl, QString> checked = SyncServer::checkedAddress(address.toString());
    if (const QString* problem = std::get_if<QString>(&checked))
        return *problem;
    return std::nullopt;
}

QUrl zoneUrl(const QUrl& address)
{
    // An address with path "/dav" or "/dav/" gives "/dav/Quillet/" either way. The trailing slash
    // matters to fileUrl, which appends the name directly.
    QUrl url = address;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + zoneFolder + u'/');
    return url;
}

QUrl fileUrl(const QUrl& zone, const QString& fileName)
{
    QUrl url = zone;
    url.setPath(zone.path() + fileName);
    return url;
}

bool isRecordName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(name).hasMatch();
}

bool isProbeFileName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return name.startsWith(probeFilePrefix) && pattern.match(name.mid(probeFilePrefix.size())).hasMatch();
}

namespace {

QByteArray generationLine(qint64 generation)
{
    // Zero is written as no line at all, matching the decoder, which refuses "generation 0". The
    // newline comes first because the caller has not yet ended the line before.
    return generation > 0 ? "\ngeneration " + QByteArray::number(generation) : QByteArray();
}

} // namespace

QByteArray encodeRecordFile(const QString& type, const QByteArray& payload, qint64 generation)
{
    return fileMagic + "type " + type.toLatin1() + generationLine(generation) + "\n\n" + payload;
}

QByteArray encodeDeletionFile(const QString& type, qint64 generation)
{
    // The generation goes after the deleted line; decodeRecordFile peels these lines off from the
    // end in the reverse order.
    return fileMagic + "type " + type.toLatin1() + "\ndeleted" + generationLine(generation) + "\n\n";
}

std::optional<RecordFile> decodeRecordFile(const QByteArray& bytes, QString* why)
{
    if (bytes.size() > recordFileLimit) {
        *why = QStringLiteral("the file is too large");
        return std::nullopt;
    }
    if (!bytes.startsWith(fileMagic)) {
        *why = QStringLiteral("the file is no Quillet record");
        return std::nullopt;
    }
    const qsizetype typeStart = fileMagic.size();
    // The first blank line ends the header, so a payload may hold blank lines of its own. Without
    // one, typeLine stays empty and the type check below refuses the file.
    const qsizetype end = bytes.indexOf("\n\n", typeStart);
    QByteArray typeLine = bytes.mid(typeStart, end < 0 ? 0 : end - typeStart);
    qint64 generation = 0;
    if (const qsizetype line = typeLine.lastIndexOf('\n'); line >= 0 && typeLine.mid(line + 1).startsWith("generation ")) {
        static const QRegularExpression numberPattern(QStringLiteral("^[1-9][0-9]{0,14}$"));
        // Skips 12 bytes: the newline and "generation " with its space. At most 15 digits pass the
        // pattern, so toLongLong cannot overflow.
        const QByteArray number = typeLine.mid(line + 12);
        if (!numberPattern.match(QString::fromLatin1(number)).hasMatch()) {
            *why = QStringLiteral("the record's generation line is malformed");
            return std::nullopt;
        }
        generation = number.toLongLong();
        typeLine.truncate(line);
    }
    // Works only once the generation line is cut: "type Note\ndeleted\ngeneration 2" is by now
    // "type Note\ndeleted", and chopping 8 bytes leaves "type Note".
    const bool deleted = typeLine.endsWith("\ndeleted");
    if (deleted)
        typeLine.chop(8);
    static const QRegularExpression typePattern(QStringLiteral("^type [A-Za-z]{1,64}$"));
    if (end < 0 || !typePattern.match(QString::fromLatin1(typeLine)).hasMatch()) {
        *why = QStringLiteral("the record's type line is missing or malformed");
        return std::nullopt;
    }
    if (deleted && end + 2 != bytes.size()) {
        *why = QStringLiteral("the deletion marker carries a payload");
        return std::nullopt;
    }
    return RecordFile{QString::fromLatin1(typeLine.mid(5)), bytes.mid(end + 2), deleted, generation};
}

std::optional<QByteArray> normalTag(const QByteArray& header)
{
    // The quotes stay part of the tag, so a result never equals the unquoted unknownTag or
    // noFileTag.
    QByteArray tag = header.trimmed();
    if (tag.startsWith("W/"))
        tag = tag.mid(2);
    // A quoted string of visible characters, as entity tags are, and no longer than any server's.
    if (tag.size() < 2 || tag.size() > 256 || !tag.startsWith('"') || !tag.endsWith('"'))
        return std::nullopt;
    for (qsizetype i = 1; i + 1 < tag.size(); ++i) {
        // Bytes above 0x7e are refused whether char is signed or not: as negative values they fall
        // below 0x21.
        const char c = tag.at(i);
        if (c == '"' || c < 0x21 || c > 0x7e)
            return std::nullopt;
    }
    return tag;
}

QByteArray propfindBody()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<D:propfind xmlns:D=\"DAV:\"><D:prop>"
                             "<D:resourcetype/><D:getetag/>"
                             "</D:prop></D:propfind>\n");
}

} // namespace quillet::webdav
