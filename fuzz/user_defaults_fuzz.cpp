// The settings file of a suite: {"key": {"type": ..., "value": ...}}.

#include "fuzz_check.h"

#include "core/json.h"
#include "core/safe_file.h"
#include "platform/file_user_defaults.h"

#include <QDir>
#include <QTemporaryDir>

using namespace quillet;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("studio.velmora.quillet.fuzz.json"));
    FUZZ_CHECK(SafeFile::write(path, input));

    // The keys the file names, whether or not their entries read.
    const std::optional<QJsonValue> document = json::parse(input);
    const bool readable = document && document->isObject();
    const QStringList keys = readable ? document->toObject().keys() : QStringList();

    FileUserDefaults defaults(path);
    QList<std::optional<UserDefaults::Value>> before;
    for (const QString& key : std::as_const(keys))
        before.append(defaults.value(key));

    // One change keeps every other value, in memory and on disk, and the file as it was.
    const QString added = QStringLiteral("fuzz.added");
    defaults.setString(added, QStringLiteral("value"));
    const FileUserDefaults reread(path);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.at(i) == added)
            continue;
        FUZZ_CHECK(defaults.value(keys.at(i)) == before.at(i));
        FUZZ_CHECK(reread.value(keys.at(i)) == before.at(i));
    }
    FUZZ_CHECK(reread.string(added) == QStringLiteral("value"));

    // A file that could not be read was set aside whole before the new one was written.
    if (!readable) {
        bool kept = false;
        const QDir folder(dir.path());
        for (const QString& name : folder.entryList(QDir::Files)) {
            const SafeFile::ReadResult file = SafeFile::read(folder.filePath(name));
            kept = kept || (file.ok() && file.bytes == input);
        }
        FUZZ_CHECK(kept);
    }
    return 0;
}
