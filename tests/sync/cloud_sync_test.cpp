#include "sync/cloud_sync.h"

#include "core/collection_store.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

struct Model {
    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    SayingModel model{std::make_unique<SayingStore>(dir.filePath("sayings.json")), nullptr, defaults, Date(0),
                      SayingModel::randomPicker()};
};

} // namespace

TEST(CloudSyncTest, TheSwitchIsOnUnlessABooleanSaysOtherwise)
{
    struct Case {
        std::optional<UserDefaults::Value> stored;
        bool isOn;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {true, true},
        {false, false},
        {QString("false"), true},
        {qint64(0), true},
    };
    for (const Case& c : cases) {
        Model m;
        if (c.stored)
            m.defaults.setValue("syncOn", *c.stored);
        EXPECT_EQ(CloudSync(m.model, m.dir.path(), m.defaults).isOn(), c.isOn);
    }
}

TEST(CloudSyncTest, StartsOffWithoutAnEngineAndSignalsOnlyStatusChanges)
{
    Model m;
    CloudSync sync(m.model, m.dir.path(), m.defaults);
    EXPECT_TRUE(sync.status() == CloudSync::Status::off());
    EXPECT_EQ(sync.engine(), nullptr);

    QSignalSpy spy(&sync, &CloudSync::statusChanged);
    sync.setStatus(CloudSync::Status::notAvailable());
    sync.setStatus(CloudSync::Status::notAvailable());
    sync.setStatus(CloudSync::Status::upToDate(Date(5)));
    sync.setStatus(CloudSync::Status::upToDate(Date(6)));
    sync.setStatus(CloudSync::Status::problem("a"));
    sync.setStatus(CloudSync::Status::problem("a"));
    EXPECT_EQ(spy.count(), 4);
}

TEST(CloudSyncTest, ReplacesTheStoresCallbacksWithOnesThatWaitForAnEngine)
{
    Model m;
    int calls = 0;
    m.model.store().onChange = [&](const SayingStore::Change&) { ++calls; };
    m.model.onTimesChange = [&] { ++calls; };
    CloudSync sync(m.model, m.dir.path(), m.defaults);
    SayingDraft draft;
    draft.text = "Nothing is queued without an engine.";
    m.model.add(draft, Date(1));
    m.model.updateSchedule(Date(2), [](Schedule& s) { s.hour = 9; });
    EXPECT_EQ(calls, 0);
}
