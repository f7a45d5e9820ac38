/*
 * Drives a saying model kept in a temporary folder and checks the JSON snapshot that
 * WidgetNote::keepFresh writes as the model changes. A test first fills the standard defaults if
 * it needs a key there, then calls keepFresh, which does its first write or logs its first failure
 * before it returns. Later changes to the model reach the file through the event loop, so the
 * expectations on them poll with a time limit. Where nothing should happen there is no condition
 * to poll for, and the test waits a fixed time instead.
 */
#include "app/widget_note.h"

#include "core/collection_store.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "support/log_capture.h"
#include "support/moments.h"
#include "support/printers.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// Counts the reload requests the widget host would hear.
class ReloadListener : public QObject {
    Q_OBJECT
public:
    explicit ReloadListener(QDBusConnection bus) : bus_(bus)
    {
        // Only this process's own requests: other tests' programs share the session bus.
        connected = bus_.connect(bus_.baseService(), QStringLiteral("/studio/velmora/quillet/widgets"),
                                 QStringLiteral("studio.velmora.quillet.Widgets"), QStringLiteral("ReloadAllTimelines"),
                                 this, SLOT(reload()));
    }
    // Asserted by the test before it counts anything, so a failed subscription is not mistaken for
    // a missing reload.
    bool connected = false;
    int reloads = 0;

public slots:
    // Has to stay a slot: the string-based SLOT() connection finds it by name through the
    // meta-object, which is also why the .moc file is included at the end.
    void reload() { ++reloads; }

private:
    QDBusConnection bus_;
};

// Members are destroyed in reverse order, so the model goes before the defaults it was given, and
// the temporary folder is removed last.
struct ModelWithFolder {
    QTemporaryDir dir;
    // Read while the members are initialised, before the constructor body replaces the variable.
    QByteArray savedData = qgetenv("XDG_DATA_HOME");
    MemoryUserDefaults standard;
    MemoryUserDefaults modelDefaults;
    std::unique_ptr<SayingModel> model;
    QString snapshot;

    ModelWithFolder()
    {
        // Set before the model is built and before keepFresh runs, so the snapshot lands in the
        // temporary folder and not in the user's own data.
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        snapshot = dir.filePath("data/group.studio.velmora.quillet/widget.json");
        model = std::make_unique<SayingModel>(std::make_unique<SayingStore>(dir.filePath("sayings.json")), nullptr,
                                              modelDefaults, Date(700000000), SayingModel::randomPicker());
    }
    ~ModelWithFolder() { qputenv("XDG_DATA_HOME", savedData); }
};

} // namespace

TEST(WidgetNoteTest, WritesOnlyRealChangesAndReloadsAfterEachWrite)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    ModelWithFolder s;
    // Listens before keepFresh is called, or the signal for the first write could be missed.
    ReloadListener listener(QDBusConnection::sessionBus());
    ASSERT_TRUE(listener.connected);

    WidgetNote::keepFresh(*s.model, s.standard);
    // Checked without a wait: the first snapshot is on disk when keepFresh returns.
    ASSERT_TRUE(QFileInfo::exists(s.snapshot));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.reloads == 1; }, 2000));

    // A new current saying changes what the widget shows.
    SayingDraft draft;
    draft.text = "Little strokes fell great oaks.";
    s.model->add(draft, Date(700000100));
    // Adding and choosing a current saying together lead to one more reload, not two: the count is
    // still 2 at the end of the test.
    s.model->ensureCurrent(Date(700000100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.reloads == 2; }, 2000));

    // A rating is not on the widget: the snapshot is rebuilt but not written, nothing reloads.
    const QDateTime written = QFileInfo(s.snapshot).lastModified();
    // currentID() is dereferenced unchecked; it holds a value because ensureCurrent ran with a
    // saying in the store.
    s.model->setRating(5, *s.model->currentID());
    QTest::qWait(300);
    EXPECT_EQ(listener.reloads, 2);
    EXPECT_EQ(QFileInfo(s.snapshot).lastModified(), written);
}

