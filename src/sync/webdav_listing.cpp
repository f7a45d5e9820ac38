/*
 * Reads WebDAV multistatus answers and keeps what they say about a folder's files between calls.
 * parseListing and listsNothingInside stream the XML and track element depth by hand; the first
 * sorts files and their entity tags into a Listing and explains a refusal, the second only answers
 * yes or no. KeptListing turns its records into a line-based text and back, so encoded and decoded
 * must change together. Both parsers and decoded refuse the whole input on the first thing that
 * breaks their rules, so a caller does not get a partial result.
 */
#include "webdav_listing.h"

#include "webdav_protocol.h"

#include <QCryptographicHash>
#include <QList>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace quillet::webdav {

namespace {

// Counts open elements, the root included, in both parsers. A getetag in its usual place
// (multistatus, response, propstat, prop, getetag) sits at 5; the thirteenth level is refused.
constexpr int depthLimit = 12;

struct Response {
    QString href;
    QByteArray etag;
    bool hasEtag = false;
    bool isCollection = false;
};

} // namespace

// The result is empty on failure, with the reason in why, which must point to a string; on success
// why stays untouched. zonePath is cut off each decoded path as a plain prefix, so it needs its
// closing slash for bare file names to remain.
std::optional<Listing> parseListing(const QByteArray& xml, const QString& zonePath, QString* why)
{
    const auto fail = [why](const QString& reason) -> std::optional<Listing> {
        *why = reason;
        return std::nullopt;
    };
    if (xml.size() > listingLimit)
        return fail(QStringLiteral("the listing is too large"));

    const QString dav = QStringLiteral("DAV:");
    QXmlStreamReader reader(xml);
    Listing listing;
    Response current;
    bool inResponse = false;
    bool sawMultistatus = false;
    int depth = 0;
    qsizetype count = 0;
    // The propstat being read: whether its status is 200, and the tag inside it.
    bool propstatOk = false;
    std::optional<QByteArray> propstatTag;
    QString text;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // A document type comes before the root element, so refusing it here stops the parse
        // before any entity it declares could be used.
        case QXmlStreamReader::DTD:
            return fail(QStringLiteral("the listing carries a document type declaration"));
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("the listing uses an entity"));
        case QXmlStreamReader::StartElement: {
            if (++depth > depthLimit)
                return fail(QStringLiteral("the listing is nested too deeply"));
            const bool isDav = reader.namespaceUri() == dav;
            const QStringView name = reader.name();
            // Text is gathered from the latest start tag on, so a leaf element's end tag finds
            // just its own content.
            text.clear();
            if (depth == 1) {
                if (!isDav || name != u"multistatus")
                    return fail(QStringLiteral("the answer is no multistatus listing"));
                sawMultistatus = true;
            } else if (isDav && depth == 2 && name == u"response") {
                if (++count > listingEntriesLimit)
                    return fail(QStringLiteral("the listing has too many entries"));
                inResponse = true;
                current = Response();
            } else if (inResponse && isDav && name == u"propstat") {
                // Status and tag may come in either order within a propstat, so both are held
                // until its end tag and cleared here, lest one block's status vouch for the next
                // one's tag.
                propstatOk = false;
                propstatTag.reset();
            } else if (inResponse && isDav && name == u"collection") {
                current.isCollection = true;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            // Lowered before the tests below, so an element is seen here at its parent's depth:
            // href opens at 3 and is matched at 2, response opens at 2 and is matched at 1.
            --depth;
            const bool isDav = reader.namespaceUri() == dav;
            const QStringView name = reader.name();
            if (!inResponse || !isDav)
                break;
            if (name == u"href" && depth == 2) {
                current.href = text.trimmed();
            } else if (name == u"status") {
                // The spaces make the code match as a whole word: "HTTP/1.1 200 OK" passes,
                // "HTTP/1.1 404 Not Found" does not.
                propstatOk = text.contains(QLatin1String(" 200 "));
            } else if (name == u"getetag") {
                propstatTag = text.trimmed().toLatin1();
            } else if (name == u"propstat") {
                // Only a property in a propstat that says 200 counts.
                if (propstatOk && propstatTag) {
                    current.etag = *propstatTag;
                    current.hasEtag = true;
                }
            } else if (name == u"response" && depth == 1) {
                inResponse = false;
                // Only the decoded path is compared, so an href may be a full address or a bare
                // path. With zonePath "/dav/notes/", "/dav/notes/a%20b" gives the file name "a b".
                const QString path = QUrl(current.href).path(QUrl::FullyDecoded);
                if (!path.startsWith(zonePath))
                    return fail(QStringLiteral("the listing names a file outside the folder"));
                const QString fileName = path.mid(zonePath.size());
                // An empty name is the folder's own entry. The break leaves the switch, not the
                // loop, so reading goes on with the next response.
                if (fileName.isEmpty() || current.isCollection)
                    break;
                if (isProbeFileName(fileName)) {
                    // A probe file without a valid tag is passed over, whereas the mark file or a
                    // record without one fails the whole listing below.
                    if (const auto tag = current.hasEtag ? normalTag(current.etag) : std::nullopt)
                        listing.probeFiles.insert(fileName, *tag);
                    break;
                }
                if (fileName != markFileName && !isRecordName(fileName))
                    break;
                const std::optional<QByteArray> tag = current.hasEtag ? normalTag(current.etag) : std::nullopt;
                if (!tag)
                    return fail(QStringLiteral("the file %1 has no valid entity tag").arg(fileName));
                if (fileName == markFileName)
                    listing.markTag = *tag;
                else
                    listing.files.insert(fileName, *tag);
            }
            break;
        }
        default:
            break;
        }
    }
    // The loop also ends on malformed or truncated XML, because atEnd is true after an error.
    // Without this test, files after the break would look as if they were gone.
    if (reader.hasError())
        return fail(QStringLiteral("the listing is no well-formed XML: %1").arg(reader.errorString()));
    if (!sawMultistatus)
        return fail(QStringLiteral("the answer is no multistatus listing"));
    return listing;
}

