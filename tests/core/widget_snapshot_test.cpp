/*
 * Tests the snapshot that carries the shown line and the coming ones through a small JSON file.
 * Snapshots are written to a temporary folder and read back, and the file's inode tells a replaced
 * file from one left alone. Malformed input must give no value, and a write that cannot be done
 * must return false. Further tests ask which line shows at a moment and when it changes, and the
 * last builds a snapshot from a live model.
 */
#include "core/saying_model.h"
#include "core/widget_snapshot.h"

#include "support/model_fixture.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Line = WidgetSnapshot::Line;

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that will not open gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE returns from this helper alone, which has to be void for that; the calling test
    // runs on after the failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file's identity: an atomic replacement makes a new file.
ino_t inode(const QString& path)
{
    // A failed stat gives 0, so a caller has to rule out 0 before it compares two results.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

WidgetSnapshot sample()
{
    WidgetSnapshot snapshot;
    snapshot.current = Line{"Now “this”", "C/D"};
    // Values that a careless round trip would alter: a long fraction, a date below zero, an empty
    // credit and a line break inside a text.
    snapshot.upcoming = {{Date(736233000.123456789), Line{"A", ""}}, {Date(-0.1), Line{"B\nline", "Bee"}}};
    snapshot.isDaily = true;
    return snapshot;
}

} // namespace

