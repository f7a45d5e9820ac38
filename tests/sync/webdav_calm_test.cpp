// A server that keeps failing, scripted on 127.0.0.1: the engine waits longer after each failure
// up to a cap, says in the status what is wrong, logs each kind of trouble once, and starts
// afresh once a send gets through. A folder removed on the server takes no deletion with it, one
// that only answers 404 for a moment is no folder removed, and a server answering 412 with huge
// copies never makes one send hold more than a read may. A server whose tags differ between its
// listing and its files, or change at every listing, is not read again and again, and one whose
// listing never comes whole holds back no change.

#include "listening_delegate.h"
#include "scripted_device.h"

#include "support/log_capture.h"

#include "core/json.h"
#include "core/uuid_text.h"
#include "sync/webdav_protocol.h"
#include "sync/webdav_sync_engine.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;
using namespace std::chrono_literals;

namespace {

using Answer = ScriptedDavServer::Answer;
using Request = ScriptedDavServer::Request;
using Script = std::function<std::optional<Answer>(const Request&)>;

constexpr QLatin1StringView syncCategory{"studio.velmora.quillet.sync"};

// The lines of warning or worse written under the sync category.
int syncWarnings(const LogCapture& log)
{
    int warnings = 0;
    for (const LogCapture::Line& line : log.lines)
        warnings += line.category == syncCategory && line.type != QtDebugMsg && line.type != QtInfoMsg ? 1 : 0;
    return warnings;
}

bool isWrite(const Request& request)
{
    return request.method == "PUT" || request.method == "MKCOL" || request.method == "DELETE";
}

std::optional<Answer> failing(int status)
{
    return Answer{status, {}, {}};
}

// Sends every pending save with a small payload, and notes the most bytes of server copies one
// send handed back, and what was still pending then.
class Sender : public SyncEngineDelegate {
public:
    qsizetype largest = 0;
    qsizetype handedBack = 0;
    qsizetype pendingAfterFirst = -1;

    void handleEvent(const SyncEngine::Event& event, SyncEngine& engine) override
    {
        const auto* sent = std::get_if<SyncEngine::SentRecordZoneChanges>(&event);
        if (!sent)
            return;
        qsizetype bytes = 0;
        for (const auto& failure : sent->failedRecordSaves) {
            if (failure.error.serverRecord && failure.error.serverRecord->payload) {
                bytes += failure.error.serverRecord->payload->size();
                ++handedBack;
            }
        }
        largest = std::max(largest, bytes);
        if (pendingAfterFirst < 0)
            pendingAfterFirst = engine.state().pendingRecordZoneChanges().size();
    }
    std::optional<SyncEngine::RecordZoneChangeBatch> nextRecordZoneChangeBatch(const SyncEngine::SendChangesContext&,
                                                                               SyncEngine& engine) override
    {
        return SyncEngine::RecordZoneChangeBatch::make(engine.state().pendingRecordZoneChanges(),
                                                       [](const RecordID& id) {
                                                           Record record(QStringLiteral("Saying"), id);
                                                           record.payload = QByteArray("{}");
                                                           return std::optional(record);
                                                       });
    }
};

// Notes the names of the records an engine hands over, by its events or as catch-up pages.
class Taken : public ListeningDelegate {
public:
    QSet<QString> names;

    void take(const QList<Record>& records)
    {
        for (const Record& record : records)
            names.insert(record.recordID.recordName);
    }
    void handleEvent(const SyncEngine::Event& event, SyncEngine&) override
    {
        if (const auto* changes = std::get_if<SyncEngine::FetchedRecordZoneChanges>(&event))
            take(changes->modifications);
    }
};

} // namespace