// True needs proof: at least one response, and each naming the folder itself. Oversized, malformed
// or unexpected input gives false, the same answer as a folder with something in it.
bool listsNothingInside(const QByteArray& xml, const QString& folderPath)
{
    if (xml.size() > listingLimit)
        return false;
    const QString dav = QStringLiteral("DAV:");
    const auto withoutSlash = [](QString path) {
        while (path.endsWith(u'/'))
            path.chop(1);
        return path;
    };
    // Closing slashes are dropped on both sides, so "/dav/notes" and "/dav/notes/" count as the
    // same folder.
    const QString folder = withoutSlash(folderPath);
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool listsFolder = false;
    // Whether the response being read named its address.
    bool named = false;
    QString text;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        case QXmlStreamReader::StartElement:
            if (++depth > depthLimit ||
                (depth == 1 && (reader.namespaceUri() != dav || reader.name() != u"multistatus")))
                return false;
            if (depth == 2)
                named = false;
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            // Each response's address: the folder's, or something in it.
            if (depth == 3 && reader.namespaceUri() == dav && reader.name() == u"href") {
                if (withoutSlash(QUrl(text.trimmed()).path(QUrl::FullyDecoded)) != folder)
                    return false;
                named = true;
                listsFolder = true;
            } else if (depth == 2 && reader.namespaceUri() == dav && reader.name() == u"response" && !named) {
                return false;
            }
            // Lowered after the tests, unlike in parseListing, so elements are matched at the
            // depth they opened at: href at 3, response at 2.
            --depth;
            break;
        default:
            break;
        }
    }
    return !reader.hasError() && listsFolder;
}

