/*
 * Walks the words once, left to right, and sorts them into files, requests and launch keys. The
 * order of the tests matters: named options come before the general key forms. A word taken as a
 * value is skipped by moving the index, and a usage problem ends the walk with what was read so
 * far.
 */
#include "launch_arguments.h"

#include <QCoreApplication>

namespace quillet {

LaunchArguments LaunchArguments::parse(const QStringList& arguments)
{
    LaunchArguments result;
    bool onlyFiles = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as a file, and so does a second "--" once the first has set onlyFiles.
        if (onlyFiles || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            result.files.append(argument);
        } else if (argument == QLatin1String("--")) {
            onlyFiles = true;
        } else if (argument == QLatin1String("--add")) {
            if (i + 1 >= arguments.size()) {
                result.error = QCoreApplication::translate("LaunchRequest", "--add needs the text of the saying.");
                return result;
            }
            // The next word is taken whatever it looks like: "--add --help" adds the text
            // "--help".
            result.add = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--add="))) {
            result.add = argument.mid(6);
        } else if (argument == QLatin1String("--add-selection")) {
            result.addSelection = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.help = true;
        } else if (argument == QLatin1String("--version")) {
            result.version = true;
        } else if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            if (equals < 0) {
                result.error = QCoreApplication::translate("LaunchRequest", "Unknown option: %1").arg(argument);
                return result;
            }
            // For "--size=12" equals is 6, so the key is "size" and the value "12". For "--=12" it
            // is 2, the key would be empty, and the pair is dropped.
            if (equals > 2)
                result.keys.insert(argument.mid(2, equals - 2), argument.mid(equals + 1));
        } else if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--"))) {
            // "-key value". A following "--option" is not taken as the value: the option counts.
            result.keys.insert(argument.mid(1), arguments.at(i + 1));
            ++i;
        }
    }
    return result;
}

} // namespace quillet
