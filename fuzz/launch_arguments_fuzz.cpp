// The command line: launch keys for the defaults and requests for the program. The input holds
// the words after the program's name, separated by NUL bytes.

#include "fuzz_check.h"

#include "platform/file_user_defaults.h"
#include "platform/launch_arguments.h"

using namespace quillet;

namespace {

// The same request written the plain way: each key as "--key=value", except a key that holds "="
// or is "add" (both can only come from "-key value", whose value never starts with "--"), then
// the requests, then "--" and the files. "-h" is never a key: it asks for help.
QStringList canonical(const LaunchArguments& parsed)
{
    QStringList words{QStringLiteral("quillet")};
    for (auto it = parsed.keys.begin(); it != parsed.keys.end(); ++it) {
        if (it.key().contains(u'=') || it.key() == QLatin1String("add"))
            words << QLatin1Char('-') + it.key() << it.value();
        else
            words << QStringLiteral("--") + it.key() + QLatin1Char('=') + it.value();
    }
    if (parsed.add)
        words << QStringLiteral("--add=") + *parsed.add;
    if (parsed.addSelection)
        words << QStringLiteral("--add-selection");
    words << QStringLiteral("--") << parsed.files;
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList arguments{QStringLiteral("quillet")};
    for (const QByteArray& word : fuzz::bytes(data, size).split('\0'))
        arguments.append(QString::fromUtf8(word));

    const LaunchArguments parsed = LaunchArguments::parse(arguments);
    FUZZ_CHECK(FileUserDefaults::argumentDomain(arguments) == parsed.keys);
    if (!parsed.error.isEmpty())
        return 0;
    // No word is read twice: the words account for the files, keys and requests.
    FUZZ_CHECK(parsed.files.size() + parsed.keys.size() + (parsed.add ? 1 : 0) + (parsed.addSelection ? 1 : 0) <=
               arguments.size() - 1);
    // The text of "--add TEXT" is never also a file; that of "--add=TEXT" is no word of its own.
    for (const QString& file : parsed.files) {
        const bool ownWord = !arguments.contains(QStringLiteral("--add=") + file);
        FUZZ_CHECK(!parsed.add || file != *parsed.add || arguments.count(file) > (ownWord ? 1 : 0));
    }

    // Written the plain way, the command line means the same.
    const LaunchArguments again = LaunchArguments::parse(canonical(parsed));
    FUZZ_CHECK(again.error.isEmpty());
    FUZZ_CHECK(again.keys == parsed.keys && again.files == parsed.files && again.add == parsed.add &&
               again.addSelection == parsed.addSelection);
    return 0;
}