TEST(WebDavCalmTest, EveryKindOfRepeatedFailureWaitsLongerEachTimeAndSaysWhatIsWrong)
{
    struct Case {
        const char* name;
        Script script;
        const char* says;
    };
    const Case cases[] = {
        {"412 to every conditional write",
         [](const Request& r) {
             return r.method == "PUT" && (r.headers.contains("if-match") || r.headers.contains("if-none-match"))
                        ? failing(412)
                        : std::nullopt;
         },
         "Your sync server keeps turning changes away, so they are waiting here. Quillet will try again."},
        {"507 to every write", [](const Request& r) { return isWrite(r) ? failing(507) : std::nullopt; },
         "Your sync server's storage is full, so new sayings are waiting here until there is room."},
        {"500 to every write", [](const Request& r) { return isWrite(r) ? failing(500) : std::nullopt; },
         "Your sync server is having trouble just now. Your list is safe here, and Quillet will try again."},
        {"503 to everything", [](const Request&) { return failing(503); },
         "Your sync server is having trouble just now. Your list is safe here, and Quillet will try again."},
        {"403 to every write", [](const Request& r) { return isWrite(r) ? failing(403) : std::nullopt; },
         "Your sync server keeps turning changes away, so they are waiting here. Quillet will try again."},
        {"the password revoked", [](const Request&) { return failing(401); },
         "Your sync server didn't accept the user name or password. Your list is safe here; check them under "
         "\u201cSync server\u2026\u201d in Settings."},
        {"the server gone", [](const Request&) { return failing(0); },
         "Quillet couldn't reach your sync server just now. Your list is safe here, and it will try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        const QUuid id = s.device.add(QStringLiteral("Kept here"));
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); }));

        s.server.script = c.script;
        QList<CloudSync::Status> shown;
        QObject::connect(s.device.sync.get(), &CloudSync::statusChanged, s.engine,
                         [&] { shown.append(s.device.sync->status()); });
        LogCapture log;
        s.edit(id, QStringLiteral("Changed here"));
        ASSERT_TRUE(waitFor([&] { return s.pauses.size() >= 7; })) << s.log().toStdString();

        // 10, 20, 40, 80, 80...: a fetch that works in between does not start the pauses over.
        for (qsizetype i = 0; i < s.pauses.size(); ++i)
            EXPECT_EQ(s.pauses[i], std::min(firstPause << std::min<int>(int(i), 10), lastPause)) << i;
        // A few requests for each try, never a run of them.
        for (qsizetype i = 1; i < s.answeredAtPause.size(); ++i)
            EXPECT_LE(s.answeredAtPause[i] - s.answeredAtPause[i - 1], 4) << s.log().toStdString();

        // The change waits here for the server to take it.
        EXPECT_FALSE(s.device.pending().isEmpty());
        const CloudSync::Status problem = CloudSync::Status::problem(QString::fromUtf8(c.says));
        EXPECT_TRUE(s.device.sync->status() == problem) << s.device.sync->status().text().toStdString();
        // Once the problem shows, no try puts "Catching up" or "Up to date" in its place.
        const qsizetype first = shown.indexOf(problem);
        ASSERT_GE(first, 0);
        for (qsizetype i = first; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i] == problem) << int(shown[i].kind());
        EXPECT_EQ(syncWarnings(log), 1) << log.text().toStdString();
        EXPECT_TRUE(log.text().contains(QStringLiteral("Syncing failed, and is tried again after a pause: ")))
            << log.text().toStdString();

        // The server mends: the change goes, and the next failure waits the shortest pause again.
        s.server.script = nullptr;
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        s.server.script = c.script;
        s.pauses.clear();
        s.edit(id, QStringLiteral("Changed again"));
        ASSERT_TRUE(waitFor([&] { return !s.pauses.isEmpty(); }));
        EXPECT_EQ(s.pauses.first(), firstPause);
    }
}

TEST(WebDavCalmTest, AConflictSettledByTakingTheServersCopyIsNoFailureHoweverOftenItHappens)
{
    Setting s;
    const QUuid id = s.device.add(QStringLiteral("Kept here"));
    s.device.model->ensureCurrent(s.clock.now);
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); }));

    // Each time another computer changes the saying just after it changed here: the send meets
    // the newer copy, which wins, and nothing is left to send.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Saying there = *s.device.store().saying(id);
        there.text = QStringLiteral("Changed there %1").arg(round);
        there.modifiedAt = s.clock.now.adding(120);
        json::StreamWriter payload(json::Layout::compact);
        there.writeJson(payload, json::DateCoding::secondsSince2001);
        s.server.writeFile(uuidText(id).toLatin1(), webdav::encodeRecordFile(QStringLiteral("Saying"), payload.take()));
        const qsizetype conflictsBefore = s.server.count(QStringLiteral(" 412"));
        s.edit(id, QStringLiteral("Changed here %1").arg(round));
        ASSERT_TRUE(waitFor([&] { return s.server.count(QStringLiteral(" 412")) > conflictsBefore && s.settled(); }))
            << s.device.sync->status().text().toStdString() << '\n'
            << s.log().toStdString();
        EXPECT_EQ(s.device.store().saying(id)->text, there.text);
        EXPECT_TRUE(s.pauses.isEmpty()) << "a settled conflict is not a failure to wait after";
        EXPECT_FALSE(s.engine->hasFailed());
        s.clock.now = s.clock.now.adding(120);
    }
}

