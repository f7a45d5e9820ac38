// A computer whose lists cannot be saved for a while (its disk full, while the sync's much smaller
// bookkeeping still fits elsewhere), then quits and starts again over the lists as they were last
// saved, syncing with another computer over a real Apache. Runs through
// tests/platform/small_disks.sh, which gives it a full disk.

#include "webdav_device.h"

#include "core/uuid_text.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>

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

} // namespace

TEST(WebDavFullDiskTest, AListThatCouldNotBeSavedDeletesNothingAfterARestartAndWhatWasDeletedStaysDeleted)
{
    const QString folder = qEnvironmentVariable("QUILLET_FULL_DISK");
    ASSERT_FALSE(folder.isEmpty()) << "run through tests/platform/small_disks.sh";
    if (!LocalDavServer::isInstalled())
        GTEST_SKIP() << "apache2 is not installed";

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TestClock clock;
        LocalDavServer apache;
        QString error;
        ASSERT_TRUE(apache.start(&error)) << error.toStdString();
        const auto marker = [&](const QString& name) {
            QFile file(apache.davFolder() + QStringLiteral("/Quillet/") + name);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("\ndeleted\n");
        };
        const SmallDisk disk(folder);
        QDir(disk.lists()).removeRecursively();
        SyncDevice laptop(disk.lists());
        SyncDevice desktop;
        attachWebDav(laptop, account(apache));
        attachWebDav(desktop, account(apache));

        const QString before = kind.make(laptop, QStringLiteral("Saved before the disk filled"), clock.now);
        const QString deleted = kind.make(desktop, QStringLiteral("Deleted while the disk is full"), clock.now);
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        ASSERT_TRUE(kind.has(laptop, deleted));

        ASSERT_TRUE(disk.fill());
        clock.now = clock.now.adding(60);
        const QString fetched = kind.make(desktop, QStringLiteral("Fetched while the disk is full"), clock.now);
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        const QString madeHere = kind.make(laptop, QStringLiteral("Made while the disk is full"), clock.now);
        kind.remove(laptop, deleted, clock.now);
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        ASSERT_TRUE(kind.has(desktop, madeHere));
        ASSERT_FALSE(kind.has(desktop, deleted));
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
        attachWebDav(laptop, account(apache));
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        // Twice: nothing the first start after the disk filled did comes back either.
        laptop.restart();
        attachWebDav(laptop, account(apache));
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        expectKeptAndDeleted({before, fetched, madeHere});

        // Once there is room again, a save catches the file up, and the next start is as usual.
        ASSERT_TRUE(disk.empty());
        clock.now = clock.now.adding(60);
        const QString withRoom = kind.make(laptop, QStringLiteral("Made once there was room"), clock.now);
        ASSERT_TRUE(kind.saved(laptop) && laptop.store().isSaved());
        laptop.restart();
        EXPECT_FALSE(laptop.sync->isRefilling());
        attachWebDav(laptop, account(apache));
        ASSERT_TRUE(exchange({&laptop, &desktop}));
        expectKeptAndDeleted({before, fetched, madeHere, withRoom});
    }
}
