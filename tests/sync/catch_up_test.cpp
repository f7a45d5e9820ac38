// The catch-up fetch straight from the database, with its kept change token.

#include "sync_device.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr QLatin1StringView syncCategory{"studio.velmora.quillet.sync"};

// The sentence expected for a network failure, for an unavailable network and for a change token
// that keeps expiring.
const QString reachText =
    QStringLiteral("Quillet couldn't reach your sync server just now. Your list is safe here, and it will try again.");

// Two devices share one server in memory. The writer puts a saying into the zone with a full sync,
// while the device under test is attached but not synced, so what it holds later came through
// fetchNow().
class CatchUpTest : public ::testing::Test {
protected:
    TestClock clock;
    // Declared before both devices, so it is destroyed after them and their engines do not outlive
    // it.
    MemoryCloudServer server;
    // Fills the zone; the test's device then fetches with its own catch-up only.
    SyncDevice writer;
    SyncDevice device;

    void SetUp() override
    {
        writer.add(QStringLiteral("From the other device."));
        writer.model->ensureCurrent(clock.now); // so that the writer's later fetches show nothing new
        writer.attach(server).sync();
        device.attach(server);
    }

    void catchUp()
    {
        // fetchNow() returns before the answer is in, and settle() lets the run finish so that a
        // test can look at its result.
        device.sync->fetchNow();
        settle();
    }

    // A first catch-up, after which nothing is waiting to be sent.
    void caughtUp()
    {
        catchUp();
        // This matters to tests of the status, because a run that ends well while changes are
        // still queued does not show up to date.
        device.engine->state().reset();
    }
};

} // namespace

TEST_F(CatchUpTest, WithoutAnEngineNothingIsFetched)
{
    device.sync->detach();
    const int before = server.zoneChangeRequests;
    catchUp();
    EXPECT_EQ(server.zoneChangeRequests, before);
    EXPECT_FALSE(device.sync->isCatchingUp());
}

TEST_F(CatchUpTest, AFirstRunReadsTheWholeZoneAndKeepsItsPlace)
{
    EXPECT_FALSE(device.sync->memory().place());
    catchUp();
    EXPECT_EQ(device.store().sayings().size(), 1);
    EXPECT_TRUE(device.sync->memory().place());
    EXPECT_FALSE(device.sync->isCatchingUp());

    // The next run starts where this one ended and reads only what is new.
    writer.add(QStringLiteral("Later."));
    writer.engine->sync();
    // The first saying is taken out of the local list behind the engine's back. Reading the whole
    // zone again would bring it back, so finding just "Later." afterwards proves that the run
    // started from the kept place.
    device.store().apply({}, {device.store().sayings()[0].id});
    catchUp();
    ASSERT_EQ(device.store().sayings().size(), 1);
    EXPECT_EQ(device.store().sayings()[0].text, QLatin1String("Later."));
}

TEST_F(CatchUpTest, TwoQuickCallsRunOneCatchUp)
{
    const int before = server.zoneChangeRequests;
    device.sync->fetchNow();
    // The first run is still open here, so this call joins it. The zone fits on one page, which
    // makes one request in total.
    device.sync->fetchNow();
    settle();
    EXPECT_EQ(server.zoneChangeRequests, before + 1);
}

TEST_F(CatchUpTest, PagesAreReadOneAfterAnotherAndOnlyTheLastPlaceIsKept)
{
    writer.add(QStringLiteral("Second."));
    writer.add(QStringLiteral("Third."));
    writer.engine->sync();
    server.pageSize = 2;
    const int before = server.zoneChangeRequests;
    // Holding the answers lets the test stop between two pages. The release below lets the first
    // page through, and the answer to the request that follows is held again because the flag is
    // still set.
    device.engine->holdAnswers = true;
    device.sync->fetchNow();
    settle();
    device.engine->releaseAnswers();
    settle();
    // The first page: the first saying and the choices.
    EXPECT_EQ(device.store().sayings().size(), 1);
    EXPECT_FALSE(device.sync->memory().place()) << "nothing is kept between pages";
    // With the flag off, the second page is released and the third follows without a stop. That
    // makes three requests, and the place is kept after the last.
    device.engine->holdAnswers = false;
    device.engine->releaseAnswers();
    settle();
    EXPECT_EQ(device.store().sayings().size(), 3);
    EXPECT_EQ(server.zoneChangeRequests, before + 3);
    EXPECT_TRUE(device.sync->memory().place());
}

