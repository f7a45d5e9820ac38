#include "extension_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <unistd.h>

namespace quillet {

ExtensionLoader::ExtensionLoader() = default;
ExtensionLoader::~ExtensionLoader() = default; // the plug-in stays loaded for the process's life

QString ExtensionLoader::installedPath()
{
    return QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUILLET_WIDGET_PLUGIN)));
}

WidgetKit::WidgetBundle* ExtensionLoader::load(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile()) {
        error_ = QStringLiteral("no widget extension at %1").arg(path);
        return nullptr;
    }
    // Code that another user could have put there is not run. A group-writable folder is
    // allowed: with a private group per user (the Debian default) that group is the user.
    for (const QFileInfo& checked : {file, QFileInfo(file.absolutePath())}) {
        const uint owner = checked.ownerId();
        if ((owner != ::getuid() && owner != 0) || (checked.permissions() & QFileDevice::WriteOther)) {
            error_ = QStringLiteral("%1 can be changed by other users").arg(checked.filePath());
            return nullptr;
        }
    }
    loader_ = std::make_unique<QPluginLoader>(file.absoluteFilePath());
    QObject* root = loader_->instance();
    auto* bundle = qobject_cast<WidgetKit::WidgetBundle*>(root);
    if (!bundle) {
        error_ = root ? QStringLiteral("%1 is not a widget extension").arg(path) : loader_->errorString();
        return nullptr;
    }
    return bundle;
}

} // namespace quillet
