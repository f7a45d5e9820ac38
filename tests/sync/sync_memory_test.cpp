// The three bookkeeping files: written, read back, refused and set aside when damaged.

#include "sync/sync_memory.h"

#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet;
using quillet::testing::LogCapture;

namespace {

constexpr QLatin1StringView syncCategory{"studio.velmora.quillet.sync"};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The names in the folder other than the given file's.
QStringList setAsideBeside(const QString& folder, QLatin1StringView name)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.removeAll(QString(name));
    return names;
}

SyncEngine::State::Serialization someState()
{
    SyncEngine::State::Serialization state;
    const RecordID id{QStringLiteral("choices"), RecordZoneID{QStringLiteral("Quillet")}};
    state.pendingRecordZoneChanges = {SyncEngine::PendingRecordZoneChange::saveRecord(id)};
    state.engineData = "engine";
    return state;
}

} // namespace

TEST(SyncMemoryTest, WritesEachFileIntoAFolderMadeOnDemandAndReadsItBack)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("not/yet"));
    const SyncMemory memory(folder);
    EXPECT_FALSE(memory.systemFields());
    EXPECT_FALSE(memory.place());
    EXPECT_FALSE(memory.state());

    const QHash<QString, QByteArray> fields{{QStringLiteral("choices"), QByteArray("\x01\x02", 2)},
                                            {QStringLiteral("times"), QByteArray("{}")}};
    memory.keep(fields);
    memory.keep(std::optional(ServerChangeToken{"1:0:4"}));
    memory.keep(someState());

    EXPECT_EQ(memory.systemFields(), fields);
    EXPECT_EQ(memory.place(), ServerChangeToken{"1:0:4"});
    EXPECT_EQ(memory.state(), someState());
    EXPECT_EQ(contents(QDir(folder).filePath(SyncMemory::placeFileName)), R"({"changeToken":"MTowOjQ="})");
}

TEST(SyncMemoryTest, NoTokenKeepsTheOldPlaceAndForgettingNothingIsSilent)
{
    QTemporaryDir dir;
    const SyncMemory memory(dir.path());
    LogCapture log;
    memory.forgetPlace();
    memory.keep(std::optional(ServerChangeToken{"old"}));
    memory.keep(std::optional<ServerChangeToken>());
    EXPECT_EQ(memory.place(), ServerChangeToken{"old"});
    memory.forgetPlace();
    EXPECT_FALSE(QFile::exists(dir.filePath(SyncMemory::placeFileName)));
    EXPECT_FALSE(memory.place());
    EXPECT_TRUE(log.lines.isEmpty()) << log.text().toStdString();
}

TEST(SyncMemoryTest, ADamagedFileReadsAsNothingAndIsSetAside)
{
    struct Case {
        QLatin1StringView file;
        QByteArray bytes;
    };
    const Case cases[] = {
        {SyncMemory::recordsFileName, "not json"},
        {SyncMemory::recordsFileName, R"({"choices":7})"},
        {SyncMemory::recordsFileName, R"({"choices":"***"})"},
        {SyncMemory::recordsFileName, R"({"choices":{"fields":"QQ=="}})"},
        {SyncMemory::recordsFileName, R"({"choices":{"fields":"QQ==","digest":"QQ=="}})"},
        {SyncMemory::recordsFileName, R"({"choices":{"fields":"QQ==","digest":7}})"},
        {SyncMemory::placeFileName, "[]"},
        {SyncMemory::placeFileName, R"({"changeToken":"MTow","more":1})"},
        {SyncMemory::placeFileName, QByteArray(SyncMemory::placeLimit + 1, ' ')},
        {SyncMemory::stateFileName, R"({"pendingRecordZoneChanges":[]})"},
        {SyncMemory::stateFileName, "\xff\xfe"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const SyncMemory memory(dir.path());
        put(dir.filePath(c.file), c.bytes);
        LogCapture log;
        EXPECT_FALSE(memory.systemFields());
        EXPECT_FALSE(memory.place());
        EXPECT_FALSE(memory.state());
        EXPECT_FALSE(QFile::exists(dir.filePath(c.file))) << c.file.data();
        const QStringList kept = setAsideBeside(dir.path(), c.file);
        ASSERT_EQ(kept.size(), 1) << c.file.data();
        EXPECT_EQ(contents(dir.filePath(kept[0])), c.bytes);
        EXPECT_EQ(log.count(QtWarningMsg, syncCategory), 1) << log.text().toStdString();
    }
}

TEST(SyncMemoryTest, DigestsAreKeptBesideTheFieldsAndOlderFilesWithoutThemStillRead)
{
    QTemporaryDir dir;
    const SyncMemory memory(dir.path());
    const QByteArray digest = SyncMemory::payloadDigest("payload");
    const QHash<QString, QByteArray> fields{{QStringLiteral("choices"), "A"}, {QStringLiteral("times"), "B"}};
    // A digest without fields has nothing to stand beside and is not kept.
    memory.keep(fields, {{QStringLiteral("choices"), digest}, {QStringLiteral("gone"), digest}});
    EXPECT_EQ(memory.records(), (SyncMemory::Records{fields, {{QStringLiteral("choices"), digest}}}));
    EXPECT_EQ(memory.systemFields(), fields);

    // As files were written before digests were kept: every record's content is unknown.
    put(dir.filePath(SyncMemory::recordsFileName), R"({"choices":"QQ==","times":"Qg=="})");
    EXPECT_EQ(memory.records(), (SyncMemory::Records{fields, {}}));
}

TEST(SyncMemoryTest, AFailedWriteIsLoggedAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    // The data "folder" is a file, so nothing can be written inside it.
    const QString folder = dir.filePath(QStringLiteral("file"));
    put(folder, "x");
    const SyncMemory memory(folder);
    LogCapture log;
    memory.keep(QHash<QString, QByteArray>());
    memory.keep(std::optional(ServerChangeToken{"t"}));
    memory.keep(someState());
    EXPECT_EQ(log.count(QtCriticalMsg, syncCategory), 3) << log.text().toStdString();
    EXPECT_TRUE(log.lines.value(0).text.startsWith(QLatin1String("What sync remembers could not be saved: ")));
}
