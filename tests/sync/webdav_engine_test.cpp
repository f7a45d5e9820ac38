// Two computers syncing through a real Apache mod_dav server, started by the tests.

#include "listening_delegate.h"
#include "webdav_device.h"

#include "core/uuid_text.h"
#include "support/time_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Runs one or two computers against an Apache started for the test, then compares what each store,
// the record files on the server's disk and its request log say. GoogleTest builds this fixture
// anew for each test, so no list, folder or log is carried from one to the next. A test attaches
// its engines, edits through a device's model or store, and runs the event loop with exchange or
// waitSettled before it looks at results. Edits made back to back without such a wait are how two
// computers come to change a saying unknown to each other. Faults are made directly on the
// server's folder, behind the engines' backs.
class WebDavEngineTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so both devices and their engines go before the
    // server and the clock they were used with.
    TestClock clock;
    LocalDavServer server;
    SyncDevice laptop;
    SyncDevice desktop;

    // Both a skip and a failed assertion here keep the test's body from running, so the bodies may
    // take a running server for granted.
    void SetUp() override
    {
        if (!LocalDavServer::isInstalled())
            GTEST_SKIP() << "apache2 is not installed";
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // Not part of SetUp, since some tests need a saying made before the engine is attached, a
    // wrong password, or a second computer that joins late.
    void attachBoth()
    {
        attachWebDav(laptop, account(server));
        attachWebDav(desktop, account(server));
    }

    // Call it before an edit that must count as newer: the next use of clock.now is then dated 60
    // seconds after the one before.
    void later() { clock.now = clock.now.adding(60); }

    // A saying's file is named by uuidText of its id. This only builds the path on the server's
    // disk, so a test can look at a record without going through an engine; the file need not
    // exist.
    QString recordPath(const QString& name) const { return server.davFolder() + QStringLiteral("/Quillet/") + name; }

    // Matches any part of a log line: "PUT /dav/Quillet/" counts such writes whatever their
    // answer, " 412" counts that answer for any request. The log also holds earlier requests, so
    // tests compare with a count taken before.
    qsizetype count(const QString& line) const { return server.requests().filter(line).size(); }
};

} // namespace

