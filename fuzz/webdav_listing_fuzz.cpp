// The server's listing of the zone folder (a PROPFIND answer): read without crashing, giving
// only record files and the mark with valid entity tags, and the listing a server writes of
// what was read reads back the same.

#include "fuzz_check.h"

#include "sync/webdav_listing.h"
#include "sync/webdav_protocol.h"

#include <QUrl>
#include <QXmlStreamWriter>

using namespace quillet;

namespace {

const QString zonePath = QStringLiteral("/remote.php/dav/files/ann/Quillet/");

// One response of a multistatus document: the file's address and, for a file, its tag.
void writeResponse(QXmlStreamWriter& xml, const QString& path, const std::optional<QByteArray>& tag)
{
    QUrl url;
    url.setPath(path);
    xml.writeStartElement(QStringLiteral("DAV:"), QStringLiteral("response"));
    xml.writeTextElement(QStringLiteral("DAV:"), QStringLiteral("href"), url.toString(QUrl::FullyEncoded));
    xml.writeStartElement(QStringLiteral("DAV:"), QStringLiteral("propstat"));
    xml.writeStartElement(QStringLiteral("DAV:"), QStringLiteral("prop"));
    xml.writeStartElement(QStringLiteral("DAV:"), QStringLiteral("resourcetype"));
    if (!tag)
        xml.writeEmptyElement(QStringLiteral("DAV:"), QStringLiteral("collection"));
    xml.writeEndElement();
    if (tag)
        xml.writeTextElement(QStringLiteral("DAV:"), QStringLiteral("getetag"), QString::fromLatin1(*tag));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("DAV:"), QStringLiteral("status"), QStringLiteral("HTTP/1.1 200 OK"));
    xml.writeEndElement();
    xml.writeEndElement();
}

// The listing as a server answers it: the zone folder itself first, a folder inside it, then
// every file.
QByteArray written(const webdav::Listing& listing)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeNamespace(QStringLiteral("DAV:"), QStringLiteral("d"));
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("DAV:"), QStringLiteral("multistatus"));
    writeResponse(xml, zonePath, std::nullopt);
    writeResponse(xml, zonePath + QStringLiteral("inside/"), std::nullopt);
    if (listing.markTag)
        writeResponse(xml, zonePath + webdav::markFileName, listing.markTag);
    for (auto it = listing.files.cbegin(); it != listing.files.cend(); ++it)
        writeResponse(xml, zonePath + it.key(), *it);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    QString why;
    const std::optional<webdav::Listing> listing = webdav::parseListing(body, zonePath, &why);
    if (!listing) {
        FUZZ_CHECK(!why.isEmpty());
        return 0;
    }
    FUZZ_CHECK(listing->files.size() <= webdav::listingEntriesLimit);
    // Only record files, each with the strong form of a valid tag.
    for (auto it = listing->files.cbegin(); it != listing->files.cend(); ++it) {
        FUZZ_CHECK(webdav::isRecordName(it.key()));
        FUZZ_CHECK(webdav::normalTag(*it) == *it);
    }
    if (listing->markTag)
        FUZZ_CHECK(webdav::normalTag(*listing->markTag) == listing->markTag);

    const std::optional<webdav::Listing> again = webdav::parseListing(written(*listing), zonePath, &why);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->files == listing->files);
    FUZZ_CHECK(again->markTag == listing->markTag);
    return 0;
}
