/*
 * Locates the shared folder under the user's data location and creates it on request.
 */
#include "shared_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quillet::SharedFolder {

std::optional<QString> url()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    return QDir(base).filePath(groupName);
}

bool create(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // mkpath also succeeds for an existing folder, so its permissions are narrowed too.
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace quillet::SharedFolder