TEST_F(CatchUpTest, ARunEndingWellShowsUpToDateOnlyAfterWorkOrAProblem)
{
    struct Case {
        CloudSync::Status before;
        bool becomesUpToDate;
    };
    const Case cases[] = {
        {CloudSync::Status::off(), false},       {CloudSync::Status::notAvailable(), false},
        {CloudSync::Status::noAccount(), false}, {CloudSync::Status::upToDate(Date(5)), false},
        {CloudSync::Status::working(), true},    {CloudSync::Status::problem(reachText), true},
    };
    // The queue has to be empty for this table, or even the cases that expect a change would stay
    // as they are.
    caughtUp();
    for (const Case& c : cases) {
        device.sync->setStatus(c.before);
        catchUp();
        // The moment counts as well: upToDate(Date(5)) keeps its 5 and does not move to clock.now,
        // while working and a problem both become upToDate(clock.now).
        EXPECT_TRUE(device.sync->status() == (c.becomesUpToDate ? CloudSync::Status::upToDate(clock.now) : c.before))
            << int(c.before.kind());
    }
}

TEST_F(CatchUpTest, ChangesStillWaitingKeepTheStatusFromSayingUpToDate)
{
    device.sync->setStatus(CloudSync::Status::working());
    // The attached engine queues this saying and nothing sends it. The fetch itself works, yet the
    // list is not the same everywhere until the saying has gone out.
    device.add(QStringLiteral("Not sent yet."));
    catchUp();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::working());
}

TEST_F(CatchUpTest, AnExpiredTokenIsForgottenAndTheWholeZoneReadOnce)
{
    catchUp();
    // Removed locally so that its return shows the zone was read from the start.
    device.store().apply({}, {device.store().sayings()[0].id});
    server.expireTokens();
    const int before = server.zoneChangeRequests;
    catchUp();
    // One request is answered with the expired token, and a second one without a token reads the
    // zone.
    EXPECT_EQ(server.zoneChangeRequests, before + 2);
    EXPECT_EQ(device.store().sayings().size(), 1);
    EXPECT_TRUE(device.sync->memory().place());

    // A database that keeps answering so is asked once more, not for ever.
    server.failingZoneChanges = SyncError::changeTokenExpired;
    LogCapture log;
    catchUp();
    // Two more requests than before: one with the kept token and one without, both answered as
    // expired. The run then gives up, and with no place kept the next one will start from the
    // beginning.
    EXPECT_EQ(server.zoneChangeRequests, before + 4);
    EXPECT_FALSE(device.sync->memory().place());
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::problem(reachText));
    EXPECT_EQ(log.count(QtInfoMsg, syncCategory), 1);
}

TEST_F(CatchUpTest, AMissingZoneEndsQuietly)
{
    // With no zone there is nothing to read, which is neither a success nor a problem, so the
    // status set before the run has to survive it.
    for (const int code : {SyncError::zoneNotFound, SyncError::userDeletedZone}) {
        server.failingZoneChanges = code;
        device.sync->setStatus(CloudSync::Status::working());
        LogCapture log;
        catchUp();
        EXPECT_TRUE(log.lines.isEmpty()) << log.text().toStdString();
        EXPECT_TRUE(device.sync->status() == CloudSync::Status::working());
        EXPECT_FALSE(device.sync->isCatchingUp());
    }
}

TEST_F(CatchUpTest, ANetworkFailureShowsTheProblemAndLogsOneLine)
{
    server.failing = SyncError::networkFailure;
    LogCapture log;
    catchUp();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::problem(reachText));
    ASSERT_EQ(log.count(QtInfoMsg, syncCategory), 1) << log.text().toStdString();
    EXPECT_EQ(log.lines[0].text, QLatin1String("Catching up failed: The cloud answered with error 4."));
    EXPECT_FALSE(device.sync->isCatchingUp());
    catchUp();
    EXPECT_EQ(log.lines.size(), 1) << "logged once, not at every try";

    // Until a fetch works, neither a send that works nor the start of a fetch hides the problem.
    server.failing.reset();
    device.engine->sendChanges();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::problem(reachText));

    caughtUp();
    // caughtUp() empties the queue after its own run has ended, so it takes one more run to show
    // up to date.
    catchUp();
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::upToDate(clock.now));
}