TEST(WebDavCalmTest, AChangeTurnedAwayForGoodIsShownAndLoggedOnceUntilASendGetsThrough)
{
    struct Case {
        const char* name;
        Script script;
    };
    const Case cases[] = {
        {"400", [](const Request& r) { return r.method == "PUT" ? failing(400) : std::nullopt; }},
        {"405", [](const Request& r) { return r.method == "PUT" ? failing(405) : std::nullopt; }},
        // The folder is there (the write met a changed copy), but its copy is not given.
        {"412, then 409 for the server's copy",
         [](const Request& r) {
             if (r.method == "PUT" && !r.path.endsWith("/.quillet-zone"))
                 return failing(412);
             return r.method == "GET" && !r.path.endsWith("/.quillet-zone") ? failing(409) : std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        const QUuid id = s.device.add(QStringLiteral("Kept here"));
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); }));

        s.server.script = c.script;
        LogCapture log;
        s.edit(id, QStringLiteral("Changed here"));
        const qsizetype refusedAt = s.server.count(QStringLiteral("PUT"));
        ASSERT_TRUE(waitFor([&] { return s.server.count(QStringLiteral("PUT")) > refusedAt; }));
        ASSERT_TRUE(waitFor([&] { return s.engine->isIdle(); }));

        // Sends with nothing left to send, and a fetch: the refusal still shows.
        const CloudSync::Status problem = CloudSync::Status::problem(QString::fromUtf8(
            "Your sync server keeps turning changes away, so they are waiting here. Quillet will try again."));
        for (int i = 0; i < 2; ++i) {
            s.engine->sendChanges();
            ASSERT_TRUE(waitFor([&] { return s.engine->isIdle(); }));
            s.engine->fetchChanges();
            ASSERT_TRUE(waitFor([&] { return s.engine->isIdle(); }));
            EXPECT_TRUE(s.device.sync->status() == problem) << s.device.sync->status().text().toStdString();
        }
        EXPECT_EQ(syncWarnings(log), 1) << log.text().toStdString();

        // A send that gets through ends it.
        s.server.script = nullptr;
        s.edit(id, QStringLiteral("Changed again"));
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    }
}

TEST(WebDavCalmTest, ADeletionMeetingARemovedFolderGoesIntoTheFolderMadeAgain)
{
    Setting s;
    const QUuid kept = s.device.add(QStringLiteral("Kept"));
    const QUuid gone = s.device.add(QStringLiteral("Deleted here"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); }));

    // The folder goes (404 to everything in it) before this device fetches again.
    s.server.removeFolder();
    s.device.store().remove(gone);
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    EXPECT_GE(s.server.count(QStringLiteral("PUT /dav/Quillet/%1 404").arg(uuidText(gone))), 1);
    // Its marker is there for every other device that still has the saying.
    const auto marker = s.server.file(uuidText(gone).toLatin1());
    ASSERT_TRUE(marker) << s.log().toStdString();
    EXPECT_TRUE(marker->contains("\ndeleted\n"));
    EXPECT_TRUE(s.device.store().saying(kept));
}

