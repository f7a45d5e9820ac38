#include "data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace quillet {

QString defaultDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/Quillet");
}

} // namespace quillet