TEST_F(CatchUpTest, AFailedCatchUpSaysWhatWentWrong)
{
    const QList<std::pair<int, QString>> cases = {
        {SyncError::networkUnavailable, reachText},
        {SyncError::notAuthenticated,
         QString::fromUtf8("Your sync server didn't accept the user name or password. Your list is safe here; check "
                           "them under \u201cSync server\u2026\u201d in Settings.")},
        {SyncError::serviceUnavailable, QStringLiteral("Your sync server is having trouble just now. Your list is safe "
                                                       "here, and Quillet will try again.")},
    };
    for (const auto& [code, text] : cases) {
        server.failingZoneChanges = code;
        // Reset for each code, so that the sentence of the case before cannot pass for this one.
        device.sync->setStatus(CloudSync::Status::working());
        catchUp();
        EXPECT_TRUE(device.sync->status() == CloudSync::Status::problem(text)) << code;
    }
}

TEST_F(CatchUpTest, APageWithUnreadableRecordsIsMergedButTheTokenStays)
{
    catchUp();
    const auto place = device.sync->memory().place();
    writer.add(QStringLiteral("Readable."));
    const QUuid broken = writer.add(QStringLiteral("Unreadable."));
    writer.engine->sync();
    server.unreadable = {uuidText(broken)};
    device.sync->setStatus(CloudSync::Status::working());
    LogCapture log;
    catchUp();
    EXPECT_EQ(device.store().sayings().size(), 2);
    // Staying at the old place makes the next run ask for the same changes again. Moving on would
    // leave the unreadable saying out for good once it can be read.
    EXPECT_EQ(device.sync->memory().place(), place);
    EXPECT_TRUE(device.sync->status() == CloudSync::Status::working());
    EXPECT_EQ(log.count(QtWarningMsg, syncCategory), 1);

    server.unreadable.clear();
    catchUp();
    // The readable saying arrives a second time here and is not doubled: one from the first run
    // and two from this one make three.
    EXPECT_EQ(device.store().sayings().size(), 3);
    EXPECT_NE(device.sync->memory().place(), place);
}

TEST_F(CatchUpTest, AnEngineDetachedDuringARunDropsTheAnswer)
{
    device.engine->holdAnswers = true;
    device.sync->fetchNow();
    settle();
    ASSERT_TRUE(device.sync->isCatchingUp());
    // The answer is released but not delivered until settle() runs, so the detach falls between
    // the two and the answer finds its engine gone.
    device.engine->releaseAnswers();
    device.sync->detach();
    settle();
    EXPECT_FALSE(device.sync->isCatchingUp());
    EXPECT_TRUE(device.store().sayings().isEmpty());

    // A new engine catches up at once.
    device.attach(server);
    catchUp();
    EXPECT_EQ(device.store().sayings().size(), 1);
}

TEST_F(CatchUpTest, AWholeListFetchedAtOnceIsOneMergeAndOneFoldOfTheSayings)
{
    // Here already, and earlier, under its own id: the fetched copy folds into it.
    const QUuid own = device.add(QStringLiteral("Fetched saying 7."), Date(1000));
    device.model->ensureCurrent(clock.now); // so that the fetch shows nothing new
    // Drops the queued save of the device's own saying, so that what is pending at the end was
    // queued by the fold.
    device.engine->state().reset();
    QList<SayingDraft> drafts;
    for (int i = 0; i < 300; ++i) {
        SayingDraft draft;
        draft.text = QStringLiteral("Fetched saying %1.").arg(i);
        drafts.append(draft);
    }
    writer.store().add(drafts, clock.now);
    writer.engine->sync();
    // The writer's first saying comes from SetUp(), which puts "Fetched saying 7." at index 8 and
    // not 7.
    const QUuid copy = writer.store().sayings()[8].id;
    ASSERT_EQ(writer.store().sayings()[8].text, QLatin1String("Fetched saying 7."));
    int listChanges = 0;
    QObject::connect(&device.store(), &SayingStore::sayingsChanged, [&listChanges] { ++listChanges; });

    catchUp();

    EXPECT_EQ(listChanges, 2); // the merge, then the fold
    // One saying of its own and 301 fetched (the one from SetUp() and 300 drafts) make 302, and
    // the fold takes one away.
    EXPECT_EQ(device.store().sayings().size(), 302 - 1);
    EXPECT_TRUE(device.store().saying(own));
    EXPECT_FALSE(device.store().saying(copy));
    // The fold is sent on too: the earlier saying is saved under its own id and the copy deleted,
    // so that the server ends up with one of them.
    EXPECT_EQ(sorted(device.pending()), sorted({pendingSave(uuidText(own)), pendingDelete(uuidText(copy))}));
}
