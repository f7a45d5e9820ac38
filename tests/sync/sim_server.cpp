/*
 * Answers WebDAV requests from a map of files in memory and sends each answer back through the
 * event loop. A request goes from a computer's link to answer(), which lays the story's faults
 * over folderAnswer(), the part that reads and changes the folder. A GET leaves the acts its
 * file's writer knew in read_, and the link must take them out before the next request. They reach
 * the reader through the learned callback once its round of reads is over. Delays and the outcome
 * of cut-off requests come from one seeded generator, so an extra draw shifts the draws after it.
 */
#include "sim_server.h"

#include <cstdio>

#include "sim_time.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace quillet::testing {

namespace {

const QString zonePath = QStringLiteral("/dav/Quillet/");
const QString markName = QStringLiteral(".quillet-zone");

// The C locale keeps the English day and month names HTTP dates need, whatever the machine's
// language; the time is given in UTC.
QByteArray httpDate(qint64 seconds)
{
    return QLocale::c()
        .toString(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

// Names match in any letter case, as HTTP asks. A missing header gives an empty value, so callers
// cannot tell it from a header sent empty.
QByteArray header(const webdav::Request& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// A null file stands for the folder itself, which gets the collection type and neither tag nor
// time. The href goes in as given, so the caller does any encoding.
QByteArray entry(const QByteArray& href, const SimServer::File* file)
{
    const QByteArray props =
        file ? "<D:resourcetype/><D:getetag>" + file->tag + "</D:getetag><D:getlastmodified>" +
                   httpDate(file->modified) + "</D:getlastmodified>"
             : QByteArray("<D:resourcetype><D:collection/></D:resourcetype>");
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props +
           "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

const QByteArray xmlStart = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">";
const QByteArray xmlEnd = "</D:multistatus>";

} // namespace

// One computer's way to the server. It keeps the reads that were answered but not yet taken in, so
// that carriedTo() can still count their content as held.
class SimServer::Link : public webdav::Transport {
public:
    Link(SimServer& server, int computer) : server_(server), computer_(computer) {}

    void send(const webdav::Request& request, std::function<void(const webdav::Response&)> done) override
    {
        // Taken at once, answered a moment later.
        const webdav::Response response = server_.answer(computer_, request);
        // Emptied at once, or the next request, perhaps another computer's, would pass for this
        // read.
        const std::optional<Read> read = std::exchange(server_.read_, std::nullopt);
        ++server_.onTheWay_;
        const bool reading = request.verb == "GET";
        readsOnTheWay_ += reading;
        const int serial = ++serial_;
        if (read)
            carrying_.insert(serial, Carried{read->first, response.body, read->second});
        // With 0 to 2 ms for each answer, the second of two requests sent together may be answered
        // first.
        const int delay = std::uniform_int_distribution<int>(0, 2)(server_.random_);
        // The timer has no context object to cancel it, so the link must live until its last
        // answer has arrived.
        QTimer::singleShot(delay, [this, response, read, reading, serial, done = std::move(done)] {
            --server_.onTheWay_;
            readsOnTheWay_ -= reading;
            if (server_.answering)
                server_.answering(computer_);
            if (read && !response.cutOff)
                heard_.append(*read);
            if (response.cutOff)
                carrying_.remove(serial);
            // This may send further requests. A GET sent from here raises readsOnTheWay_ before
            // the check below, so the round goes on.
            done(response);
            // What reads tell is learned once no other read is on its way to the reader: the
            // program takes in a round of reads as a whole, and a user acting before has not
            // seen it.
            if (readsOnTheWay_ == 0) {
                carrying_.clear();
                if (server_.learned) {
                    // The list is emptied before the callbacks run, so each read is told once.
                    for (const Read& heard : std::exchange(heard_, {}))
                        server_.learned(computer_, heard.first, heard.second);
                }
            }
        });
    }

    QList<Carried> carried() const { return carrying_.values(); }

private:
    SimServer& server_;
    int computer_;
    int readsOnTheWay_ = 0;
    QList<Read> heard_;
    // The reads answered and not taken in yet, by the order they were asked in.
    QMap<int, Carried> carrying_;
    int serial_ = 0;
};

QList<SimServer::Carried> SimServer::carriedTo(int computer) const
{
    const auto link = links_.constFind(computer);
    return link == links_.cend() ? QList<Carried>() : (*link)->carried();
}

// Made on first use and held by pointer, so the reference stays good while more computers are
// added to the map.
webdav::Transport& SimServer::transport(int computer)
{
    auto& link = links_[computer];
    if (!link)
        link = std::make_shared<Link>(*this, computer);
    return *link;
}

qint64 SimServer::nowMs() const
{
    return SimulatedTime::instance()->now() + clockOffset;
}

// dateOffset comes on top of clockOffset: with -5000 and 3000 the header is 2 s behind the
// simulated time, while files are stamped 5 s behind it.
QByteArray SimServer::date() const
{
    return httpDate((nowMs() + dateOffset) / 1000);
}

// An exact name wins. Otherwise a name that differs from listedLowerCase in letter case alone
// leads to that file, so a client can use the name the listing gave it.
QString SimServer::resolve(const QString& name) const
{
    if (files_.contains(name) || faults.listedLowerCase.isEmpty())
        return name;
    if (name.compare(faults.listedLowerCase, Qt::CaseInsensitive) == 0)
        return faults.listedLowerCase;
    return name;
}

// The faults are tried from top to bottom and the first that applies makes the answer, so a server
// that is away hides the rest and uses up no cut-off.
webdav::Response SimServer::answer(int computer, const webdav::Request& request)
{
    webdav::Response response;
    const QString path = request.url.path(QUrl::FullyDecoded);
    // Empty for the folder itself and for paths outside it. The checks for an empty name below
    // keep an unset fault, whose file is empty too, from matching those requests.
    const QString name = path.startsWith(zonePath) ? resolve(path.mid(zonePath.size())) : QString();
    if (faults.away) {
        response.failure = QStringLiteral("Connection refused");
    } else if (faults.cutOff > 0 && (faults.cutOffFile.isEmpty() || name == faults.cutOffFile)) {
        --faults.cutOff;
        response.cutOff = true;
        response.failure = QStringLiteral("the answer broke off before its end");
        // The server may have done what was asked before the answer broke off.
        const bool lands = faults.cutOffLands ? *faults.cutOffLands
                                              : std::uniform_int_distribution<int>(0, 1)(random_) != 0;
        // Called for what it does to the files; its answer is dropped and the client sees the
        // failure alone.
        if (lands)
            folderAnswer(computer, request, name);
    } else if (!name.isEmpty() && name == faults.failingFile) {
        response.status = faults.failingStatus;
        response.body = "<html><body>Not now</body></html>";
        response.contentType = "text/html";
    } else if (!name.isEmpty() && name == faults.refusedRead && request.verb == "GET" && files_.contains(name)) {
        if (faults.refusedReadStatus == 0) {
            response.status = 200;
            response.tooLarge = true;
            response.failure = QStringLiteral("the answer was larger than %1 bytes").arg(request.bodyLimit);
        } else {
            response.status = faults.refusedReadStatus;
            response.body = "<html><body>No</body></html>";
            response.contentType = "text/html";
        }
    } else if (faults.listingMisrouted && path == zonePath && request.verb == "PROPFIND" && zoneMade_) {
        response.status = 404;
    } else if (!name.isEmpty() && name == faults.junkFile && request.verb == "GET" && files_.contains(name)) {
        response.status = 200;
        response.body = faults.junkIsEmpty ? QByteArray() : QByteArray("<html><body>Welcome</body></html>");
        response.contentType = "text/html";
    } else {
        response = folderAnswer(computer, request, name);
    }
    // Status 0 means that no answer got through, so there is no Date either.
    if (response.status != 0)
        response.date = date();
    requests.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(computer)
                        .arg(QString::fromLatin1(request.verb), name.isEmpty() ? path : name)
                        .arg(response.status));
    // QUILLET_SIM_TRACE=<part of a file's name> follows that file's requests, for reading a story.
    static const QString traced = qEnvironmentVariable("QUILLET_SIM_TRACE");
    if (!traced.isEmpty() && (name.contains(traced) || name.isEmpty())) {
        const auto firstLines = [](const QByteArray& bytes) {
            return QString::fromLatin1(bytes.left(120)).replace(u'\n', u'|');
        };
        std::printf("  t=%.3fs %s %s\n", double(nowMs()) / 1000, qPrintable(requests.last()),
                    qPrintable(request.verb == "PUT" ? firstLines(request.body) : firstLines(response.body.left(60))));
    }
    return response;
}

webdav::Response SimServer::folderAnswer(int computer, const webdav::Request& request, const QString& name)
{
    webdav::Response response;
    const QString path = request.url.path(QUrl::FullyDecoded);
    // Returns a copy of the response, so body, tag and type must be filled in before it is called.
    const auto status = [&](int code) {
        response.status = code;
        return response;
    };
    if (request.verb == "MKCOL") {
        if (path != zonePath)
            return status(405);
        // Marks the folder as made and tells whether it was there before: 201 the first time, 405
        // after that.
        return status(std::exchange(zoneMade_, true) ? 405 : 201);
    }
    if (!path.startsWith(zonePath) || !zoneMade_)
        return status(404);
    if (request.verb == "PROPFIND" && name.isEmpty()) {
        response.body = listing(zonePath);
        response.contentType = "application/xml; charset=utf-8";
        return status(207);
    }
    const auto file = files_.find(name);
    if (request.verb == "PROPFIND") {
        if (file == files_.end())
            return status(404);
        response.body = xmlStart + entry(path.toUtf8(), &*file) + xmlEnd;
        response.contentType = "application/xml; charset=utf-8";
        return status(207);
    }
    if (request.verb == "GET") {
        if (file == files_.end())
            return status(404);
        response.body = file->content;
        response.etag = file->tag;
        response.contentType = "application/octet-stream";
        if (learned)
            learned(computer, name, {});
        // Left for Link::send, which passes these acts on when the reader has the answer; the call
        // above told of the read with no acts.
        read_ = std::pair(name, file->known);
        return status(200);
    }
    if (request.verb == "PUT") {
        const QByteArray ifMatch = header(request, "If-Match");
        const bool onlyNew = header(request, "If-None-Match") == "*";
        const bool exists = file != files_.end();
        // If-None-Match: * fails on a file that exists; If-Match fails on a missing file or
        // another tag. A PUT with neither header goes through.
        const bool holds = !(onlyNew && exists) && !(!ifMatch.isEmpty() && (!exists || file->tag != ifMatch));
        // Two writes racing: the second was checked against the file as it was before the first.
        const bool raced = !holds && exists && name == faults.racingFile &&
                           (onlyNew ? previousTag_.value(name).isEmpty() : previousTag_.value(name) == ifMatch);
        if (!holds && !raced)
            return status(412);
        if (raced)
            faults.racingFile.clear();
        // Must come before the insert below, which replaces the tag. An empty entry says that this
        // write creates the file.
        previousTag_.insert(name, exists ? file->tag : QByteArray());
        File written{request.body, newTag(), nowSeconds(), {}};
        if (knownBy)
            written.known = knownBy(computer, name, request.body);
        files_.insert(name, written);
        // Apache gives no tag back for a PUT.
        return status(exists ? 204 : 201);
    }
    if (request.verb == "DELETE") {
        if (file == files_.end())
            return status(404);
        files_.erase(file);
        return status(204);
    }
    return status(405);
}

QByteArray SimServer::listing(const QString& zone) const
{
    const QByteArray href = zone.toUtf8();
    QByteArray body = xmlStart + entry(href, nullptr);
    for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
        if (faults.unlisted.contains(it.key()))
            continue;
        QByteArray name = it.key().toUtf8();
        if (it.key() == faults.listedLowerCase)
            name = name.toLower();
        // Letters and hyphens are encoded though they need not be, while digits and dots stay:
        // "a-1.json" becomes "%61%2D1.%6A%73%6F%6E".
        if (it.key() == faults.listedEncoded)
            name = name.toPercentEncoding("", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-");
        body += entry(href + name, &*it);
        if (it.key() == faults.listedTwice)
            body += entry(href + name, &*it);
    }
    return body + xmlEnd;
}

// Names that start with a dot stay, the mark among them, and so does the folder.
void SimServer::emptyFolder()
{
    for (auto it = files_.begin(); it != files_.end();) {
        if (it.key().startsWith(u'.'))
            ++it;
        else
            it = files_.erase(it);
    }
}

void SimServer::loseFolder(bool madeAgain)
{
    files_.clear();
    zoneMade_ = madeAgain;
}

void SimServer::takeCopy()
{
    if (zoneMade_)
        copy_ = std::make_unique<QMap<QString, File>>(files_);
}

// Files written since the copy are gone afterwards, and the acts known to each file's writer are
// the copy's again.
void SimServer::putBackCopy(bool keepTimes)
{
    if (!copy_)
        return;
    files_ = *copy_;
    zoneMade_ = true;
    // Tags come from the running counter, so a client holding a tag from before sees each file as
    // changed. The copy itself stays as it was and can be put back again.
    for (File& file : files_) {
        file.tag = newTag();
        if (!keepTimes)
            file.modified = nowSeconds();
    }
}

// Looks for a line that is just "deleted", with a line break on both sides. False when the file or
// the folder is missing.
bool SimServer::holdsMarker(const QString& name) const
{
    const auto file = files_.constFind(name);
    return zoneMade_ && file != files_.cend() && file->content.contains("\ndeleted\n");
}

} // namespace quillet::testing