TEST_F(WebDavEngineTest, SayingsTravelWithConflictsSettledAndDeletesReachTheOtherComputer)
{
    attachBoth();
    const QUuid id = laptop.model->add(QStringLiteral("Slow is smooth."), QStringLiteral("Anon"), 0, clock.now)->id;
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    ASSERT_TRUE(desktop.store().saying(id));
    EXPECT_EQ(desktop.store().saying(id)->text, QLatin1String("Slow is smooth."));
    QFile file(recordPath(uuidText(id)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the head is compared: format line, type line, an empty line, then the start of the JSON
    // payload.
    EXPECT_TRUE(file.readAll().startsWith("quillet-record 1\ntype Saying\n\n{"));

    // Both edit before either hears of the other: the second to send meets a 412 and merges.
    const QString put412 = QStringLiteral("PUT /dav/Quillet/%1 412").arg(uuidText(id));
    const qsizetype conflictsBefore = count(put412);
    later();
    SayingDraft onLaptop(*laptop.store().saying(id));
    onLaptop.text = QStringLiteral("Slow is smooth, smooth is fast.");
    laptop.store().edit(id, onLaptop, clock.now);
    later();
    SayingDraft onDesktop(*desktop.store().saying(id));
    onDesktop.credit = QStringLiteral("Navy saying");
    desktop.store().edit(id, onDesktop, clock.now);
    // Waiting for one device turns the event loop for both, so either may be the one that sends
    // second; the count of 412 answers below holds for both cases.
    ASSERT_TRUE(exchange({&desktop, &laptop}));
    EXPECT_GT(count(put412), conflictsBefore);
    EXPECT_EQ(laptop.store().saying(id)->credit, QLatin1String("Navy saying"));
    // The edits touched different fields. The credit must be the desktop's, while the text is only
    // required to be the same on both.
    EXPECT_EQ(desktop.store().saying(id)->text, laptop.store().saying(id)->text);
    EXPECT_EQ(desktop.store().saying(id)->credit, laptop.store().saying(id)->credit);

    later();
    desktop.model->setRating(4, id);
    ASSERT_TRUE(exchange({&desktop, &laptop}));
    EXPECT_EQ(laptop.store().saying(id)->rating, 4);

    laptop.model->remove(id, clock.now);
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    EXPECT_FALSE(desktop.store().saying(id));
    // The file stays as the deletion's marker.
    QFile marker(recordPath(uuidText(id)));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // Compared whole: a marker keeps the type but has no payload after the empty line.
    EXPECT_EQ(marker.readAll(), "quillet-record 1\ntype Saying\ndeleted\n\n");
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::upToDate);
    EXPECT_EQ(desktop.sync->status().kind(), CloudSync::Status::Kind::upToDate);
}

// The engine gathers changes for a moment before it hands its state over to be kept: a change
// made just before the program quits, or sync is switched off, is kept as pending all the same.
TEST_F(WebDavEngineTest, AChangeMadeJustBeforeTheEngineIsLetGoIsKeptAsPending)
{
    const struct {
        const char* name;
        std::function<void(SyncDevice&)> letGo;
    } cases[] = {
        {"quit", [](SyncDevice& device) { device.restart(); }},
        {"switched off", [](SyncDevice& device) { device.sync->setOn(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own device, but both use the same server folder.
        SyncDevice device;
        attachWebDav(device, account(server));
        // Words of its own: the same words as the saying of the case before would fold into it.
        const QUuid id = device.add(QStringLiteral("Gone just before the end: ") + QLatin1String(c.name));
        ASSERT_TRUE(waitSettled({&device}));
        device.model->remove(id, clock.now);
        // The test turns no event loop between the removal and this call, so a save put off to a
        // timer has had no chance to run.
        c.letGo(device);
        const std::optional<SyncEngine::State::Serialization> kept = device.sync->memory().state();
        ASSERT_TRUE(kept);
        // Asked of a state rebuilt from its kept form, as the next engine would be given it, so
        // the deletion has to survive being written out and read back too.
        EXPECT_TRUE(SyncEngine::State(*kept).isPending(pendingDelete(uuidText(id))))
            << sorted(kept->pendingRecordZoneChanges);
    }
}

TEST_F(WebDavEngineTest, CollectionChoicesTimesAndAddedCollectionsTravel)
{
    attachBoth();
    const SharedCollection stoics = stoicsCollection();
    laptop.model->addCollection(stoics, clock.now);
    later();
    laptop.collections().setMix(CollectionMix::halfAndHalf, clock.now);
    // The desktop changes another setting before it has heard of the laptop's, so one exchange has
    // to carry choices both ways without either side's overwriting the other's.
    desktop.model->updateSchedule(clock.now, [](Schedule& s) {
        s.frequency = Schedule::Frequency::twiceADay;
        s.hour = 6;
        s.minute = 15;
    });
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    EXPECT_EQ(desktop.collections().added(), laptop.collections().added());
    // Nothing here calls setEnabled: adding the collection is what enabled it, and that has to
    // travel along with the collection itself.
    EXPECT_EQ(desktop.collections().enabled(), (QSet<QString>{stoics.id()}));
    EXPECT_EQ(desktop.collections().mix(), CollectionMix::halfAndHalf);
    EXPECT_EQ(laptop.model->schedule().frequency, Schedule::Frequency::twiceADay);
    EXPECT_EQ(laptop.model->schedule().minute, 15);

    later();
    // Removed by the computer that did not add it, and dated a minute later, so the removal is the
    // newer of the two changes.
    desktop.model->removeCollection(stoics.id(), clock.now);
    ASSERT_TRUE(exchange({&desktop, &laptop}));
    EXPECT_TRUE(laptop.collections().added().isEmpty());
}

TEST_F(WebDavEngineTest, ASaveRightAfterAnotherSettlesDespiteTheWeakTag)
{
    attachWebDav(laptop, account(server));
    const QUuid id = laptop.add(QStringLiteral("First"));
    ASSERT_TRUE(waitSettled({&laptop}));
    // Within Apache's second of weak tags: the save meets a false 412 and goes again later.
    for (int i = 0; i < 3; ++i) {
        later();
        SayingDraft draft(*laptop.store().saying(id));
        draft.text = QStringLiteral("Edit %1").arg(i);
        laptop.store().edit(id, draft, clock.now);
        // Each edit settles before the next. With no second computer attached, a 412 for the
        // saying's file can't come from someone else's change.
        ASSERT_TRUE(waitSettled({&laptop}));
    }
    // The desktop joins only now and has nothing of its own, so what it shows is what the server
    // holds: the last of the edits 0, 1 and 2.
    attachWebDav(desktop, account(server));
    ASSERT_TRUE(waitSettled({&desktop}));
    EXPECT_EQ(desktop.store().saying(id)->text, QLatin1String("Edit 2"));
    // A few false conflicts at most, never a loop (the test file's refused writes are no conflicts).
    const qsizetype tried =
        server.requests().filter(QStringLiteral(" 412")).filter(QStringLiteral(".quillet-probe-")).size();
    // With 5 lines of 412, 2 of them for the test file, 3 are compared with the limit. Six comes
    // to two for each of the three edits.
    EXPECT_LE(count(QStringLiteral(" 412")) - tried, 6) << server.requests().join(u'\n').toStdString();
}

TEST_F(WebDavEngineTest, NothingIsLostWhenTheServerStopsMidSend)
{
    attachBoth();
    for (int i = 0; i < 60; ++i)
        laptop.add(QStringLiteral("Saying %1").arg(i));
    // Stop as soon as the first records are on the server.
    const QDeadlineTimer deadline(10000);
    // Turns the loop in slices of about a millisecond and looks at the log after each, so the
    // server can be stopped at about the fifth write, well before all 60 are through.
    while (!deadline.hasExpired() && count(QStringLiteral("PUT /dav/Quillet/")) < 5)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    server.stop();
    const QString unreachable = QStringLiteral(
        "Quillet couldn't reach your sync server just now. Your list is safe here, and it will try again.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return laptop.sync->status().text() == unreachable; }, timeLimit(30000)))
        << laptop.sync->status().text().toStdString();
    // Shows that the stop really fell in the middle: had everything been sent, the rest of the
    // test would prove nothing.
    EXPECT_FALSE(laptop.pending().isEmpty());

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    // Exactly 60, so a record sent again because its answer was lost must not become a second
    // saying.
    EXPECT_EQ(desktop.store().sayings().size(), 60);
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::upToDate);
}

TEST_F(WebDavEngineTest, AWrongPasswordSendsNothingAndTheRightOneSyncs)
{
    laptop.add(QStringLiteral("Kept here"));
    // The device owns this engine and the reference only borrows it; don't use it past the next
    // attachWebDav, which gives the laptop another engine.
    WebDavSyncEngine& wrong = attachWebDav(laptop, account(server, QStringLiteral("wrong")));
    // Until it has tried a few times, each after a pause.
    int tries = 0;
    QObject::connect(&wrong, &WebDavSyncEngine::retryPlanned, &wrong, [&] { ++tries; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return tries >= 3; }, timeLimit(30000)));
    EXPECT_TRUE(wrong.hasFailed());
    EXPECT_EQ(laptop.sync->status().text(),
              QString::fromUtf8("Your sync server didn't accept the user name or password. Your list is safe here; "
                                "check them under \u201cSync server\u2026\u201d in Settings."));
    EXPECT_FALSE(laptop.pending().isEmpty());
    EXPECT_NE(laptop.sync->status().kind(), CloudSync::Status::Kind::upToDate);
    // One reading of the log: the engine may try again while it is read.
    const QStringList requests = server.requests();
    // As many 401 answers as requests means that not one got through with the wrong password.
    EXPECT_EQ(requests.filter(QStringLiteral(" 401")).size(), requests.size());
    // Paused between tries, not hammering the server.
    EXPECT_LT(requests.size(), 20);

    // The new engine starts from the state the laptop kept, so the saying that was waiting under
    // the wrong password has to go out now without being edited again.
    attachWebDav(laptop, account(server));
    ASSERT_TRUE(waitSettled({&laptop}));
    attachWebDav(desktop, account(server));
    ASSERT_TRUE(waitSettled({&desktop}));
    EXPECT_EQ(desktop.store().sayings().size(), 1);
}

TEST_F(WebDavEngineTest, AZoneFolderDeletedOnTheServerIsFilledAgainFromBothComputers)
{
    attachBoth();
    const QUuid first = laptop.add(QStringLiteral("From the laptop"));
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    ASSERT_TRUE(QDir(server.davFolder() + QStringLiteral("/Quillet")).removeRecursively());

    const QUuid second = desktop.add(QStringLiteral("From the desktop"));
    ASSERT_TRUE(exchange({&desktop, &laptop}));
    EXPECT_TRUE(laptop.store().saying(second));
    EXPECT_TRUE(desktop.store().saying(first));
    // Both computers held the first saying before the folder went, so their stores can't show
    // whether it was sent again; only the file can.
    EXPECT_TRUE(QFile::exists(recordPath(uuidText(first))));
    EXPECT_TRUE(QFile::exists(recordPath(uuidText(second))));
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::upToDate);
}

TEST_F(WebDavEngineTest, ASayingDeletedIntoARemovedFolderStaysDeletedOnBothOnceTheFolderIsMadeAgain)
{
    attachBoth();
    const QUuid kept = laptop.add(QStringLiteral("Kept"));
    const QUuid gone = laptop.add(QStringLiteral("Deleted on the laptop"));
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    ASSERT_TRUE(desktop.store().saying(gone));
    ASSERT_TRUE(QDir(server.davFolder() + QStringLiteral("/Quillet")).removeRecursively());

    // The laptop's deletion meets the missing folder before the laptop fetches.
    const qsizetype markersBefore =
        server.requests().filter(QStringLiteral("PUT /dav/Quillet/%1").arg(uuidText(gone))).size();
    // No fetch is asked for first, so it is the sending of the marker itself that runs into the
    // missing folder.
    laptop.model->remove(gone, clock.now);
    ASSERT_TRUE(waitSettled({&laptop}));
    EXPECT_GT(server.requests().filter(QStringLiteral("PUT /dav/Quillet/%1").arg(uuidText(gone))).size(),
              markersBefore);

    // The desktop goes first while it still holds the deleted saying, and may offer it to the new
    // folder. The second exchange, in the other order, gives the marker time to reach both sides.
    ASSERT_TRUE(exchange({&desktop, &laptop}));
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    for (SyncDevice* device : {&laptop, &desktop}) {
        EXPECT_FALSE(device->store().saying(gone));
        EXPECT_TRUE(device->store().saying(kept));
    }
    QFile marker(recordPath(uuidText(gone)));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // The line breaks on both sides make this match the header's own line, not the word inside a
    // saying's text.
    EXPECT_TRUE(marker.readAll().contains("\ndeleted\n"));
}

TEST_F(WebDavEngineTest, AFolderEmptiedOrPutBackFromAnOlderCopyLosesNoSaying)
{
    const QString folder = server.davFolder() + QStringLiteral("/Quillet");
    // Lies beside the served folder, not in it, so the engines never see the copy.
    const QString older = server.davFolder() + QStringLiteral("/../older-copy");
    struct Fault {
        const char* name;
        std::function<bool()> apply;
    };
    const QList<Fault> faults = {
        // A script removes every file it sees; the folder's dot file (its mark) stays.
        {"emptied", [&] { return emptyFolder(folder); }},
        // The folder as it was before the last sayings came, mark file and all.
        {"put back from an older copy", [&] { return copyFolder(older, folder); }},
    };
    attachBoth();
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        QList<QUuid> ids{laptop.add(QStringLiteral("First %1").arg(fault.name))};
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        // The copy holds "First" but not "Second" or "Third". Putting it back therefore takes two
        // files away and keeps one, while emptying takes all three. It is taken anew for each
        // fault.
        ASSERT_TRUE(copyFolder(folder, older));
        later();
        ids.append(laptop.add(QStringLiteral("Second %1").arg(fault.name)));
        ids.append(desktop.add(QStringLiteral("Third %1").arg(fault.name)));
        ASSERT_TRUE(exchange({&laptop, &desktop}));

        ASSERT_TRUE(fault.apply());
        // Neither computer has a change waiting, so the fetch has to notice that files are gone
        // and must not take that for deletions.
        ASSERT_TRUE(exchange({&desktop, &laptop}));
        for (const QUuid& id : ids) {
            EXPECT_TRUE(laptop.store().saying(id)) << id.toString().toStdString();
            EXPECT_TRUE(desktop.store().saying(id)) << id.toString().toStdString();
            EXPECT_TRUE(QFile::exists(recordPath(uuidText(id))));
        }
    }
}

TEST_F(WebDavEngineTest, ASayingDeletedBeforeTheFolderLostItsFilesStaysDeletedWhenTheOtherComputerSendsItFirst)
{
    const QString folder = server.davFolder() + QStringLiteral("/Quillet");
    const QString older = server.davFolder() + QStringLiteral("/../older-copy");
    attachBoth();
    // Has the folder and its mark made on the server, as copyFolder needs a folder to copy.
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    // Taken before any saying came.
    ASSERT_TRUE(copyFolder(folder, older));
    struct Fault {
        const char* name;
        std::function<bool()> apply;
    };
    const QList<Fault> faults = {
        {"emptied", [&] { return emptyFolder(folder); }},
        {"put back from an older copy", [&] { return copyFolder(older, folder); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const QUuid id = laptop.add(QStringLiteral("Deleted %1").arg(fault.name));
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        laptop.model->remove(id, clock.now);
        ASSERT_TRUE(waitSettled({&laptop}));

        // The marker is lost before the desktop read it: the desktop's copy goes again first,
        // then the laptop's marker.
        ASSERT_TRUE(fault.apply());
        // One round of the desktop alone, so that the file can be looked at before the laptop is
        // asked to fetch.
        ASSERT_TRUE(exchange({&desktop}, 1));
        QFile sentAgain(recordPath(uuidText(id)));
        ASSERT_TRUE(sentAgain.open(QIODevice::ReadOnly));
        // Checks the setup: unless the desktop's live copy is back on the server, the laptop's
        // deletion has nothing to win against.
        ASSERT_FALSE(sentAgain.readAll().contains("\ndeleted\n"));
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        EXPECT_FALSE(laptop.store().saying(id));
        EXPECT_FALSE(desktop.store().saying(id));
        QFile marker(recordPath(uuidText(id)));
        ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
        EXPECT_TRUE(marker.readAll().contains("\ndeleted\n"));
    }
}

TEST_F(WebDavEngineTest, ASayingDeletedWhileItsSaveMeetsAChangedCopyStaysDeletedOnBoth)
{
    attachBoth();
    const QUuid id = laptop.add(QStringLiteral("Changed twice"));
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    later();
    SayingDraft onDesktop(*desktop.store().saying(id));
    onDesktop.credit = QStringLiteral("Desktop");
    desktop.store().edit(id, onDesktop, clock.now);
    // The server now has the desktop's version, and the laptop has not been asked to fetch it, so
    // the laptop's next save starts from an outdated copy.
    ASSERT_TRUE(waitSettled({&desktop}));

    // The laptop's save meets the desktop's copy (412); the user deletes the saying while the
    // save and the reading of the server's copy are on their way.
    const qsizetype conflictsBefore = count(QStringLiteral("PUT /dav/Quillet/%1 412").arg(uuidText(id)));
    // Once deleted, it never shows again, not even for a moment.
    bool deleted = false;
    bool cameBack = false;
    // Looks at each change of the list and remembers a return, since a saying that came back and
    // went again would pass the checks at the end.
    QObject::connect(&laptop.store(), &SayingStore::sayingsChanged, &laptop.store(),
                     [&] { cameBack = cameBack || (deleted && laptop.store().saying(id)); });
    // Declared before it is assigned so that the handler can disconnect itself: the deletion is to
    // happen once, at the first "working" status after the edit.
    QMetaObject::Connection deleting;
    deleting = QObject::connect(laptop.sync.get(), &CloudSync::statusChanged, laptop.sync.get(), [&] {
        if (laptop.sync->status().kind() != CloudSync::Status::Kind::working)
            return;
        QObject::disconnect(deleting);
        // Puts the removal off to a later turn of the loop, so it does not run inside the status
        // signal. The flag is set after the removal, so signals sent during it don't count as a
        // return.
        QTimer::singleShot(0, laptop.sync.get(), [&] {
            laptop.model->remove(id, clock.now);
            deleted = true;
        });
    });
    later();
    SayingDraft onLaptop(*laptop.store().saying(id));
    onLaptop.text = QStringLiteral("Changed twice, here too");
    laptop.store().edit(id, onLaptop, clock.now);
    ASSERT_TRUE(waitSettled({&laptop}));
    // Without a 412 since the count was taken, the deletion would not have met a conflict at all.
    EXPECT_GT(count(QStringLiteral("PUT /dav/Quillet/%1 412").arg(uuidText(id))), conflictsBefore);

    ASSERT_TRUE(exchange({&laptop, &desktop}));
    EXPECT_FALSE(laptop.store().saying(id));
    EXPECT_FALSE(desktop.store().saying(id));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(cameBack);
}

TEST_F(WebDavEngineTest, AFolderMadeAgainByAnotherComputerIsNoticedByOneThatOnlyFetches)
{
    attachBoth();
    const QUuid fromLaptop = laptop.add(QStringLiteral("From the laptop"));
    const QUuid fromDesktop = desktop.add(QStringLiteral("From the desktop"));
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    ASSERT_TRUE(waitSettled({&laptop, &desktop}));
    // With the laptop out of the way, only the desktop can put the lost records back, its copy of
    // the laptop's saying included.
    laptop.sync->detach();
    ASSERT_TRUE(QDir(server.davFolder() + QStringLiteral("/Quillet")).removeRecursively());

    // A new computer makes the folder again, with a mark of its own.
    SyncDevice tablet;
    attachWebDav(tablet, account(server));
    ASSERT_TRUE(waitSettled({&tablet}));
    // The tablet has made the folder but had no sayings to put in it, so files found later must
    // come from the desktop.
    ASSERT_FALSE(QFile::exists(recordPath(uuidText(fromDesktop))));

    // The desktop has nothing to send; its fetch finds the new folder and fills it.
    webDavEngine(desktop)->fetchChanges();
    ASSERT_TRUE(waitSettled({&desktop}));
    EXPECT_TRUE(QFile::exists(recordPath(uuidText(fromLaptop))));
    EXPECT_TRUE(QFile::exists(recordPath(uuidText(fromDesktop))));
    ASSERT_TRUE(exchange({&tablet}));
    EXPECT_TRUE(tablet.store().saying(fromLaptop));
    EXPECT_TRUE(tablet.store().saying(fromDesktop));
}

TEST_F(WebDavEngineTest, AComputerWhoseListCouldNotBeReadGetsItBackAndDeletesNothingElsewhere)
{
    attachBoth();
    QList<QUuid> ids;
    for (int i = 0; i < 5; ++i)
        ids.append(laptop.add(QStringLiteral("Saying %1").arg(i)));
    ids.append(desktop.add(QStringLiteral("From the desktop")));
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    ASSERT_EQ(laptop.store().sayings().size(), 6);

    laptop.restart();
    QFile damaged(laptop.path(QLatin1StringView("sayings.json")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Breaks off inside the first id, so the file is not valid JSON. The restart that follows is
    // what reads it.
    damaged.write("[{\"id\": \"");
    damaged.close();
    laptop.restart();
    ASSERT_TRUE(laptop.store().couldNotBeRead());
    attachWebDav(laptop, account(server));
    // Checked before the event loop turns again: the status has to say so from the moment the
    // engine is attached.
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::heldBack);
    ASSERT_TRUE(waitSettled({&laptop}));
    EXPECT_FALSE(laptop.sync->isRefilling());

    ASSERT_TRUE(exchange({&laptop, &desktop}));
    for (const QUuid& id : ids) {
        EXPECT_TRUE(laptop.store().saying(id));
        EXPECT_TRUE(desktop.store().saying(id));
        QFile file(recordPath(uuidText(id)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A list that can't be read looks empty, and must not be sent as the deletion of all it
        // once held: no record may have become a marker.
        EXPECT_FALSE(file.readAll().contains("\ndeleted\n"));
    }
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::upToDate);
}

namespace {

// Counts what an engine hands over: records and the largest sum of payload bytes at once.
class HandOvers : public ListeningDelegate {
public:
    qsizetype records = 0;
    qsizetype largest = 0;

    // Takes one hand-over at a time: records add up over all of them, while largest keeps the
    // greatest single sum. Hand-overs of 3 and 2 records of 10 bytes give 5 records and a largest
    // of 30. A record without a payload counts as 0 bytes.
    void take(const QList<Record>& taken)
    {
        qsizetype bytes = 0;
        for (const Record& record : taken)
            bytes += record.payload ? record.payload->size() : 0;
        records += taken.size();
        largest = std::max(largest, bytes);
    }
    void handleEvent(const SyncEngine::Event& event, SyncEngine&) override
    {
        if (const auto* changes = std::get_if<SyncEngine::FetchedRecordZoneChanges>(&event))
            take(changes->modifications);
    }
};

} // namespace

TEST_F(WebDavEngineTest, AFolderOfHugeRecordsIsReadWithoutHoldingThemAllAtOnce)
{
    attachWebDav(laptop, account(server));
    ASSERT_TRUE(waitSettled({&laptop}));
    // The laptop was only needed to have the folder made; left attached, it could fetch the huge
    // records too.
    laptop.sync->detach();
    // Ten record files of almost 16 MiB each, more than one read may hold.
    constexpr int huge = 10;
    // 4096 bytes short of 16 MiB, which leaves room for the header: 16,773,120 bytes each, about
    // 160 MiB for the ten. It is no JSON, but HandOvers only measures it.
    const QByteArray payload(16 * 1024 * 1024 - 4096, 'x');
    const QFileInfo folder(server.davFolder() + QStringLiteral("/Quillet"));
    for (int i = 0; i < huge; ++i) {
        QFile file(recordPath(uuidText(QUuid::createUuid())));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("quillet-record 1\ntype Saying\n\n" + payload);
        file.close();
        // The test writes as its own user and the server may run as another, so each file gets the
        // folder's owner.
        ASSERT_EQ(::chown(file.fileName().toLocal8Bit().constData(), folder.ownerId(), folder.groupId()), 0);
    }

    // The engine's own fetches, and the pages a catch-up asks for.
    HandOvers fetches;
    // Made without a kept state, so it has no earlier fetch to go on from and must read the whole
    // folder.
    WebDavSyncEngine fetching(account(server));
    fetching.setTiming(quickTiming());
    fetching.setDelegate(&fetches);
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && (fetches.records < huge || !fetching.isIdle()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // This engine lives on while the second half turns the event loop; without a delegate it adds
    // nothing more to the counts.
    fetching.setDelegate(nullptr);
    EXPECT_GE(fetches.records, huge);
    EXPECT_LE(fetches.largest, WebDavSyncEngine::readHoldLimit);

    HandOvers pages;
    WebDavSyncEngine reading(account(server));
    reading.setTiming(quickTiming());
    reading.setDelegate(&pages);
    bool more = true;
    int asked = 0;
    // Held in a named function so that it can pass itself on for the next page. It refers to the
    // variables around it, which must outlive the last request.
    std::function<void(CloudDatabase::Answer)> answered = [&](CloudDatabase::Answer answer) {
        // Counts requests under way: one less for each answer, one more before each further
        // request, so it reaches 0 only once no page is left to come.
        --asked;
        const auto* changes = std::get_if<CloudDatabase::ZoneChanges>(&answer);
        // An answer that is not a page of changes, such as an error, ends the reading here; the
        // count of records below then shows what is missing.
        more = changes && changes->moreComing;
        QList<Record> records;
        if (changes) {
            for (const auto& [id, result] : changes->modificationResults) {
                if (const auto* record = std::get_if<Record>(&result))
                    records.append(*record);
            }
        }
        pages.take(records);
        if (more) {
            ++asked;
            // The page's token makes the next request go on where this page ended.
            reading.database().recordZoneChanges(CloudSync::zoneID(), changes->changeToken, answered);
        }
    };
    ++asked;
    reading.database().allRecords(CloudSync::zoneID(), answered);
    deadline = QDeadlineTimer(60000);
    while (!deadline.hasExpired() && asked > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    reading.setDelegate(nullptr);
    // Starts as true, so this also fails if no answer came or the time ran out between two pages.
    EXPECT_FALSE(more);
    EXPECT_GE(pages.records, huge);
    EXPECT_LE(pages.largest, WebDavSyncEngine::readHoldLimit);
}
