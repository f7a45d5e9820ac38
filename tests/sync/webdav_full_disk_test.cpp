// A computer whose lists cannot be saved for a while (its disk full, while the sync's much smaller
// bookkeeping still fits elsewhere), then quits and starts again over the lists as they were last
// saved, syncing with another computer over a WebDAV folder. Runs through
// tests/platform/small_disks.sh, which gives it a full disk.

#include "scripted_dav_server.h"
#include "webdav_device.h"

#include "core/uuid_text.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The full disk of small_disks.sh, with its filler taken out to make room, and put back on request.
class SmallDisk {
public:
    explicit SmallDisk(QString folder) : folder_(std::move(folder)) { QFile::remove(filler()); }

    // Takes every block left.
    bool fill() const
    {
        QFile file(filler());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (file.write(block) == block.size()) {}
        const QByteArray byte(1, 'x');
        while (file.write(byte) == 1) {}
        return true;
    }

    bool empty() const { return QFile::remove(filler()); }

    QString lists() const { return folder_ + QStringLiteral("/quillet"); }

private:
    QString filler() const { return folder_ + QStringLiteral("/filler"); }

    QString folder_;
};

// A kind of record the user makes and deletes, by its record name.
struct Kind {
    const char* name;
    std::function<QString(SyncDevice&, const QString& text, Date now)> make;
    std::function<void(SyncDevice&, const QString& name, Date now)> remove;
    std::function<bool(const SyncDevice&, const QString& name)> has;
    // Whether the device's file of this list holds all it holds in memory.
    std::function<bool(const SyncDevice&)> saved;
};

const Kind kinds[] = {
    {"own sayings", [](SyncDevice& device, const QString& text, Date now) { return uuidText(device.add(text, now)); },
     [](SyncDevice& device, const QString& name, Date now) { device.model->remove(*uuidFromText(name), now); },
     [](const SyncDevice& device, const QString& name) {
         return device.store().saying(*uuidFromText(name)).has_value();
     },
     [](const SyncDevice& device) { return device.store().isSaved(); }},
    {"added collections",
     [](SyncDevice& device, const QString& text, Date now) {
         const SharedCollection collection(text, QStringLiteral("Ann"), QString(),
                                           {Saying(QUuid::createUuid(), text + QStringLiteral(", the saying"), {}, {},
                                                   {}, {}, {}, {}, 0, false, Date(1), {}, {}, 0, {})});
         device.model->addCollection(collection, now);
         return collection.id();
     },
     [](SyncDevice& device, const QString& name, Date now) { device.model->removeCollection(name, now); },
     [](const SyncDevice& device, const QString& name) {
         return std::ranges::any_of(device.collections().added(),
                                    [&](const SharedCollection& added) { return added.id() == name; });
     },
     [](const SyncDevice& device) { return device.collections().addedIsSaved(); }},
};

// Runs the event loop until the engine's saved state holds the deletion of the record as pending.
bool waitForSavedDeletion(const SyncDevice& device, const QString& name)
{
    const Pending deletion = Pending::deleteRecord(RecordID{name, CloudSync::zoneID()});
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const auto saved = device.sync->memory().state();
        if (saved && saved->pendingRecordZoneChanges.contains(deletion))
            return true;
    }
    return false;
}

enum class Server { apache, tagsOnWrite };

void PrintTo(Server server, std::ostream* out)
{
    *out << (server == Server::apache ? "Apache" : "a folder that answers writes with their tags");
}

// The sync folder, new for each run. Apache answers a write without its new tag, so the engine
// reads its own files back; a folder that answers with the tag (as Nextcloud and ownCloud do) is
// scripted.
struct Folder {
    std::optional<LocalDavServer> apache;
    std::optional<ScriptedDavServer> scripted;

    explicit Folder(Server server)
    {
        if (server == Server::apache)
            apache.emplace();
        else
            scripted.emplace();
    }

    bool start(QString* error) { return !apache || apache->start(error); }

    WebDavAccount account() const
    {
        if (apache)
            return quillet::testing::account(*apache);
        return WebDavAccount{scripted->address(), QStringLiteral("ann"), QStringLiteral("pw")};
    }

    bool marker(const QString& name) const
    {
        std::optional<QByteArray> content;
        if (scripted) {
            content = scripted->file(name.toLatin1());
        } else {
            QFile file(apache->davFolder() + QStringLiteral("/Quillet/") + name);
            if (file.open(QIODevice::ReadOnly))
                content = file.readAll();
        }
        return content && content->contains("\ndeleted\n");
    }
};

