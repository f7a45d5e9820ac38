// A computer whose list of sayings could not be read refills it from a scripted server: the hold
// on sending lasts until every record was taken, through a server's passing failures, and no
// longer than the server's records can be read.

#include "scripted_device.h"

#include "support/log_capture.h"

#include "core/uuid_text.h"
#include "sync/sync_memory.h"
#include "sync/webdav_protocol.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Answer = ScriptedDavServer::Answer;
using Request = ScriptedDavServer::Request;

// Quits and starts again over a damaged list of sayings: a refill waits.
void restartOverDamagedList(Setting& s)
{
    s.device.restart();
    QFile damaged(s.device.path(QLatin1StringView("sayings.json")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("[{\"id\": \"");
    damaged.close();
    s.device.restart();
    ASSERT_TRUE(s.device.store().couldNotBeRead());
    ASSERT_TRUE(s.device.sync->isRefilling());
}

} // namespace

TEST(WebDavRefillTest, AConflictOrAMarkGoneMidReadIsNoMissingFolderAndKeepsTheHold)
{
    struct Case {
        const char* name;
        // Readies the server and gives the script of its failure.
        std::function<ScriptedDavServer::Script(ScriptedDavServer&)> failure;
    };
    const Case cases[] = {
        {"the listing answered 409",
         [](ScriptedDavServer&) -> ScriptedDavServer::Script {
             return [](const Request& r) {
                 return r.method == "PROPFIND" ? std::optional(Answer{409, {}, {}}) : std::nullopt;
             };
         }},
        {"the mark file gone between the listing and its reading",
         [](ScriptedDavServer& server) -> ScriptedDavServer::Script {
             // Written again: its tag changes, so it is read.
             server.writeFile(".quillet-zone", *server.file(".quillet-zone"));
             return [](const Request& r) {
                 return r.method == "GET" && r.path.endsWith("/.quillet-zone") ? std::optional(Answer{404, {}, {}})
                                                                               : std::nullopt;
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        const QList<QUuid> ids{s.device.add(QStringLiteral("First")), s.device.add(QStringLiteral("Second"))};
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        restartOverDamagedList(s);
        if (::testing::Test::HasFatalFailure())
            return;

        s.server.script = c.failure(s.server);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.pauses.size() >= 3; })) << s.log().toStdString();
        EXPECT_TRUE(s.device.sync->isRefilling());
        EXPECT_NE(s.device.sync->status().kind(), CloudSync::Status::Kind::upToDate);

        s.server.script = nullptr;
        ASSERT_TRUE(waitFor([&] { return !s.device.sync->isRefilling() && s.settled(); })) << s.log().toStdString();
        for (const QUuid& id : ids)
            EXPECT_TRUE(s.device.store().saying(id));
    }
}

TEST(WebDavRefillTest, ARecordTheServerLostMeanwhileIsStillSentAgain)
{
    Setting s;
    const QUuid id = s.device.add(QStringLiteral("First"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    // A collection another computer added, taken here: nothing but its loss sends it from here.
    const SharedCollection stoics = stoicsCollection();
    const QByteArray name = stoics.id().toLatin1();
    const QByteArray file = webdav::encodeRecordFile(QStringLiteral("Choices"), stoics.data());
    s.server.writeFile(name, file);
    s.engine->fetchChanges();
    ASSERT_TRUE(waitFor([&] { return s.settled() && !s.device.collections().added().isEmpty(); }))
        << s.log().toStdString();
    restartOverDamagedList(s);
    if (::testing::Test::HasFatalFailure())
        return;

    s.server.removeFile(name);
    s.attach();
    ASSERT_TRUE(waitFor([&] { return !s.device.sync->isRefilling() && s.settled(); })) << s.log().toStdString();
    EXPECT_TRUE(s.device.store().saying(id));
    EXPECT_EQ(s.device.collections().added().size(), 1);
    EXPECT_EQ(s.server.file(name), file) << s.log().toStdString();
}

TEST(WebDavRefillTest, ARecordFileGoneBetweenTheListingAndItsReadingKeepsTheHoldUntilItIsRead)
{
    Setting s;
    const QUuid first = s.device.add(QStringLiteral("First"));
    const QUuid second = s.device.add(QStringLiteral("Gone for a moment"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    restartOverDamagedList(s);
    if (::testing::Test::HasFatalFailure())
        return;

    const QByteArray path = "/dav/Quillet/" + uuidText(second).toLatin1();
    bool gone = true;
    s.server.script = [&](const Request& r) {
        return r.method == "GET" && r.path == path && std::exchange(gone, false) ? std::optional(Answer{404, {}, {}})
                                                                                 : std::nullopt;
    };
    // What the list holds at the moment the hold ends.
    QList<QUuid> heldAtEnd;
    QObject::connect(s.device.sync.get(), &CloudSync::statusChanged, s.device.sync.get(), [&] {
        if (!s.device.sync->isRefilling() && heldAtEnd.isEmpty()) {
            for (const Saying& saying : s.device.store().sayings())
                heldAtEnd.append(saying.id);
        }
    });
    s.attach();
    ASSERT_TRUE(waitFor([&] { return !s.device.sync->isRefilling() && s.settled(); })) << s.log().toStdString();
    EXPECT_FALSE(gone);
    EXPECT_TRUE(heldAtEnd.contains(first));
    EXPECT_TRUE(heldAtEnd.contains(second)) << s.log().toStdString();
}

TEST(WebDavRefillTest, AFileThatKeepsFailingIsLeftAfterAFewTriesAndNothingIsDeletedForIt)
{
    const QByteArray tooLarge(17 * 1024 * 1024, 'x');
    struct Case {
        const char* name;
        Answer answer;
    };
    // Failures of the file itself; a server's error is no reason to leave a file.
    const Case cases[] = {
        {"403", {403, {}, {}}},
        {"404, though it is listed", {404, {}, {}}},
        {"409", {409, {}, {}}},
        {"larger than a record may be", {200, tooLarge, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        const QUuid kept = s.device.add(QStringLiteral("Read again"));
        const QUuid failing = s.device.add(QStringLiteral("Its file fails"));
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
        restartOverDamagedList(s);
        if (::testing::Test::HasFatalFailure())
            return;

        const QByteArray name = uuidText(failing).toLatin1();
        const QByteArray file = *s.server.file(name);
        s.server.script = [&](const Request& r) {
            return r.method == "GET" && r.path.endsWith('/' + name) ? std::optional(c.answer) : std::nullopt;
        };
        LogCapture log;
        s.attach();
        // The status tells that something could not be read while the file is left.
        const CloudSync::Status problem = CloudSync::Status::problem(QStringLiteral(
            "Your sync server gave answers Quillet can't use. Your list is safe here, and Quillet will try again."));
        ASSERT_TRUE(waitFor(
            [&] {
                return !s.device.sync->isRefilling() && s.engine->isIdle() && s.device.pending().isEmpty() &&
                       s.device.sync->status() == problem;
            },
            5000))
            << s.device.sync->status().text().toStdString() << '\n'
            << s.log().toStdString();
        EXPECT_TRUE(s.device.store().saying(kept));
        EXPECT_LE(s.server.count(QStringLiteral("GET /dav/Quillet/%1").arg(QString::fromLatin1(name))), 5);
        EXPECT_EQ(s.server.file(name), file);
        EXPECT_TRUE(log.text().contains(QString::fromLatin1(name))) << log.text().toStdString();

        // Once the server gives it and it changes, it is read.
        s.server.script = nullptr;
        s.server.writeFile(name, file);
        s.engine->fetchChanges();
        ASSERT_TRUE(waitFor([&] { return s.settled() && s.device.store().saying(failing); })) << s.log().toStdString();
    }
}

TEST(WebDavRefillTest, ARefillWhoseRecordsFileCouldNotBeWrittenIsDoneAgainAtTheNextStart)
{
    Setting s;
    s.device.add(QStringLiteral("Read again"));
    const QUuid failing = s.device.add(QStringLiteral("Its file fails"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();
    restartOverDamagedList(s);
    if (::testing::Test::HasFatalFailure())
        return;

    const QByteArray name = uuidText(failing).toLatin1();
    const QByteArray file = *s.server.file(name);
    s.server.script = [&](const Request& r) {
        return r.method == "GET" && r.path.endsWith('/' + name) ? std::optional(Answer{403, {}, {}}) : std::nullopt;
    };
    s.attach();
    // Once read, the records' file cannot be replaced for now (a folder holds its place), so the
    // one on disk stays as it was, as after a stop before it was written.
    const QString records = s.device.path(SyncMemory::recordsFileName);
    const QString aside = records + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(records, aside));
    ASSERT_TRUE(QDir().mkdir(records));
    ASSERT_TRUE(waitFor([&] {
        return s.device.store().sayings().size() == 1 && s.engine->leavesRecordsUnread() && s.engine->isIdle() &&
               !s.device.sync->isCatchingUp();
    })) << s.log().toStdString();
    waitFor([&] { return !s.device.sync->isRefilling(); }, 1000);

    ASSERT_TRUE(QDir().rmdir(records));
    ASSERT_TRUE(QFile::rename(aside, records));
    s.device.restart();
    s.attach();
    for (const Pending& change : s.device.pending())
        EXPECT_NE(change.kind, Pending::Kind::deleteRecord) << change.recordID.recordName.toStdString();
    waitFor([&] { return s.server.file(name) != file; }, 1000);
    EXPECT_EQ(s.server.file(name), file) << s.log().toStdString();
}

// The later try of a file left after its failures comes due while a read of other files is on its
// way: that read, whose listing did not try the file again, does not end the try, and the file
// the server gives again is read.
TEST(WebDavRefillTest, TheLaterTryOfAFileLeftIsNotEndedByAReadAlreadyOnItsWay)
{
    Setting s;
    s.leftRetry = std::chrono::milliseconds(1500);
    s.device.add(QStringLiteral("Here"));
    s.attach();
    ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();

    const SharedCollection stoics = stoicsCollection();
    const QByteArray left = stoics.id().toLatin1();
    s.server.writeFile(left, webdav::encodeRecordFile(QStringLiteral("Choices"), stoics.data()));
    bool answersAgain = false;
    const SharedCollection haiku(QStringLiteral("Haiku"), QStringLiteral("Bo"), QString(),
                                 {Saying(QUuid::createUuid(), QStringLiteral("An old pond."), {}, {}, {}, {}, {}, {}, 0,
                                         false, Date(1), {}, {}, 0, {})});
    const QByteArray slow = haiku.id().toLatin1();
    s.server.script = [&](const Request& r) -> std::optional<Answer> {
        if (r.method == "GET" && r.path.endsWith('/' + left) && !answersAgain)
            return Answer{200, "<html><body>Sign in</body></html>", {{"Content-Type", "text/html"}}};
        if (r.method == "GET" && r.path.endsWith('/' + slow)) {
            Answer answer{200, *s.server.file(slow), {{"Content-Type", "application/octet-stream"}}};
            answer.trickleMs = 5;
            return answer;
        }
        return std::nullopt;
    };
    s.engine->fetchChanges();
    ASSERT_TRUE(waitFor([&] { return s.engine->leavesRecordsUnread() && s.engine->isIdle(); }))
        << s.log().toStdString();

    // A file that takes longer to read than the try of the file left takes to come due.
    answersAgain = true;
    s.server.writeFile(slow, webdav::encodeRecordFile(QStringLiteral("Choices"), haiku.data()));
    s.engine->fetchChanges();
    EXPECT_TRUE(waitFor([&] { return s.device.collections().added().size() == 2; }, 15000)) << s.log().toStdString();
}
