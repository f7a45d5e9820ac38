// Two computers make many random edits through a real Apache that stops and starts at random
// moments, whose folder is emptied, lost with its mark file, or put back from an older copy (with
// its files' times or new ones) now and then; once both have synced they hold the same, every saying that no user deleted, and none that a user deleted.

#include "webdav_device.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

using namespace quillet;
using namespace quillet::testing;

namespace {

QHash<QUuid, SayingContent> contents(const SyncDevice& device)
{
    QHash<QUuid, SayingContent> all;
    for (const Saying& saying : device.store().sayings())
        all.insert(saying.id, contentOf(saying));
    return all;
}

// The sayings that differ, one line each, for a readable failure.
std::string differences(const SyncDevice& a, const SyncDevice& b)
{
    const QHash<QUuid, SayingContent> left = contents(a);
    const QHash<QUuid, SayingContent> right = contents(b);
    QSet<QUuid> ids(left.keyBegin(), left.keyEnd());
    ids.unite(QSet<QUuid>(right.keyBegin(), right.keyEnd()));
    const auto describe = [](const std::optional<SayingContent>& c) {
        return c ? QStringLiteral("%1 rating %2 resting %3 modified %4")
                       .arg(c->draft.text)
                       .arg(c->draft.rating)
                       .arg(c->isResting)
                       .arg(c->modifiedAt ? c->modifiedAt->seconds : -1)
                 : QStringLiteral("absent");
    };
    QString out;
    for (const QUuid& id : ids) {
        const auto l = left.contains(id) ? std::optional(left.value(id)) : std::nullopt;
        const auto r = right.contains(id) ? std::optional(right.value(id)) : std::nullopt;
        if (l != r)
            out += id.toString() + QStringLiteral(": ") + describe(l) + QStringLiteral(" | ") + describe(r) +
                   QLatin1Char('\n');
    }
    return out.toStdString();
}

} // namespace

