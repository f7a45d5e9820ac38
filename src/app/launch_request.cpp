#include "launch_request.h"

#include <QCoreApplication>
#include <QDir>

namespace quillet {

LaunchRequest LaunchRequest::parse(const QStringList& arguments, const QString& workingFolder)
{
    LaunchRequest request;
    const QDir base(workingFolder);
    bool onlyFiles = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (onlyFiles || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            request.files.append(QDir::cleanPath(base.absoluteFilePath(argument)));
        } else if (argument == QLatin1String("--")) {
            onlyFiles = true;
        } else if (argument == QLatin1String("--add")) {
            if (i + 1 >= arguments.size()) {
                request.error = QCoreApplication::translate("LaunchRequest", "--add needs the text of the saying.");
                return request;
            }
            request.add = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--add="))) {
            request.add = argument.mid(6);
        } else if (argument == QLatin1String("--add-selection")) {
            request.addSelection = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            request.help = true;
        } else if (argument == QLatin1String("--version")) {
            request.version = true;
        } else if (argument.startsWith(QLatin1String("--"))) {
            // --key=value is a launch key; the defaults read it.
            if (!argument.contains(QLatin1Char('='))) {
                request.error = QCoreApplication::translate("LaunchRequest", "Unknown option: %1").arg(argument);
                return request;
            }
        } else if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--"))) {
            // -key value is a launch key; skip its value. Like the defaults, a following
            // "--option" is not taken as the value, so the option still counts.
            ++i;
        }
    }
    return request;
}

} // namespace quillet
