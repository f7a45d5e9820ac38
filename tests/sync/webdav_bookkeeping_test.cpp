// What a computer keeps of the records it sent and fetched, over a real Apache (which answers a
// write without its new tag, so the engine reads its own files back) and over a scripted folder
// that answers each write with the tag, as Nextcloud and ownCloud do: a saying deleted while sync
// was off or the program was not running is deleted everywhere once it syncs again, and syncing
// again with nothing changed sends nothing. A change made while its record's save is on its way
// goes after it.

#include "scripted_device.h"
#include "webdav_device.h"

#include "core/uuid_text.h"
#include "sync/sync_memory.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

enum class Server { apache, tagsOnWrite };

void PrintTo(Server server, std::ostream* out)
{
    *out << (server == Server::apache ? "Apache" : "a folder that answers writes with their tags");
}

class WebDavBookkeepingTest : public ::testing::TestWithParam<Server> {
protected:
    TestClock clock;
    LocalDavServer apache;
    ScriptedDavServer scripted;
    SyncDevice laptop;
    SyncDevice desktop;

    void SetUp() override
    {
        if (GetParam() != Server::apache)
            return;
        if (!LocalDavServer::isInstalled())
            GTEST_SKIP() << "apache2 is not installed";
        QString error;
        ASSERT_TRUE(apache.start(&error)) << error.toStdString();
    }

    WebDavAccount account() const
    {
        if (GetParam() == Server::apache)
            return quillet::testing::account(apache);
        return WebDavAccount{scripted.address(), QStringLiteral("ann"), QStringLiteral("pw")};
    }

    void later() { clock.now = clock.now.adding(60); }

    QStringList requests() const { return GetParam() == Server::apache ? apache.requests() : scripted.requests; }
    std::string log() const { return requests().join(u'\n').toStdString(); }
    // Writes of record files (and of the folder's mark) the server was asked for.
    qsizetype writes() const { return requests().filter(QStringLiteral("PUT /dav/Quillet/")).size(); }

    std::optional<QByteArray> file(const QUuid& id) const
    {
        const QString name = uuidText(id);
        if (GetParam() != Server::apache)
            return scripted.file(name.toLatin1());
        QFile file(apache.davFolder() + QStringLiteral("/Quillet/") + name);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // On both computers and on the server as a record, not as a deletion marker.
    void expectEverywhere(const QUuid& id) const
    {
        EXPECT_TRUE(laptop.store().saying(id));
        EXPECT_TRUE(desktop.store().saying(id));
        const std::optional<QByteArray> content = file(id);
        ASSERT_TRUE(content);
        EXPECT_FALSE(content->contains("\ndeleted\n"));
    }
};

// Ways a computer stops syncing for a while and starts again.
struct Pause {
    const char* name;
    std::function<void(SyncDevice&)> stop;
    std::function<void(SyncDevice&, const WebDavAccount&)> resume;
};

const Pause pauses[] = {
    {"sync switched off and on", [](SyncDevice& device) { device.sync->setOn(false); },
     [](SyncDevice& device, const WebDavAccount& account) {
         device.sync->setOn(true);
         attachWebDav(device, account);
     }},
    {"the program quit and started again", [](SyncDevice& device) { device.restart(); },
     [](SyncDevice& device, const WebDavAccount& account) { attachWebDav(device, account); }},
};

} // namespace

TEST_P(WebDavBookkeepingTest, ASayingDeletedWhileNotSyncingIsDeletedEverywhereOnceSyncingAgain)
{
    attachWebDav(laptop, account());
    attachWebDav(desktop, account());
    for (const Pause& pause : pauses) {
        SCOPED_TRACE(pause.name);
        const QUuid gone = laptop.add(QStringLiteral("Deleted, %1").arg(pause.name));
        const QUuid kept[] = {laptop.add(QStringLiteral("From the laptop, %1").arg(pause.name)),
                              desktop.add(QStringLiteral("From the desktop, %1").arg(pause.name))};
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        ASSERT_TRUE(desktop.store().saying(gone));

        pause.stop(laptop);
        later();
        laptop.model->remove(gone, clock.now);
        pause.resume(laptop, account());
        ASSERT_TRUE(exchange({&laptop, &desktop}));

        EXPECT_FALSE(laptop.store().saying(gone));
        EXPECT_FALSE(desktop.store().saying(gone));
        const std::optional<QByteArray> marker = file(gone);
        ASSERT_TRUE(marker);
        EXPECT_TRUE(marker->contains("\ndeleted\n")) << marker->toStdString();
        for (const QUuid& id : kept)
            expectEverywhere(id);
    }
}

