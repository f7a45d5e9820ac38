/*
 * Runs a chain of requests on one freshly named file, each sent from the answer to the one before:
 * a creating PUT, two PUTs whose conditions cannot hold, a PROPFIND for the entity tag, then a
 * DELETE. A shared Run carries the file's address, the findings and the caller's callback along
 * the chain. The order counts, as the second PUT conflicts only because the first made the file. A
 * separate, shorter chain lists a folder and deletes it when the listing shows nothing inside.
 */
#include "webdav_write_probe.h"

#include "sync_log.h"
#include "webdav_listing.h"
#include "webdav_protocol.h"

#include <QStringList>
#include <QUuid>
#include <QXmlStreamReader>

#include <memory>

namespace quillet::webdav {

namespace {

// Kept alive by the callbacks of pending requests, which each hold a pointer to it. The client is
// only referred to, so it must outlive those requests.
struct Run {
    Client& client;
    QUrl file;
    WriteProbe probe;
    std::function<void(const WriteProbe&)> done;
};
using RunPointer = std::shared_ptr<Run>;

// The same body goes into each PUT, so a write taken against its condition leaves the content
// unchanged.
const QByteArray probeContent = "Quillet tries whether this server refuses conflicting writes. This file can go.\n";

Request put(const QUrl& file, const QByteArray& header, const QByteArray& value)
{
    return Request{"PUT", file, {{"Content-Type", "text/plain"}, {header, value}}, probeContent};
}

// The entity tag of the one file a PROPFIND of depth 0 lists, read strictly; nothing without one.
std::optional<QByteArray> listedTag(const QByteArray& xml)
{
    const QString dav = QStringLiteral("DAV:");
    QXmlStreamReader reader(xml);
    int depth = 0;
    // Status and tag may come in either order within a propstat, so both are kept and judged at
    // its end tag.
    bool propstatOk = false;
    std::optional<QByteArray> propstatTag;
    std::optional<QByteArray> tag;
    QString text;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            // The root must be a DAV: multistatus, and nesting beyond 12 levels gives up.
            if (++depth > 12 || (depth == 1 && (reader.namespaceUri() != dav || reader.name() != u"multistatus")))
                return std::nullopt;
            // Cleared at each start tag, so at the end tag of an element without children it holds
            // just that element's text.
            text.clear();
            if (reader.namespaceUri() == dav && reader.name() == u"propstat") {
                propstatOk = false;
                propstatTag.reset();
            }
            break;
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (reader.namespaceUri() != dav)
                break;
            // The spaces keep the match to the code itself: "HTTP/1.1 200 OK" counts, "HTTP/1.1
            // 404 Not Found" does not, and a tag listed under the latter is passed over.
            if (reader.name() == u"status")
                propstatOk = text.contains(QLatin1String(" 200 "));
            else if (reader.name() == u"getetag")
                propstatTag = text.trimmed().toLatin1();
            else if (reader.name() == u"propstat" && propstatOk && propstatTag && !tag)
                tag = normalTag(*propstatTag);
            break;
        default:
            break;
        }
    }
    // A parse error also ends the loop, so a tag found before a cut-off or malformed part is
    // dropped here.
    if (reader.hasError())
        return std::nullopt;
    return tag;
}

// Reports only after the DELETE is answered. A failed removal is logged but leaves the result as
// it is, and 404 counts as removed.
void finish(const RunPointer& run)
{
    run->client.send(Request{"DELETE", run->file, {}, {}}, [run](const Response& response) {
        if (!response.isSuccess() && response.status != 404)
            qCWarning(lcSync, "The sync server's test file %s could not be removed: %s",
                      qUtf8Printable(run->file.path()), qUtf8Printable(errorFor(response).description));
        run->done(run->probe);
    });
}