TEST(WidgetNoteTest, TheFileFollowsTheRhythmAndThePlannedArrivals)
{
    using quillet::testing::utc;
    // Makes the local zone UTC for the whole test, so that 08:30 in the schedule and utc(..., 8,
    // 30) below are the same moment.
    quillet::testing::ZoneOverride zone("UTC");
    ModelWithFolder s;
    // Reads the file anew at each call. A missing or unreadable one gives an empty object, whose
    // values equal none of the expected ones, so a wait just polls again.
    const auto file = [&] {
        QFile f(s.snapshot);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    const Date now = utc(2031, 1, 8, 10, 0); // a Wednesday
    WidgetNote::keepFresh(*s.model, s.standard);
    EXPECT_EQ(file().value("isDaily"), QJsonValue(true)); // the first visit of each weekday
    EXPECT_EQ(file().value("upcoming"), QJsonValue(QJsonArray()));
    EXPECT_FALSE(file().contains("current"));

    s.model->updateSchedule(now, [](Schedule& schedule) {
        schedule.arrival = Schedule::Arrival::everyReturn;
        schedule.weekdays = {1, 2, 3, 4, 5, 6, 7};
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return file().value("isDaily") == QJsonValue(false); }, 2000));

    // Set times at 08:30 every day, two arrivals planned: Thursday's and Friday's.
    s.model->updateSchedule(now, [](Schedule& schedule) {
        schedule.arrival = Schedule::Arrival::setTimes;
        schedule.hour = 8;
        schedule.minute = 30;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return file().value("isDaily") == QJsonValue(true); }, 2000));
    SayingDraft draft;
    draft.text = "Little strokes fell great oaks.";
    draft.credit = "Benjamin Franklin";
    s.model->add(draft, now);
    // Now is Wednesday 10:00, past 08:30, so the first arrival planned is on Thursday 9 January
    // and the second on Friday the 10th. With a single saying in the store both carry the same
    // line.
    ASSERT_EQ(s.model->planArrivals(2, now, Calendar::current()).size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file().value("upcoming").toArray().size() == 2; }, 2000));
    const QJsonArray upcoming = file().value("upcoming").toArray();
    const QJsonObject line{{"text", "Little strokes fell great oaks."}, {"credit", "Benjamin Franklin"}};
    // The date is kept as the distance from a default-built Date, so the expected value is worked
    // out the same way.
    EXPECT_EQ(upcoming[0].toObject(),
              (QJsonObject{{"date", utc(2031, 1, 9, 8, 30).since(Date())}, {"line", line}}));
    EXPECT_EQ(upcoming[1].toObject(),
              (QJsonObject{{"date", utc(2031, 1, 10, 8, 30).since(Date())}, {"line", line}}));
}

TEST(WidgetNoteTest, AnEmptyProfileOrADemoKeyStopsTheWriter)
{
    for (const char* key : {"profile", "demo"}) {
        // A new folder and new defaults for each key, so the second pass sees neither the first
        // key nor a file of the first pass.
        ModelWithFolder s;
        s.standard.setString(QString::fromLatin1(key), QString()); // even an empty one
        WidgetNote::keepFresh(*s.model, s.standard);
        SayingDraft draft;
        draft.text = "Haste makes waste.";
        s.model->add(draft, Date(700000100));
        s.model->ensureCurrent(Date(700000100));
        // Gives a write put off to the event loop the time to show up before its absence is
        // checked.
        QTest::qWait(100);
        EXPECT_FALSE(QFileInfo::exists(s.snapshot)) << key;
    }
}

TEST(WidgetNoteTest, ANamedProfileWritesASnapshotOfItsOwnAndLeavesTheDefaultOneAsItWas)
{
    ModelWithFolder s;
    const QString folder = QFileInfo(s.snapshot).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile earlier(s.snapshot);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // Compared byte for byte at the end, so even a rewrite with equal values in another key order
    // would be noticed.
    earlier.write("{\"upcoming\":[],\"isDaily\":true}");
    earlier.close();

    s.standard.setString(QStringLiteral("profile"), QStringLiteral("work"));
    WidgetNote::keepFresh(*s.model, s.standard);
    SayingDraft draft;
    draft.text = "Measure twice, cut once.";
    s.model->add(draft, Date(700000100));
    s.model->ensureCurrent(Date(700000100));
    const QString own = QDir(folder).filePath(QStringLiteral("widget.work.json"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The file may not be there yet, or may still lack a current saying, so both are
            // tested before the text is read.
            const std::optional<WidgetSnapshot> written = WidgetSnapshot::read(own);
            return written && written->current && written->current->text == draft.text;
        },
        2000));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "{\"upcoming\":[],\"isDaily\":true}");
}

TEST(WidgetNoteTest, AFolderThatCannotBeMadeIsLoggedAndTriedAgainOnTheNextChange)
{
    ModelWithFolder s;
    const QString folder = QFileInfo(s.snapshot).absolutePath();
    // Makes the parent only, which leaves the folder's own name free for the blocking file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    quillet::testing::LogCapture log;
    const auto warnings = [&log] { return log.count(QtWarningMsg, QLatin1StringView("studio.velmora.quillet.app")); };
    // Lets the event loop turn, deferred deletions included, as it does between two changes.
    const auto idle = [] {
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    WidgetNote::keepFresh(*s.model, s.standard);
    EXPECT_EQ(warnings(), 1) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(folder)) << log.text().toStdString();
    idle();

    // Still in the way at the next change: tried, logged, and watched on.
    SayingDraft draft;
    draft.text = "Still waters run deep.";
    s.model->add(draft, Date(700000100));
    s.model->ensureCurrent(Date(700000100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return warnings() == 2; }, 2000)) << log.text().toStdString();
    idle();
    EXPECT_FALSE(QFileInfo(folder).isDir());

    // Once the folder can be made, the next change writes the snapshot.
    ASSERT_TRUE(QFile::remove(folder));
    draft.text = "Haste makes waste.";
    // The new saying and the move to another one change the model, and that change sets off the
    // next attempt.
    s.model->add(draft, Date(700000200));
    s.model->showAnother(Date(700000200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(s.snapshot); }, 2000));
    // The attempt that succeeds adds no warning to the two from before.
    EXPECT_EQ(warnings(), 2);
}

#include "widget_note_test.moc"