TEST(WidgetSnapshotTest, EachProfileHasAFileOfItsOwnWhoseNameStaysInTheFolder)
{
    // A name with a dot or slash, or one of 65 letters, gives an empty file name instead of a
    // shortened or altered one.
    const struct {
        QString profile;
        QString file;
    } cases[] = {
        {QString(), QStringLiteral("widget.json")},
        {QStringLiteral("work"), QStringLiteral("widget.work.json")},
        {QStringLiteral("a-B_9"), QStringLiteral("widget.a-B_9.json")},
        {QStringLiteral("../work"), QString()},
        {QStringLiteral("work/../../x"), QString()},
        {QString(65, QLatin1Char('a')), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WidgetSnapshot::fileNameFor(c.profile), c.file) << c.profile.toStdString();
}

TEST(WidgetSnapshotTest, IsWrittenOnlyWhenItChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("group/nested/widget.json");
    const WidgetSnapshot snapshot = sample();

    EXPECT_TRUE(snapshot.write(path)); // folders made on the way
    EXPECT_EQ(WidgetSnapshot::read(path), snapshot);
    const ino_t first = inode(path);
    // Without this, two failed lookups would both be 0 and pass for an untouched file below.
    ASSERT_NE(first, 0u);

    // An equal snapshot with fractional dates reads back equal, so nothing is written.
    const WidgetSnapshot equal = sample();
    // False also stands for a failed write, so the inode is compared as well to show that the
    // first file is still there.
    EXPECT_FALSE(equal.write(path));
    EXPECT_EQ(inode(path), first);

    WidgetSnapshot changed = sample();
    // A millisecond on one arrival is enough to count as a change, and it has to survive the
    // reading back.
    changed.upcoming[0].date = changed.upcoming[0].date.adding(0.001);
    EXPECT_TRUE(changed.write(path));
    EXPECT_NE(inode(path), first);
    EXPECT_EQ(WidgetSnapshot::read(path), changed);
}

TEST(WidgetSnapshotTest, FileHasItsFixedForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(WidgetSnapshot::fileName);
    WidgetSnapshot empty;
    empty.isDaily = true;
    ASSERT_TRUE(empty.write(path));
    // Compared byte for byte, so key order and spacing count. A current line that is not set is
    // left out, not written as null, while an empty upcoming list is still written.
    EXPECT_EQ(contents(path), QByteArray(R"({"isDaily":true,"upcoming":[]})"));

    WidgetSnapshot full;
    full.current = Line{"Be kind.", ""};
    full.upcoming = {{Date(1.5), Line{"Later", "Someone"}}};
    ASSERT_TRUE(full.write(path));
    EXPECT_EQ(contents(path), QByteArray(R"({"current":{"credit":"","text":"Be kind."},"isDaily":false,)"
                                         R"("upcoming":[{"date":1.5,"line":{"credit":"Someone","text":"Later"}}]})"));
}

TEST(WidgetSnapshotTest, ReadsOnlyCompleteWellTypedFiles)
{
    // A valid line, spliced into the arrival cases so that the date alone decides whether they
    // read.
    const QByteArray line = R"({"text":"T","credit":"C"})";
    struct Case {
        const char* what;
        QByteArray bytes;
        bool reads;
    } cases[] = {
        {"minimal", R"({"upcoming":[],"isDaily":false})", true},
        {"null current and unknown keys", R"({"current":null,"upcoming":[],"isDaily":true,"theme":"dark"})", true},
        {"truncated", R"({"upcoming":[],"isDa)", false},
        {"not an object", R"([])", false},
        {"no isDaily", R"({"upcoming":[]})", false},
        {"no upcoming", R"({"isDaily":true})", false},
        {"isDaily as a number", R"({"upcoming":[],"isDaily":1})", false},
        {"current without credit", R"({"current":{"text":"T"},"upcoming":[],"isDaily":true})", false},
        {"current with a null credit", R"({"current":{"text":"T","credit":null},"upcoming":[],"isDaily":true})", false},
        {"current as a string", R"({"current":"T","upcoming":[],"isDaily":true})", false},
        {"arrival", R"({"upcoming":[{"date":1,"line":)" + line + R"(}],"isDaily":true})", true},
        {"arrival without line", R"({"upcoming":[{"date":1}],"isDaily":true})", false},
        {"arrival with a date as text", R"({"upcoming":[{"date":"1","line":)" + line + R"(}],"isDaily":true})", false},
        {"arrival date too late", R"({"upcoming":[{"date":1e300,"line":)" + line + R"(}],"isDaily":true})", false},
        {"arrival date too early", R"({"upcoming":[{"date":-63114076801,"line":)" + line + R"(}],"isDaily":true})",
         false},
        {"arrival date at the edge", R"({"upcoming":[{"date":63113904000,"line":)" + line + R"(}],"isDaily":true})",
         true},
        {"an arrival that is no object", R"({"upcoming":[1],"isDaily":true})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetSnapshot::fromData(c.bytes).has_value(), c.reads) << c.what;

    QTemporaryDir dir;
    EXPECT_FALSE(WidgetSnapshot::read(dir.filePath("missing.json")));
    EXPECT_FALSE(WidgetSnapshot::read(dir.path())); // a folder is no file
}

TEST(WidgetSnapshotTest, ADamagedFileIsSimplyReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("widget.json");
    writeBytes(path, R"({"upcoming":[],"isDa)");
    EXPECT_FALSE(WidgetSnapshot::read(path));
    // The damaged file reads as no snapshot, so it cannot equal the new one and the write goes
    // ahead.
    EXPECT_TRUE(sample().write(path));
    EXPECT_EQ(WidgetSnapshot::read(path), sample());
}

TEST(WidgetSnapshotTest, AWriteThatFailsReportsFalse)
{
    QTemporaryDir dir;
    // A plain file takes the name of the parent folder, so the folder for widget.json cannot be
    // made.
    writeBytes(dir.filePath("blocker"), "a file where a folder should be");
    EXPECT_FALSE(sample().write(dir.filePath("blocker/widget.json")));

    // A date no reader would accept is never written.
    WidgetSnapshot wild = sample();
    wild.upcoming[0].date = Date(1e300);
    // No file is there yet, so false cannot mean "unchanged" here.
    EXPECT_FALSE(wild.write(dir.filePath("widget.json")));
    EXPECT_FALSE(QFile::exists(dir.filePath("widget.json")));
}

TEST(WidgetSnapshotTest, TheShownLineFollowsTheArrivalsInListOrder)
{
    // Seconds into a day: 36000 is 10 hours and 50400 is 14 hours, hence the names.
    const Date ten = Date(36000);
    const Date two = Date(50400);
    WidgetSnapshot snapshot;
    snapshot.current = Line{"C", ""};
    snapshot.upcoming = {{ten, Line{"A", ""}}, {two, Line{"B", ""}}};
    EXPECT_EQ(snapshot.line(ten.adding(-60)), (Line{"C", ""}));
    EXPECT_EQ(snapshot.line(ten), (Line{"A", ""}));
    EXPECT_EQ(snapshot.line(two.adding(-60)), (Line{"A", ""}));
    EXPECT_EQ(snapshot.line(two), (Line{"B", ""}));
    EXPECT_EQ(snapshot.line(two.adding(86400)), (Line{"B", ""}));
    // An arrival counts as come at its exact moment: line(ten) is already "A", and changes(ten)
    // holds just the later date.
    EXPECT_EQ(snapshot.changes(ten), QList<Date>{two});
    EXPECT_EQ(snapshot.changes(ten.adding(-3600)), (QList<Date>{ten, two}));
    EXPECT_TRUE(snapshot.changes(two).isEmpty());

    // Out of date order: the last entry in list order at or before the moment wins.
    snapshot.upcoming = {{two, Line{"B", ""}}, {ten, Line{"A", ""}}};
    // Both arrivals have come by now. The later date belongs to "B", but "A" stands last in the
    // list and is shown.
    EXPECT_EQ(snapshot.line(two.adding(60)), (Line{"A", ""}));
    // The dates come back in list order too, unsorted.
    EXPECT_EQ(snapshot.changes(Date(0)), (QList<Date>{two, ten}));

    // With no current line there is nothing to fall back on before the first arrival.
    snapshot.current.reset();
    EXPECT_FALSE(snapshot.line(Date(0)));
}

namespace {
// Adds nothing to the fixture; TEST_F takes the class name as the suite name.
class SayingModelSnapshotTest : public ModelFixture {};
} // namespace

TEST_F(SayingModelSnapshotTest, BuiltFromTheCurrentSayingThePlanAndTheRhythm)
{
    // Seven o'clock lies before both arrivals expected below, 8:30 and 13:30, so they fall on this
    // same day.
    const Date seven = berlin(2024, 1, 15, 7);
    auto model = make(seven);
    // An empty model still gives a snapshot: no line, no arrivals, and daily until the schedule is
    // changed.
    EXPECT_EQ(model->widgetSnapshot(), (WidgetSnapshot{std::nullopt, {}, true}));

    model->updateSchedule(seven, [](Schedule& s) {
        s.arrival = Schedule::Arrival::setTimes;
        s.frequency = Schedule::Frequency::twiceADay;
        s.weekdays = {1, 2, 3, 4, 5, 6, 7};
    });
    const QUuid a = model->add("A", "Ann", 0, seven)->id;
    model->add("B", "", 0, seven);
    // Two arrivals are planned from two sayings. "A" is current, so "B" comes first and "A"
    // follows again.
    model->planArrivals(2, seven, calendar);
    ASSERT_EQ(model->currentID(), a);

    WidgetSnapshot expected{
        Line{"A", "Ann"},
        {{berlin(2024, 1, 15, 8, 30), Line{"B", ""}}, {berlin(2024, 1, 15, 13, 30), Line{"A", "Ann"}}},
        false};
    EXPECT_EQ(model->widgetSnapshot(), expected);

    // A planned saying that is gone is left out.
    model->store().remove(model->planned().first().sayingID);
    expected.upcoming.removeFirst();
    EXPECT_EQ(model->widgetSnapshot(), expected);
}
