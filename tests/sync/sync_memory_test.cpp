// The three bookkeeping files: written, read back, refused and set aside when damaged.

#include "sync/sync_memory.h"

#include "support/log_capture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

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

// The kept records' form: the header, the number of records, then the records' bytes as given.
QByteArray keptForm(quint32 count, const QByteArray& records)
{
    char number[4];
    qToLittleEndian(count, number);
    return KeptRecords::header.toByteArray() + QByteArray(number, 4) + records;
}

// One record named by a saying's id, with no digest and the given fields.
QByteArray sayingRecord(const QUuid& id, const QByteArray& fields)
{
    char size[4];
    qToLittleEndian(quint32(fields.size()), size);
    return '\x01' + id.toRfc4122() + '\x00' + QByteArray(size, 4) + fields;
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

    KeptRecords records;
    records.remember(QStringLiteral("choices"), QByteArray("\x01\x02", 2), std::nullopt);
    records.remember(QStringLiteral("times"), "{}", KeptRecords::payloadDigest("times"));
    records.remember(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"), "{\"a\":1}",
                     KeptRecords::payloadDigest("saying"));
    memory.keep(records);
    memory.keep(std::optional(ServerChangeToken{"1:0:4"}));
    memory.keep(someState());

    EXPECT_EQ(memory.records(), records);
    EXPECT_EQ(memory.systemFields()->value(QStringLiteral("choices")), QByteArray("\x01\x02", 2));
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
        // The current form: cut short, with bytes after it, or holding what no keep writes.
        {SyncMemory::recordsFileName, keptForm(1, {})},
        {SyncMemory::recordsFileName, keptForm(1, sayingRecord(QUuid::createUuid(), "{}").chopped(1))},
        {SyncMemory::recordsFileName, keptForm(0, "x")},
        {SyncMemory::recordsFileName, keptForm(1000, sayingRecord(QUuid::createUuid(), "{}"))},
        {SyncMemory::recordsFileName, keptForm(1, "\x03" + sayingRecord(QUuid::createUuid(), "{}").mid(1))},
        {SyncMemory::recordsFileName, keptForm(1, "\x02" + sayingRecord(QUuid::createUuid(), "abc").mid(1))},
        {SyncMemory::recordsFileName, keptForm(2, sayingRecord(QUuid(), "{}") + sayingRecord(QUuid(), "{}"))},
        {SyncMemory::recordsFileName,
         keptForm(1, QByteArray::fromHex("01") + QUuid::createUuid().toRfc4122() + QByteArray::fromHex("07") +
                         QByteArray(7, 'd') + QByteArray::fromHex("00000000"))},
        {SyncMemory::recordsFileName, keptForm(1, QByteArray::fromHex("00ffffff7f") + "times")},
        {SyncMemory::recordsFileName,
         keptForm(1, QByteArray::fromHex("0024000000") +
                         QByteArray(reinterpret_cast<const char*>(u"0F8FAD5B-D9CB-469F-A165-70867728950E"), 72) +
                         QByteArray::fromHex("0000000000"))},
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

TEST(SyncMemoryTest, FilesOfEarlierVersionsStillReadAndTheNextKeepWritesTheCurrentForm)
{
    QTemporaryDir dir;
    const SyncMemory memory(dir.path());
    const QByteArray sha256 = QCryptographicHash::hash("payload", QCryptographicHash::Sha256);
    // Before digests were kept every record was its archive alone; later ones carried a SHA-256.
    put(dir.filePath(SyncMemory::recordsFileName),
        R"({"choices":"QQ==","times":{"fields":"Qg==","digest":")" + sha256.toBase64() + R"("}})");
    const std::optional<KeptRecords> records = memory.records();
    ASSERT_TRUE(records);
    EXPECT_EQ(records->systemFields(QStringLiteral("choices")), "A");
    EXPECT_FALSE(records->digest(QStringLiteral("choices")));
    EXPECT_EQ(records->systemFields(QStringLiteral("times")), "B");
    EXPECT_EQ(records->digest(QStringLiteral("times")), sha256);

    memory.keep(*records);
    EXPECT_TRUE(contents(dir.filePath(SyncMemory::recordsFileName)).startsWith(KeptRecords::header));
    EXPECT_EQ(memory.records(), records);
}

TEST(SyncMemoryTest, AFailedWriteIsLoggedAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    // The data "folder" is a file, so nothing can be written inside it.
    const QString folder = dir.filePath(QStringLiteral("file"));
    put(folder, "x");
    const SyncMemory memory(folder);
    LogCapture log;
    memory.keep(KeptRecords());
    memory.keep(std::optional(ServerChangeToken{"t"}));
    memory.keep(someState());
    EXPECT_EQ(log.count(QtCriticalMsg, syncCategory), 3) << log.text().toStdString();
    EXPECT_TRUE(log.lines.value(0).text.startsWith(QLatin1String("What sync remembers could not be saved: ")));
}
