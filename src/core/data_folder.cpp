/*
 * Finds the place for the user's data, makes that folder private to its owner, and tests the names
 * given to profiles. makeDataFolder() first has SafeFile make the folder, then looks at the
 * permissions it finds and narrows them where needed.
 */
#include "data_folder.h"

#include "safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quillet {

QString defaultDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/Quillet");
}

bool makeDataFolder(const QString& folder, QString* error)
{
    if (!SafeFile::makeFolder(folder, error))
        return false;
    // A folder from an earlier version may be open to everyone; a symbolic link is left alone.
    const QFileInfo info(folder);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions all = ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                                         QFileDevice::ExeOther;
    // Qt also reports what the current user may do, in flags of its own (ReadUser and the like),
    // so the mask drops them; without it a folder at 0700 would not compare equal to ownerOnly.
    if (info.isSymLink() || (info.permissions() & all) == ownerOnly)
        return true;
    if (!QFile::setPermissions(folder, ownerOnly)) {
        if (error)
            *error = QStringLiteral("The folder %1 could not be kept to its owner.").arg(folder);
        return false;
    }
    return true;
}

bool isValidProfileName(const QString& profile)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(profile).hasMatch();
}

} // namespace quillet
