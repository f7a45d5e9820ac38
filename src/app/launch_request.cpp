#include "launch_request.h"

#include "platform/launch_arguments.h"

#include <QDir>

namespace quillet {

LaunchRequest LaunchRequest::parse(const QStringList& arguments, const QString& workingFolder)
{
    // The same reading of the command line as the user defaults' launch keys.
    const LaunchArguments parsed = LaunchArguments::parse(arguments);
    LaunchRequest request;
    const QDir base(workingFolder);
    for (const QString& file : parsed.files)
        request.files.append(QDir::cleanPath(base.absoluteFilePath(file)));
    request.add = parsed.add;
    request.addSelection = parsed.addSelection;
    request.error = parsed.error;
    request.help = parsed.help;
    request.version = parsed.version;
    return request;
}

} // namespace quillet