class WebDavFullDiskTest : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        if (GetParam() == Server::apache && !LocalDavServer::isInstalled())
            GTEST_SKIP() << "apache2 is not installed";
    }
};

} // namespace

TEST_P(WebDavFullDiskTest, AListThatCouldNotBeSavedDeletesNothingAfterARestartAndWhatWasDeletedStaysDeleted)
{
    const QString folder = qEnvironmentVariable("QUILLET_FULL_DISK");
    ASSERT_FALSE(folder.isEmpty()) << "run through tests/platform/small_disks.sh";
    const struct {
        const char* name;
        // The deletion made while the disk is full is still waiting when the program quits.
        bool waiting;
    } deletions[] = {
        {"the deletion sent before the restart", false},
        {"the deletion still waiting at the restart", true},
    };
    for (const Kind& kind : kinds) {
        for (const auto& deletion : deletions) {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(deletion.name);
            TestClock clock;
            Folder server(GetParam());
            QString error;
            ASSERT_TRUE(server.start(&error)) << error.toStdString();
            const auto account = [&] { return server.account(); };
            const auto marker = [&](const QString& name) { return server.marker(name); };
            const SmallDisk disk(folder);
            QDir(disk.lists()).removeRecursively();
            SyncDevice laptop(disk.lists());
            SyncDevice desktop;
            attachWebDav(laptop, account());
            attachWebDav(desktop, account());

            const QString before = kind.make(laptop, QStringLiteral("Saved before the disk filled"), clock.now);
            const QString deleted = kind.make(desktop, QStringLiteral("Deleted while the disk is full"), clock.now);
            ASSERT_TRUE(exchange({&laptop, &desktop}));
            ASSERT_TRUE(kind.has(laptop, deleted));

            ASSERT_TRUE(disk.fill());
            clock.now = clock.now.adding(60);
            const QString fetched = kind.make(desktop, QStringLiteral("Fetched while the disk is full"), clock.now);
            ASSERT_TRUE(exchange({&laptop, &desktop}));
            const QString madeHere = kind.make(laptop, QStringLiteral("Made while the disk is full"), clock.now);
            ASSERT_TRUE(exchange({&laptop, &desktop}));
            ASSERT_TRUE(kind.has(desktop, madeHere));
            if (deletion.waiting) {
                WebDavSyncEngine::Timing never = quickTiming();
                never.sendDelay = std::chrono::hours(1);
                webDavEngine(laptop)->setTiming(never);
                kind.remove(laptop, deleted, clock.now);
                ASSERT_TRUE(waitForSavedDeletion(laptop, deleted));
            } else {
                kind.remove(laptop, deleted, clock.now);
                ASSERT_TRUE(exchange({&laptop, &desktop}));
                ASSERT_FALSE(kind.has(desktop, deleted));
            }
            ASSERT_FALSE(kind.saved(laptop));

            const auto expectKeptAndDeleted = [&](const QList<QString>& kept) {
                for (const QString& name : kept) {
                    SCOPED_TRACE(name.toStdString());
                    EXPECT_TRUE(kind.has(desktop, name));
                    EXPECT_TRUE(kind.has(laptop, name));
                    EXPECT_FALSE(marker(name));
                }
                EXPECT_FALSE(kind.has(desktop, deleted));
                EXPECT_FALSE(kind.has(laptop, deleted));
                EXPECT_TRUE(marker(deleted));
            };
            laptop.restart();
            EXPECT_TRUE(laptop.sync->isRefilling());
            attachWebDav(laptop, account());
            ASSERT_TRUE(exchange({&laptop, &desktop}));
            expectKeptAndDeleted({before, fetched, madeHere});
            // Twice: nothing the first start after the disk filled did comes back either.
            laptop.restart();
            attachWebDav(laptop, account());
            ASSERT_TRUE(exchange({&laptop, &desktop}));
            expectKeptAndDeleted({before, fetched, madeHere});

            // Once there is room again, a save catches the file up, and the next start is as usual.
            ASSERT_TRUE(disk.empty());
            clock.now = clock.now.adding(60);
            const QString withRoom = kind.make(laptop, QStringLiteral("Made once there was room"), clock.now);
            ASSERT_TRUE(kind.saved(laptop) && laptop.store().isSaved());
            laptop.restart();
            EXPECT_FALSE(laptop.sync->isRefilling());
            attachWebDav(laptop, account());
            ASSERT_TRUE(exchange({&laptop, &desktop}));
            expectKeptAndDeleted({before, fetched, madeHere, withRoom});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, WebDavFullDiskTest, ::testing::Values(Server::apache, Server::tagsOnWrite),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             return info.param == Server::apache ? "Apache" : "TagsOnWrite";
                         });