TEST_P(WebDavBookkeepingTest, SyncingAgainWithNothingChangedSendsNothing)
{
    attachWebDav(laptop, account());
    attachWebDav(desktop, account());
    // Every kind of record, sent from the laptop or fetched there.
    laptop.model->addCollection(stoicsCollection(), clock.now);
    later();
    laptop.collections().setMix(CollectionMix::halfAndHalf, clock.now);
    desktop.model->updateSchedule(clock.now, [](Schedule& s) { s.hour = 6; });
    for (int i = 0; i < 3; ++i) {
        laptop.add(QStringLiteral("From the laptop %1").arg(i));
        desktop.add(QStringLiteral("From the desktop %1").arg(i));
    }
    ASSERT_TRUE(exchange({&laptop, &desktop}));

    for (const Pause& pause : pauses) {
        SCOPED_TRACE(pause.name);
        const qsizetype sent = writes();
        pause.stop(laptop);
        pause.resume(laptop, account());
        ASSERT_TRUE(waitSettled({&laptop}));
        EXPECT_EQ(writes(), sent) << log();
        EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::upToDate);
    }
}

TEST_P(WebDavBookkeepingTest, KeptRecordsWithoutPayloadDigestsDeleteNothingAndAreSentOnceMoreAtMost)
{
    // One computer makes the folder before the other comes: two writes of a new folder's mark
    // file at the same moment both go through on Apache, whatever their If-None-Match, and the
    // mark written over has everything sent once more, which this test counts.
    attachWebDav(laptop, account());
    ASSERT_TRUE(waitSettled({&laptop}));
    attachWebDav(desktop, account());
    QList<QUuid> kept;
    for (int i = 0; i < 3; ++i) {
        kept.append(laptop.add(QStringLiteral("From the laptop %1").arg(i)));
        kept.append(desktop.add(QStringLiteral("From the desktop %1").arg(i)));
    }
    const QUuid gone = laptop.add(QStringLiteral("Deleted on the desktop meanwhile"));
    ASSERT_TRUE(exchange({&laptop, &desktop}));

    // The laptop quits, and what it kept knows the records' system fields but not their
    // content, as files kept by earlier versions do.
    laptop.restart();
    std::optional<KeptRecords> records = laptop.sync->memory().records();
    ASSERT_TRUE(records);
    records->forgetDigests([](const QString&) { return true; });
    laptop.sync->memory().keep(*records);
    laptop.restart();
    later();
    desktop.model->remove(gone, clock.now);
    ASSERT_TRUE(waitSettled({&desktop}));

    const qsizetype before = writes();
    attachWebDav(laptop, account());
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    EXPECT_LE(writes() - before, records->size()) << log();
    for (const QUuid& id : kept)
        expectEverywhere(id);
    EXPECT_FALSE(laptop.store().saying(gone));
    EXPECT_FALSE(desktop.store().saying(gone));

    // Sent or fetched once more, the content is known again: the next start sends nothing.
    laptop.restart();
    const qsizetype again = writes();
    attachWebDav(laptop, account());
    ASSERT_TRUE(waitSettled({&laptop}));
    EXPECT_EQ(writes(), again) << log();
}

INSTANTIATE_TEST_SUITE_P(Servers, WebDavBookkeepingTest, ::testing::Values(Server::apache, Server::tagsOnWrite),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             return info.param == Server::apache ? "Apache" : "TagsOnWrite";
                         });