// A conditional write that does not hold: refused with 412 as it should be, taken (the server
// ignores the header), or failed for another reason, which ends the probe.
void tryCondition(const RunPointer& run, const QByteArray& header, const QByteArray& value, bool WriteProbe::*ignored,
                  std::function<void()> next)
{
    run->client.send(put(run->file, header, value), [run, ignored, next](const Response& response) {
        if (response.isSuccess()) {
            // The chain goes on after an ignored header, so one run can find both headers ignored.
            run->probe.*ignored = true;
        } else if (response.status != 412) {
            run->probe.failure = response;
            finish(run);
            return;
        }
        next();
    });
}

void readTag(const RunPointer& run)
{
    Request request{
        "PROPFIND", run->file, {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}}, propfindBody()};
    run->client.send(std::move(request), [run](const Response& response) {
        // Only a 207 carries a listing to read; another success, such as a plain 200, counts as
        // listing no tag.
        if (response.status == 207)
            run->probe.listsNoTag = !listedTag(response.body);
        else if (response.isSuccess())
            run->probe.listsNoTag = true;
        else
            run->probe.failure = response;
        finish(run);
    });
}

} // namespace

QString WriteProbe::ignoredHeaders() const
{
    // A missing entity tag is no header and adds nothing, so this can be empty though the probe
    // did not pass.
    QStringList headers;
    if (ignoresIfNoneMatch)
        headers.append(QStringLiteral("If-None-Match"));
    if (ignoresIfMatch)
        headers.append(QStringLiteral("If-Match"));
    return headers.join(QLatin1String(", "));
}

void probeWrites(Client& client, const QUrl& folder, std::function<void(const WriteProbe&)> done)
{
    // A random name keeps trials in the same folder from meeting each other's files.
    const QString name = probeFilePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto run = std::make_shared<Run>(Run{client, fileUrl(folder, name), {}, std::move(done)});
    // A tag no file has: the server must refuse a write that asks for it.
    const QByteArray noSuchTag = '"' + name.toLatin1() + '"';
    client.send(put(run->file, "If-None-Match", "*"), [run, noSuchTag](const Response& made) {
        if (!made.isSuccess()) {
            // A 403, for instance, is reported at once without a DELETE, while a 502 goes through
            // finish first.
            run->probe.failure = made;
            // Without an answer, or with a server's error (a gateway's, say), the file may have
            // been written all the same.
            if (made.status == 0 || made.status >= 500)
                finish(run);
            else
                run->done(run->probe);
            return;
        }
        // The file exists by now, so "*" cannot hold. Each further step is nested in the callback
        // of the one before.
        tryCondition(run, "If-None-Match", "*", &WriteProbe::ignoresIfNoneMatch, [run, noSuchTag] {
            tryCondition(run, "If-Match", noSuchTag, &WriteProbe::ignoresIfMatch, [run] { readTag(run); });
        });
    });
}

void removeEmptyFolder(Client& client, const QUrl& folder, std::function<void()> done)
{
    Request request{
        "PROPFIND", folder, {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}}, propfindBody()};
    client.send(std::move(request), [&client, folder, done = std::move(done)](const Response& listed) mutable {
        // Deleting a WebDAV folder takes its contents along, so any answer but a 207 that shows it
        // empty leaves it alone.
        if (listed.status != 207 || !listsNothingInside(listed.body, folder.path(QUrl::FullyDecoded))) {
            done();
            return;
        }
        // The callback moves on into this second request, and is called whether or not the removal
        // succeeds.
        client.send(Request{"DELETE", folder, {}, {}}, [folder, done = std::move(done)](const Response& response) {
            if (response.isSuccess())
                qCInfo(lcSync, "The folder %s, made for the trial alone, was removed again.",
                       qUtf8Printable(folder.path()));
            else
                qCInfo(lcSync, "The folder %s, made for the trial alone, could not be removed: %s",
                       qUtf8Printable(folder.path()), qUtf8Printable(errorFor(response).description));
            done();
        });
    });
}

} // namespace quillet::webdav
