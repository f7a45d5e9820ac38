#include "core/saying_store.h"

#include "core/json.h"
#include "core/safe_file.h"

#include "support/printers.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillet;

namespace {

// The number of sayings in the file, or -1 when it is not a complete, readable list.
qsizetype readableSayings(const QString& path)
{
    const SafeFile::ReadResult read = SafeFile::read(path, SayingStore::fileReadLimit);
    if (!read.ok())
        return -1;
    const std::optional<QJsonValue> document = json::parse(read.bytes);
    if (!document || !document->isArray())
        return -1;
    for (const QJsonValue& element : document->toArray()) {
        if (!element.isObject() || !Saying::fromJson(element.toObject(), json::DateCoding::iso8601))
            return -1;
    }
    return document->toArray().size();
}

} // namespace

// A process killed at any moment of a save leaves the file as it was or as it became.
TEST(SayingStoreReliabilityTest, AKilledSaveNeverLeavesAHalfWrittenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sayings.json");
    {
        // Large enough that every save takes a while, so most kills land inside one.
        QList<SayingDraft> drafts;
        for (int i = 0; i < 1000; ++i) {
            SayingDraft draft;
            draft.text = QStringLiteral("Saying number %1, long enough to look like a real one / more or less.").arg(i);
            draft.credit = QStringLiteral("Someone");
            draft.themes = {QStringLiteral("Calm"), QStringLiteral("Work")};
            drafts.append(draft);
        }
        SayingStore seed(path);
        ASSERT_EQ(seed.add(drafts, Date(0)), 1000);
    }

    const unsigned seed = std::random_device()();
    SCOPED_TRACE(testing::Message() << "random seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 50);
    qsizetype previous = 1000;

    for (int round = 0; round < 25; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SayingStore store(path);
            if (store.couldNotBeRead() || store.problem())
                _exit(3);
            // From here on the process does nothing but save. The parent hears of the first
            // finished save, so its kill lands among saves on a build of any speed.
            for (int i = 0;; ++i) {
                store.add(QStringLiteral("Added in a loop %1").arg(i), QString(), 3, Date(i));
                if (store.problem())
                    _exit(4);
                if (i == 0 && write(ready[1], "s", 1) != 1)
                    _exit(5);
            }
        }
        close(ready[1]);
        char signal = 0;
        const bool saved = read(ready[0], &signal, 1) == 1;
        close(ready[0]);
        if (saved)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended on its own with " << WEXITSTATUS(status);

        // Whole, and holding at least the save that was reported finished.
        const qsizetype now = readableSayings(path);
        ASSERT_GT(now, previous) << "round " << round;
        previous = now;
    }
}