// Depends on the mark and on each record's name and tag; markTag, types, deletion flags and
// generations do not alter it.
QByteArray KeptListing::token() const
{
    QList<QString> names = records.keys();
    // Sorting makes the hash independent of the order in which the container yields its keys.
    std::sort(names.begin(), names.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(mark.toUtf8());
    hash.addData(QByteArrayView("\n"));
    for (const QString& name : names) {
        hash.addData(name.toUtf8());
        hash.addData(QByteArrayView(" "));
        hash.addData(records.value(name).tag);
        hash.addData(QByteArrayView("\n"));
    }
    return "webdav-1:" + hash.result().toHex();
}

// Carries over names, types, deletion flags and generations, but sets each tag to noFileTag and
// leaves mark, markTag and olderFile at their defaults. Records with an empty type are dropped, as
// decoded drops them.
KeptListing KeptListing::inNewFolder() const
{
    KeptListing fresh;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!it->type.isEmpty())
            fresh.records.insert(it.key(), Entry{noFileTag, it->type, it->deleted, it->generation});
    }
    return fresh;
}

// After the heading and the mark line, each record is one line of name, tag and type, then the
// optional deleted, older and #generation in that order. Single spaces separate fields, so no
// field may contain one.
QByteArray KeptListing::encoded() const
{
    QByteArray out = "quillet-listing 1\n" + mark.toUtf8() + ' ' + markTag + '\n';
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        out += it.key().toUtf8() + ' ' + it->tag + ' ' + it->type.toLatin1() + (it->deleted ? " deleted" : "");
        if (it->olderFile)
            out += " older";
        if (it->generation > 0)
            out += " #" + QByteArray::number(it->generation);
        out += '\n';
    }
    return out;
}

std::optional<KeptListing> KeptListing::decoded(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // Even without records the text splits into three pieces, the last one empty after the final
    // newline. A text cut off inside a line lacks that empty piece and is refused.
    if (lines.size() < 3 || lines.first() != "quillet-listing 1" || !lines.last().isEmpty())
        return std::nullopt;
    KeptListing kept;
    const QList<QByteArray> head = lines.at(1).split(' ');
    if (head.size() != 2)
        return std::nullopt;
    kept.mark = QString::fromUtf8(head.at(0));
    kept.markTag = head.at(1);
    for (qsizetype i = 2; i + 1 < lines.size(); ++i) {
        QList<QByteArray> parts = lines.at(i).split(' ');
        qint64 generation = 0;
        // Optional fields are peeled off from the end, in reverse of how encoded writes them. A
        // line ending in "text deleted older #3" has six fields, then five without the generation,
        // then four without older. Asking for at least four keeps the type from being taken for an
        // option.
        if (parts.size() >= 4 && parts.last().startsWith('#')) {
            bool number = false;
            generation = parts.last().mid(1).toLongLong(&number);
            // Generation 0 is written by leaving the field out, so an explicit zero or negative
            // number is refused.
            if (!number || generation <= 0)
                return std::nullopt;
            parts.removeLast();
        }
        // Listings of an earlier version kept the files' times by the server's clock: no rule
        // rests on them any more.
        if (parts.size() >= 4 && parts.last().startsWith('@')) {
            bool number = false;
            if (parts.last().mid(1).toLongLong(&number) <= 0 || !number)
                return std::nullopt;
            parts.removeLast();
        }
        const bool olderFile = parts.size() >= 4 && parts.last() == "older";
        if (olderFile)
            parts.removeLast();
        // Listings kept before deletion markers existed have three fields on every line.
        const bool deleted = parts.size() == 4 && parts.at(3) == "deleted";
        // The count is tested first, so a line with too few fields is refused before its tag is
        // looked up. A leftover unknown fourth field fails here too.
        const bool tagKnown =
            (parts.size() == 3 || deleted) && (parts.at(1) == unknownTag || parts.at(1) == noFileTag || normalTag(parts.at(1)));
        if (!tagKnown || !isRecordName(QString::fromLatin1(parts.at(0))))
            return std::nullopt;
        // A file that was no record of ours is read again: a version that knew no deletion
        // markers kept a marker so, and would otherwise never learn of its deletion.
        if (parts.at(2).isEmpty())
            continue;
        kept.records.insert(QString::fromLatin1(parts.at(0)),
                            Entry{parts.at(1), QString::fromLatin1(parts.at(2)), deleted, generation, olderFile});
    }
    return kept;
}

} // namespace quillet::webdav