TEST(WebDavCalmTest, ServerCopiesOfHugeRecordsAfter412AreNotAllHeldAtOnce)
{
    // Every save meets a changed copy of almost 16 MiB: more than one read may hold, together.
    constexpr int records = 8;
    const QByteArray huge = "quillet-record 1\ntype Saying\n\n" + QByteArray(16 * 1024 * 1024 - 4096, 'x');
    ScriptedDavServer server;
    server.script = [&](const Request& r) -> std::optional<Answer> {
        if (!r.path.startsWith("/dav/Quillet/") || r.path.endsWith("/") || r.path.contains(".quillet"))
            return std::nullopt;
        if (r.method == "PUT")
            return failing(412);
        if (r.method == "GET")
            return Answer{200, huge, {{"ETag", "\"huge\""}}};
        return std::nullopt;
    };
    WebDavSyncEngine engine(WebDavAccount{server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
    WebDavSyncEngine::Timing timing;
    timing.sendDelay = 5ms;
    engine.setTiming(timing);
    QList<SyncEngine::PendingRecordZoneChange> saves;
    for (int i = 0; i < records; ++i)
        saves.append(pendingSave(uuidText(QUuid::createUuid())));
    engine.state().add(saves);
    Sender sender;
    engine.setDelegate(&sender);
    ASSERT_TRUE(waitFor([&] { return sender.pendingAfterFirst >= 0; })) << server.requests.join(u'\n').toStdString();
    engine.setDelegate(nullptr);

    EXPECT_GT(sender.handedBack, 0);
    EXPECT_LE(sender.largest, WebDavSyncEngine::readHoldLimit);
    // Those past the bound wait for the next try.
    EXPECT_GT(sender.pendingAfterFirst, 0);
}

TEST(WebDavCalmTest, AnAnswerTricklingInIsGivenUpAtTheRequestsDeadline)
{
    Setting s;
    s.device.add(QStringLiteral("Kept here"));
    s.attach(std::chrono::milliseconds(timeLimit(600)));
    ASSERT_TRUE(waitFor([&] { return s.settled(); }));
    // One byte every 100 ms: never silent long enough for a timeout that waits for silence.
    s.server.trickleMs = 100;
    s.engine->fetchChanges();
    ASSERT_TRUE(waitFor([&] { return !s.pauses.isEmpty(); }));
    EXPECT_TRUE(s.engine->hasFailed());
    EXPECT_TRUE(
        s.device.sync->status() ==
        CloudSync::Status::problem(QStringLiteral(
            "Quillet couldn't reach your sync server just now. Your list is safe here, and it will try again.")));

    // Later requests are not held behind it.
    s.server.trickleMs = 0;
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
}

TEST(WebDavCalmTest, ChangesGoThoughTheFoldersListingTricklesInUntilItsDeadline)
{
    Setting s;
    s.attach(std::chrono::milliseconds(timeLimit(600)));
    ASSERT_TRUE(waitFor([&] { return s.settled(); }));
    // The folder's listing drips in, one byte every 100 ms, until its deadline cuts it off; every
    // other request is answered at once, writes taken.
    s.server.script = [&](const Request& r) -> std::optional<Answer> {
        if (r.method != "PROPFIND" || r.path != "/dav/Quillet/")
            return std::nullopt;
        Answer answer = s.server.folder(r);
        answer.trickleMs = 100;
        return answer;
    };
    const qsizetype listingsBefore = s.server.count(QStringLiteral("PROPFIND /dav/Quillet/"));
    // The user adds sayings while a fetch waits for the listing.
    s.engine->fetchChanges();
    ASSERT_TRUE(waitFor([&] { return s.server.count(QStringLiteral("PROPFIND /dav/Quillet/")) > listingsBefore; }));
    QList<QUuid> added;
    for (int i = 0; i < 7; ++i)
        added.append(s.device.add(QStringLiteral("Added %1").arg(i)));
    const auto allThere = [&] {
        return std::all_of(added.cbegin(), added.cend(),
                           [&](const QUuid& id) { return s.server.file(uuidText(id).toLatin1()).has_value(); });
    };

    // They go at the first try, behind the failed listing.
    ASSERT_TRUE(waitFor([&] { return (allThere() && s.device.pending().isEmpty()) || s.pauses.size() >= 4; }))
        << s.log().toStdString();
    EXPECT_TRUE(allThere()) << s.log().toStdString();
    EXPECT_TRUE(s.device.pending().isEmpty());
    EXPECT_LE(s.server.count(QStringLiteral("PROPFIND /dav/Quillet/")) - listingsBefore, 2) << s.log().toStdString();
    // The listing still fails: the tries go on, each after a longer pause.
    ASSERT_TRUE(waitFor([&] { return s.pauses.size() >= 2; })) << s.log().toStdString();
    EXPECT_TRUE(s.engine->hasFailed());
    EXPECT_EQ(s.pauses.mid(0, 2), (QList<int>{firstPause, 2 * firstPause}));

    s.server.script = nullptr;
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
}

TEST(WebDavCalmTest, AServerWhoseFilesTagsDifferFromItsListingsIsNotReadAgainWhenNothingChanged)
{
    Setting s;
    // As a server that compresses what it gives does: the tag a file is given with is not the
    // one its listing names.
    s.server.script = [&](const Request& r) -> std::optional<Answer> {
        if (r.method != "GET")
            return std::nullopt;
        Answer answer = s.server.folder(r);
        for (auto& [header, value] : answer.headers) {
            if (header == "ETag")
                value = value.chopped(1) + "-gzip\"";
        }
        return answer;
    };
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    // Another computer's sayings, read here.
    SyncDevice other;
    for (int i = 0; i < 3; ++i) {
        const Saying saying = *other.store().saying(other.add(QStringLiteral("From the other computer %1").arg(i)));
        json::StreamWriter payload(json::Layout::compact);
        saying.writeJson(payload, json::DateCoding::secondsSince2001);
        s.server.writeFile(uuidText(saying.id).toLatin1(),
                           webdav::encodeRecordFile(QStringLiteral("Saying"), payload.take()));
    }
    s.engine->fetchChanges();
    ASSERT_TRUE(waitFor([&] { return s.settled() && s.device.store().sayings().size() == 3; }))
        << s.log().toStdString();

    for (int round = 0; round < 2; ++round) {
        const qsizetype listings = s.server.count(QStringLiteral("PROPFIND"));
        const qsizetype reads = s.server.count(QStringLiteral("GET"));
        s.engine->fetchChanges();
        ASSERT_TRUE(waitFor([&] { return s.server.count(QStringLiteral("PROPFIND")) > listings && s.settled(); }));
        EXPECT_EQ(s.server.count(QStringLiteral("GET")), reads) << round << '\n' << s.log().toStdString();
    }
}

TEST(WebDavCalmTest, AChainOfReadsEndsThoughTheServersTagsChangeAtEveryListing)
{
    // More record bytes than one read may hold, so a read leaves the rest to the next; and a
    // server whose listing names new tags every time, as though everything had changed again.
    constexpr int records = 6;
    const QByteArray huge =
        webdav::encodeRecordFile(QStringLiteral("Saying"), QByteArray(16 * 1024 * 1024 - 4096, 'x'));
    struct Case {
        const char* name;
        bool catchUp;
    };
    const Case cases[] = {{"the engine's own fetches", false}, {"a catch-up's pages", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        s.device.sync->detach();
        settle();
        QSet<QString> written;
        for (int i = 0; i < records; ++i) {
            const QString name = uuidText(QUuid::createUuid());
            written.insert(name);
            s.server.writeFile(name.toLatin1(), huge);
        }
        int listing = 0;
        s.server.script = [&](const Request& r) -> std::optional<Answer> {
            if (r.method != "PROPFIND")
                return std::nullopt;
            Answer answer = s.server.folder(r);
            answer.body.replace("\"</D:getetag>", "-" + QByteArray::number(++listing) + "\"</D:getetag>");
            return answer;
        };

        Taken taken;
        WebDavSyncEngine engine(WebDavAccount{s.server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
        engine.setDelegate(&taken);
        int pages = 0;
        bool more = c.catchUp;
        std::function<void(CloudDatabase::Answer)> answered = [&](CloudDatabase::Answer answer) {
            ++pages;
            const auto* changes = std::get_if<CloudDatabase::ZoneChanges>(&answer);
            more = changes && changes->moreComing;
            if (!changes)
                return;
            QList<Record> page;
            for (const auto& [id, result] : changes->modificationResults) {
                if (const auto* record = std::get_if<Record>(&result))
                    page.append(*record);
            }
            taken.take(page);
            if (more)
                engine.database().recordZoneChanges(CloudSync::zoneID(), changes->changeToken, answered);
        };
        if (c.catchUp)
            engine.database().allRecords(CloudSync::zoneID(), answered);
        // Stops early when the reads never end.
        waitFor([&] { return (listing > 0 && engine.isIdle() && !more) || listing > 20; }, 60000);
        engine.setDelegate(nullptr);
        EXPECT_LE(listing, 6) << s.log().toStdString();
        EXPECT_FALSE(more);
        EXPECT_LE(pages, 3);
        EXPECT_TRUE(taken.names.contains(written)) << taken.names.size();
    }
}

TEST(WebDavCalmTest, WritesMeetingA412WhoseServerCopyIsThenMissingAreShownAsTurnedAway)
{
    Setting s;
    const QUuid id = s.device.add(QStringLiteral("Kept here"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); }));

    // Every write of a record meets a 412, and the server's copy read after it answers 404.
    bool copyGone = false;
    s.server.script = [&](const Request& r) -> std::optional<Answer> {
        const bool record =
            r.path.startsWith("/dav/Quillet/") && !r.path.endsWith('/') && !r.path.endsWith("/.quillet-zone");
        if (record && r.method == "PUT") {
            copyGone = true;
            return failing(412);
        }
        if (record && r.method == "GET" && std::exchange(copyGone, false))
            return failing(404);
        return std::nullopt;
    };
    LogCapture log;
    s.edit(id, QStringLiteral("Changed here"));
    const CloudSync::Status problem = CloudSync::Status::problem(QString::fromUtf8(
        "Your sync server keeps turning changes away, so they are waiting here. Quillet will try again."));
    ASSERT_TRUE(waitFor([&] { return s.device.sync->status() == problem; }))
        << s.device.sync->status().text().toStdString() << '\n'
        << s.log().toStdString();
    EXPECT_FALSE(s.device.pending().isEmpty());
    EXPECT_EQ(syncWarnings(log), 1) << log.text().toStdString();

    s.server.script = nullptr;
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    EXPECT_TRUE(s.server.file(uuidText(id).toLatin1())->contains("Changed here"));
}

TEST(WebDavCalmTest, APassing404OnTheFoldersListingStartsNothingOver)
{
    struct Case {
        const char* name;
        // The requests that answer 404 once each.
        QList<QByteArray> methods;
    };
    const Case cases[] = {
        {"the listing", {"PROPFIND"}},
        {"the listing and the mark file", {"PROPFIND", "GET"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.device.add(QStringLiteral("First"));
        s.device.add(QStringLiteral("Second"));
        const SharedCollection stoics = stoicsCollection();
        s.device.model->addCollection(stoics, s.clock.now);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();

        // Another computer removed the collection meanwhile.
        const QByteArray name = stoics.id().toLatin1();
        s.server.writeFile(name, webdav::encodeDeletionFile(QStringLiteral("Choices")));
        QList<QByteArray> once = c.methods;
        s.server.script = [&](const Request& r) -> std::optional<Answer> {
            const bool zone = r.path == "/dav/Quillet/" || r.path.endsWith("/.quillet-zone");
            return zone && once.removeOne(r.method) ? failing(404) : std::nullopt;
        };
        const qsizetype writes = s.server.count(QStringLiteral("PUT"));
        s.engine->fetchChanges();
        ASSERT_TRUE(waitFor([&] { return once.isEmpty() && s.settled() && s.device.collections().added().isEmpty(); }))
            << s.log().toStdString();
        EXPECT_EQ(s.server.count(QStringLiteral("PUT")), writes) << s.log().toStdString();
        EXPECT_TRUE(s.server.file(name)->contains("\ndeleted\n"));
        EXPECT_EQ(s.device.store().sayings().size(), 2);
    }
}

// A server whose listings fail (503), met by a computer that has yet to make and try the folder:
// the folder's making and the trial of the server's writes, which needs a listing too, wait for a
// try whose listing works, rather than going again at every try; the changes wait here meanwhile.
TEST(WebDavCalmTest, TheFolderIsMadeAndTriedOnceWhileTheServersListingsFail)
{
    struct Case {
        const char* name;
        // The folder is missing at first: the first try makes and tries it, its trial's listing
        // failing already.
        bool missingAtFirst;
    };
    const Case cases[] = {
        {"the folder there, every listing failing", false},
        {"the folder missing at first, then every listing failing", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        s.device.add(QStringLiteral("Kept here"));
        if (!c.missingAtFirst)
            s.server.folder(Request{"MKCOL", "/dav/Quillet/", {}, {}});
        bool listed = false;
        s.server.script = [&](const Request& r) -> std::optional<Answer> {
            if (r.method != "PROPFIND")
                return std::nullopt;
            if (c.missingAtFirst && !std::exchange(listed, true))
                return failing(404);
            return failing(503);
        };
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.pauses.size() >= 7; })) << s.log().toStdString();
        EXPECT_LE(s.server.count(QStringLiteral("MKCOL")), 1) << s.log().toStdString();
        EXPECT_LE(s.server.count(QStringLiteral("PUT /dav/Quillet/.quillet-probe")), 3) << s.log().toStdString();
        for (qsizetype i = 2; i < s.answeredAtPause.size(); ++i)
            EXPECT_LE(s.answeredAtPause[i] - s.answeredAtPause[i - 1], 1) << s.log().toStdString();
        EXPECT_FALSE(s.device.pending().isEmpty());

        s.server.script = nullptr;
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        EXPECT_EQ(s.server.count(QStringLiteral("PUT /dav/Quillet/.quillet-zone")), 1);
    }
}