TEST(WebDavConvergenceTest, ThousandRandomEditsWithTheServerComingGoingAndLosingFilesEndTheSameOnBoth)
{
    if (!LocalDavServer::isInstalled())
        GTEST_SKIP() << "apache2 is not installed";
    TestClock clock;
    LocalDavServer server;
    ASSERT_TRUE(server.start());
    SyncDevice laptop;
    SyncDevice desktop;
    attachWebDav(laptop, account(server));
    attachWebDav(desktop, account(server));
    const SharedCollection stoics = stoicsCollection();
    laptop.model->addCollection(stoics, clock.now);
    ASSERT_TRUE(exchange({&laptop, &desktop}));

    const QString folder = server.davFolder() + QStringLiteral("/Quillet");
    const QString older = server.davFolder() + QStringLiteral("/../older-copy");
    QSet<QUuid> added;
    QSet<QUuid> deletedByUser;
    int faults = 0;

    constexpr double aDay = 86400;
    std::mt19937 random(20261216);
    const auto pick = [&](int below) { return int(std::uniform_int_distribution<int>(0, below - 1)(random)); };
    for (int edit = 0; edit < 1000; ++edit) {
        SyncDevice& device = pick(2) ? laptop : desktop;
        clock.now = clock.now.adding(1);
        // The laptop's clock runs a day fast: what it changes carries tomorrow's date.
        const Date rightNow = clock.now;
        if (&device == &laptop)
            clock.now = clock.now.adding(aDay);
        const QList<Saying> own = device.store().sayings();
        const int kind = own.isEmpty() ? 0 : pick(9);
        const QUuid id = own.isEmpty() ? QUuid() : own.at(pick(int(own.size()))).id;
        switch (kind) {
        case 0:
        case 1:
            added.insert(device.store().add(QStringLiteral("Saying %1").arg(edit), QString(), 0, clock.now)->id);
            break;
        case 2: {
            SayingDraft draft(*device.store().saying(id));
            draft.text = QStringLiteral("Edited %1").arg(edit);
            device.store().edit(id, draft, clock.now);
            break;
        }
        case 3:
            device.model->setRating(1 + pick(5), id);
            break;
        case 4:
            device.model->setResting(pick(2), id, clock.now);
            break;
        case 5:
            device.model->remove(id, clock.now);
            deletedByUser.insert(id);
            break;
        case 6:
            device.collections().setEnabled(pick(2), stoics.id(), clock.now);
            break;
        case 7:
            device.collections().setMix(CollectionMix(pick(3)), clock.now);
            break;
        default:
            device.model->updateSchedule(clock.now, [&](Schedule& s) {
                s.hour = pick(24);
                s.minute = pick(60);
            });
            break;
        }
        clock.now = rightNow;
        if (pick(40) == 0) {
            if (server.isRunning())
                server.stop();
            else
                ASSERT_TRUE(server.start());
        }
        // The server loses files: a copy is taken now and then, and later put back over the
        // folder (its mark file included) with the times its files had, or the folder is emptied
        // but for its mark. The copy is taken at one moment, as a snapshot is (the server stopped
        // meanwhile); and as the server tells a file's time to the second, and a change within
        // the second of the copy cannot be told from what the copy holds, the server takes no
        // change in the next second.
        if (edit % 100 == 50) {
            const bool running = server.isRunning();
            server.stop();
            // A folder lost meanwhile leaves nothing to copy.
            if (QFileInfo::exists(folder)) {
                ASSERT_TRUE(copyFolder(folder, older));
            }
            QThread::msleep(1100);
            ASSERT_TRUE(!running || server.start());
        }
        // Or the copy is put back with new times (as `cp -r` or a restore through the share
        // does).
        // Or the folder is lost with its mark file (taken away while the server is stopped, as
        // Apache keeps its own files in it).
        if (edit % 100 == 90) {
            switch (pick(4)) {
            case 0:
                ASSERT_TRUE(!QFileInfo::exists(older) || copyFolder(older, folder));
                break;
            case 1:
                ASSERT_TRUE(!QFileInfo::exists(older) || copyFolder(older, folder, false));
                break;
            case 2: {
                const bool running = server.isRunning();
                server.stop();
                ASSERT_TRUE(QDir(folder).removeRecursively());
                ASSERT_TRUE(!running || server.start());
                break;
            }
            default:
                ASSERT_TRUE(!QFileInfo::exists(folder) || emptyFolder(folder));
                break;
            }
            ++faults;
        }
        // Let the engines work a little between edits.
        const QDeadlineTimer pause(pick(3));
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        while (!pause.hasExpired());
    }
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(exchange({&laptop, &desktop}, 3))
        << "laptop: " << sorted(laptop.pending()) << "\ndesktop: " << sorted(desktop.pending());

    EXPECT_EQ(differences(laptop, desktop), "");
    EXPECT_FALSE(contents(laptop).isEmpty());
    EXPECT_GT(faults, 0);
    for (const QUuid& id : added - deletedByUser) {
        EXPECT_TRUE(laptop.store().saying(id)) << id.toString().toStdString();
        EXPECT_TRUE(desktop.store().saying(id)) << id.toString().toStdString();
    }
    for (const QUuid& id : deletedByUser) {
        EXPECT_FALSE(laptop.store().saying(id)) << id.toString().toStdString();
        EXPECT_FALSE(desktop.store().saying(id)) << id.toString().toStdString();
    }
    EXPECT_EQ(laptop.collections().enabled(), desktop.collections().enabled());
    EXPECT_EQ(laptop.collections().mix(), desktop.collections().mix());
    EXPECT_EQ(laptop.model->schedule().hour, desktop.model->schedule().hour);
    EXPECT_EQ(laptop.model->schedule().minute, desktop.model->schedule().minute);
    EXPECT_EQ(laptop.sync->status().kind(), CloudSync::Status::Kind::upToDate);
    EXPECT_EQ(desktop.sync->status().kind(), CloudSync::Status::Kind::upToDate);

    // Then the laptop deletes some sayings, and the desktop, whose clock is right, rates all the
    // others and changes the mix: both end with exactly that, also where the laptop's copies
    // carry tomorrow's date.
    clock.now = clock.now.adding(1);
    const QList<Saying> settled = desktop.store().sayings();
    QHash<QUuid, int> ratings;
    QSet<QUuid> deletedLast;
    for (qsizetype i = 0; i < settled.size(); ++i) {
        const QUuid id = settled[i].id;
        if (i % 10 == 0) {
            laptop.model->remove(id, clock.now.adding(aDay));
            deletedLast.insert(id);
        } else {
            ratings.insert(id, settled[i].rating % 5 + 1);
            desktop.model->setRating(ratings.value(id), id);
        }
    }
    const CollectionMix mix = CollectionMix((int(desktop.collections().mix()) + 1) % 3);
    desktop.collections().setMix(mix, clock.now);
    ASSERT_TRUE(exchange({&laptop, &desktop}));
    for (const SyncDevice* device : {&laptop, &desktop}) {
        for (const QUuid& id : deletedLast)
            EXPECT_FALSE(device->store().saying(id)) << id.toString().toStdString();
        for (auto it = ratings.cbegin(); it != ratings.cend(); ++it) {
            const std::optional<Saying> saying = device->store().saying(it.key());
            ASSERT_TRUE(saying) << it.key().toString().toStdString();
            EXPECT_EQ(saying->rating, it.value()) << it.key().toString().toStdString();
        }
        EXPECT_EQ(device->collections().mix(), mix);
    }
}
