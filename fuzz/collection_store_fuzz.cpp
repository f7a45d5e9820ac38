// The collection store's own files: "collections.json" (choices and states) and
// "added-collections.json". The input holds the first file, then a NUL byte and the second.

#include "fuzz_check.h"

#include "core/collection_store.h"
#include "core/safe_file.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

using namespace quillet;

namespace {

// Whether some file of the folder holds exactly these bytes.
bool kept(const QDir& folder, const QByteArray& bytes)
{
    for (const QString& name : folder.entryList(QDir::Files)) {
        const SafeFile::ReadResult file = SafeFile::read(folder.filePath(name));
        if (file.ok() && file.bytes == bytes)
            return true;
    }
    return false;
}

// The files of the folder other than the store's own two, with their bytes.
QHash<QString, QByteArray> setAside(const QDir& folder)
{
    QHash<QString, QByteArray> files;
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (name != QStringLiteral("collections.json") && name != QStringLiteral("added-collections.json"))
            files.insert(name, SafeFile::read(folder.filePath(name)).bytes);
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const QByteArray choices = split < 0 ? input : input.left(split);
    const std::optional<QByteArray> added = split < 0 ? std::nullopt : std::optional(input.mid(split + 1));

    const QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString choicesPath = folder.filePath(QStringLiteral("collections.json"));
    FUZZ_CHECK(SafeFile::write(choicesPath, choices));
    if (added)
        FUZZ_CHECK(SafeFile::write(folder.filePath(QStringLiteral("added-collections.json")), *added));

    CollectionStore store({}, choicesPath);
    // Nothing the user had is lost: a file the store could not read was set aside whole.
    FUZZ_CHECK(kept(folder, choices));
    if (added)
        FUZZ_CHECK(kept(folder, *added));
    const QHash<QString, QByteArray> asideBefore = setAside(folder);

    // A change writes both files (an added collection taken in again writes the second), and
    // never over what was set aside.
    store.setMix(store.mix(), Date(0));
    if (!store.added().isEmpty())
        store.add(store.added().constFirst(), Date(0));
    FUZZ_CHECK(setAside(folder) == asideBefore);

    // What was written reads back as what the store holds.
    const CollectionStore again({}, choicesPath);
    FUZZ_CHECK(again.choicesData() == store.choicesData());
    FUZZ_CHECK(again.added() == store.added());
    FUZZ_CHECK(again.enabled() == store.enabled());
    FUZZ_CHECK(again.hiddenCount() == store.hiddenCount());
    return 0;
}