TEST(WebDavSendTest, AChangeMadeWhileItsRecordIsBeingSavedFollowsIt)
{
    struct Case {
        // The record's name; none for the saying's.
        const char* record;
        std::function<void(Setting&, const QUuid& saying)> change;
        std::function<bool(const SyncDevice&, const QUuid& saying)> has;
    };
    const Case cases[] = {
        {nullptr, [](Setting& s, const QUuid& id) { s.edit(id, QStringLiteral("After")); },
         [](const SyncDevice& other, const QUuid& id) {
             return other.store().saying(id) && other.store().saying(id)->text == QLatin1String("After");
         }},
        {"choices",
         [](Setting& s, const QUuid&) { s.device.collections().setMix(CollectionMix::halfAndHalf, s.clock.now); },
         [](const SyncDevice& other, const QUuid&) { return other.collections().mix() == CollectionMix::halfAndHalf; }},
        {"times",
         [](Setting& s, const QUuid&) {
             s.device.model->updateSchedule(s.clock.now, [](Schedule& schedule) { schedule.hour = 6; });
         },
         [](const SyncDevice& other, const QUuid&) { return other.model->schedule().hour == 6; }},
    };
    for (const Case& c : cases) {
        Setting s;
        const QUuid id = s.device.add(QStringLiteral("Before"));
        const QByteArray name = c.record ? QByteArray(c.record) : uuidText(id).toLatin1();
        SCOPED_TRACE(name.toStdString());
        // The change comes while the server takes the record's first save.
        bool changed = false;
        s.server.script = [&](const ScriptedDavServer::Request& r) -> std::optional<ScriptedDavServer::Answer> {
            if (!changed && r.method == "PUT" && r.path.endsWith('/' + name)) {
                changed = true;
                c.change(s, id);
            }
            return std::nullopt;
        };
        s.attach();
        ASSERT_TRUE(waitFor([&] { return changed && s.settled(); })) << s.log().toStdString();

        SyncDevice other;
        attachWebDav(other, WebDavAccount{s.server.address(), QStringLiteral("ann"), QStringLiteral("pw")});
        ASSERT_TRUE(waitSettled({&other}));
        EXPECT_TRUE(c.has(other, id)) << s.log().toStdString();
    }
}

// The engine's state on disk lags behind a saying it sent: its file could not be written (a folder
// stands in its place) and the program then quits normally or is killed before the state is
// written, or the file is put back from a copy taken before. A saying the server loses afterwards
// still goes again from here: what is kept of the records never counts as sent what the engine,
// started again, does not know of.
TEST(WebDavSendTest, ASayingSentWhileTheEnginesStateLaggedGoesAgainWhenTheServerLosesIt)
{
    enum class Lag { unwritableThenQuit, unwritableThenKilled, putBack };
    for (const Lag lag : {Lag::unwritableThenQuit, Lag::unwritableThenKilled, Lag::putBack}) {
        SCOPED_TRACE(int(lag));
        Setting s;
        s.device.add(QStringLiteral("Sent before"));
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled(); })) << s.log().toStdString();

        const QString state = s.device.path(SyncMemory::stateFileName);
        QFile before(state);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray olderCopy = before.readAll();
        before.close();
        const QString aside = state + QStringLiteral(".aside");
        if (lag != Lag::putBack) {
            ASSERT_TRUE(QFile::rename(state, aside));
            ASSERT_TRUE(QDir().mkdir(state));
        }
        const QUuid id = s.device.add(QStringLiteral("Sent while the state lagged"));
        const QByteArray name = uuidText(id).toLatin1();
        ASSERT_TRUE(waitFor([&] { return s.settled() && s.server.file(name); })) << s.log().toStdString();
        const auto unblock = [&] { return QDir().rmdir(state) && QFile::rename(aside, state); };
        if (lag == Lag::unwritableThenQuit) {
            ASSERT_TRUE(unblock());
        }
        s.device.restart();
        if (lag == Lag::unwritableThenKilled) {
            ASSERT_TRUE(unblock());
        }
        if (lag == Lag::putBack) {
            QFile file(state);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(olderCopy);
        }

        s.server.removeFile(name);
        s.attach();
        ASSERT_TRUE(waitFor([&] { return s.settled() && s.server.file(name); })) << s.log().toStdString();
    }
}
